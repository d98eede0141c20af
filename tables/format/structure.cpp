/*
 * Converts a decoded header into a table structure and checks whether a structure can exist as a
 * table, reporting the first fault with the part concerned and a message in Russian. The checks
 * build on each other: the version comes first because the limits on blocks, types, names and
 * header depend on it, and the fields come before the record size computed from them. Faults in a
 * field also carry its index.
 */
#include "tables/format/structure.h"

namespace goodsfix::format {

namespace {

// "поле 3 (Name)".
std::string FieldLabel(const TableStructure& s, std::size_t i) {
  return "поле " + std::to_string(i + 1) + " (" + s.fields[i].name + ")";
}

// The fault keeps the index counted from 0, while the label in its message counts from 1.
StructureFault OfField(const TableStructure& s, std::size_t i, const std::string& what) {
  return {StructurePart::kField, i, FieldLabel(s, i) + ": " + what};
}

// The sizes a type allows, for the message.
std::string AllowedSizes(FieldType type) {
  switch (type) {
    case FieldType::kAlpha: case FieldType::kBytes: return "от 1 до 255";
    case FieldType::kMemo: return "от 1 до 240";
    case FieldType::kBinary: case FieldType::kFormattedMemo: case FieldType::kOle:
    case FieldType::kGraphic: return "от 0 до 240";
    case FieldType::kBcd: return "от 0 до 32 знаков после запятой";
    default: return "никакой: размер задан типом";
  }
}

// Folds ASCII letters and leaves other bytes alone: "Name" and "NAME" clash, but names that differ
// only in the case of non-ASCII letters do not.
std::string Lowered(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<StructureFault> FieldFault(const TableStructure& s, std::size_t i) {
  const FieldSpec& f = s.fields[i];
  // Comes first and builds its own text, because FieldLabel would show empty brackets for a
  // nameless field.
  if (f.name.empty()) return StructureFault{StructurePart::kField, i, "поле " + std::to_string(i + 1) + ": нет имени"};
  if (f.name.find('\0') != std::string::npos) return OfField(s, i, "имя содержит нулевой байт");
  if (f.name.size() > kMaxFieldNameLength)
    return OfField(s, i, "имя длиннее " + std::to_string(kMaxFieldNameLength) + " символов");
  // Compares with earlier fields only, so of two equal names the later one is reported and the
  // message points back to the first.
  for (std::size_t j = 0; j < i; ++j) {
    if (Lowered(s.fields[j].name) == Lowered(f.name))
      return OfField(s, i, "имя повторяет имя поля " + std::to_string(j + 1));
  }
  const std::string letter(1, FieldTypeLetter(f.type));
  if (s.version < FirstVersionWith(f.type))
    return OfField(s, i, "тип " + letter + " появился только в таблицах уровня " +
                             LevelName(FirstVersionWith(f.type)) + ", а таблица уровня " +
                             LevelName(s.version));
  if (FieldWidth(f.type, f.size) == 0)
    return OfField(s, i, "размер недопустим для типа " + letter + " (допустимо " + AllowedSizes(f.type) + ")");
  // The key is made of the leading fields, so the position alone tells whether a field belongs to
  // it.
  if (i < s.keyFields && IsBlobType(f.type))
    return OfField(s, i, "поле типа " + letter + " не может входить в ключ");
  return std::nullopt;
}

// The header's bytes up to the end of its content (the sort order name's
// NUL, or the last field name's, or the 3.5 level's six bytes after it).
std::size_t HeaderContent(const TableStructure& s) {
  // Beyond the fixed part and the extension, a version 7 table with fields ID, Name and Sum and
  // sort order DBWINUS0 needs 18 + 4 + 79 for entries and table name, 12 for the field names with
  // their NULs, and 6 + 9 for the rest: 128 bytes.
  const std::size_t n = s.fields.size();
  std::size_t end = kFixedHeaderSize + (s.version >= 5 ? kExtensionSize : 0) + 6 * n + 4 +
                    TableNameArea(s.version);
  for (const FieldSpec& f : s.fields) end += f.name.size() + 1;
  if (s.version == 4) end += 6;
  if (s.version >= 5) end += 2 * n + s.sortOrderID.size() + 1;
  return end;
}

}  // namespace

// A result of 0 means a field without a valid width, or no fields at all, so it must not be taken
// for a small record.
std::size_t TableStructure::recordSize() const {
  std::size_t total = 0;
  for (const FieldSpec& field : fields) {
    const std::size_t width = FieldWidth(field.type, field.size);
    if (width == 0) return 0;
    total += width;
  }
  return total;
}

TableStructure StructureOf(const TableHeader& header) {
  TableStructure s;
  s.version = header.fileVersionID;
  s.blockKb = header.maxTableSize;
  // A table that is not keyed gets 0 here whatever its header's count says, and so does a count
  // that is not positive.
  s.keyFields = header.keyed() && header.primaryKeyFields > 0
                    ? static_cast<std::uint16_t>(header.primaryKeyFields)
                    : 0;
  s.fields.reserve(header.fields.size());
  for (const Field& field : header.fields) s.fields.push_back({field.name, field.type, field.size});
  s.sortOrder = header.sortOrder;
  s.sortOrderID = header.sortOrderID;
  s.codePage = header.dosCodePage;
  s.tableName = header.tableName;
  return s;
}

std::uint8_t FirstVersionWith(FieldType type) {
  switch (type) {
    case FieldType::kAlpha: case FieldType::kDate: case FieldType::kShort:
    case FieldType::kMoney: case FieldType::kNumber:
      return 3;
    case FieldType::kMemo: case FieldType::kBinary: case FieldType::kFormattedMemo:
    case FieldType::kOle: case FieldType::kGraphic:
      return 5;
    default:
      // Types not listed above, such as kBytes and kBcd, need version 10, so a version 7 table
      // with a BCD field is refused.
      return 10;
  }
}

std::uint8_t MaxBlockKb(std::uint8_t version) { return version < 10 ? 4 : 32; }

// The area includes the closing NUL, so 79 bytes hold a name of at most 78.
std::size_t TableNameArea(std::uint8_t version) { return version >= 12 ? 261 : 79; }

std::optional<StructureFault> FindStructureFault(const TableStructure& s) {
  auto fault = [](StructurePart part, const std::string& message) {
    return std::optional<StructureFault>(StructureFault{part, std::nullopt, message});
  };
  // Must stay ahead of the other checks: MaxBlockKb and TableNameArea return a limit even for a
  // version that does not exist.
  if (s.version < kMinVersion || s.version > kMaxVersion)
    return fault(StructurePart::kVersion,
                 "версия " + std::to_string(s.version) + " неизвестна: бывают версии от 3 до 12");
  const std::string level = "таблица уровня " + LevelName(s.version);
  if (s.blockKb < 1 || s.blockKb > MaxBlockKb(s.version))
    return fault(StructurePart::kBlockSize, "блок в " + std::to_string(s.blockKb) + " КБ недопустим: " + level +
                                                " допускает от 1 до " + std::to_string(MaxBlockKb(s.version)) + " КБ");
  if (s.fields.empty()) return fault(StructurePart::kFieldCount, "в таблице нет ни одного поля");
  if (s.fields.size() > kMaxFields)
    return fault(StructurePart::kFieldCount, "полей больше " + std::to_string(kMaxFields));
  // Equality is allowed, as all fields may belong to the key.
  if (s.keyFields > s.fields.size()) return fault(StructurePart::kKeyFields, "ключевых полей больше, чем полей");
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    // Must pass before the record size is tested: with a bad field recordSize() gives 0, which
    // would seem to fit any block.
    if (auto found = FieldFault(s, i)) return found;
  }
  const std::size_t block = std::size_t{s.blockKb} * 1024;
  // At least one record has to fit behind the 6-byte block header, so a 4 KB block takes records
  // of up to 4090 bytes.
  if (s.recordSize() + 6 > block)
    return fault(StructurePart::kRecordSize, "запись из " + std::to_string(s.recordSize()) +
                                                 " байт не помещается в блок из " + std::to_string(block) + " байт");
  if (s.tableName.size() >= TableNameArea(s.version) || s.tableName.find('\0') != std::string::npos)
    return fault(StructurePart::kTableName, "имя таблицы длиннее " + std::to_string(TableNameArea(s.version) - 1) +
                                                " байт или содержит нулевой байт");
  if (s.version >= 5 && (s.sortOrderID.empty() || s.sortOrderID.find('\0') != std::string::npos))
    return fault(StructurePart::kSortOrder, "не указано имя порядка сортировки (например, DBWINUS0)");
  // HeaderContent counts the sort order name from version 5 on, so below that a name would have no
  // place in the header.
  if (s.version < 5 && !s.sortOrderID.empty())
    return fault(StructurePart::kSortOrder, level + " не хранит имени порядка сортировки");
  if (s.version < 5 && s.codePage != 0)
    return fault(StructurePart::kCodePage, level + " не хранит кодовой страницы");
  // Comes last because the length depends on the field names, table name area and sort order name
  // checked above. Many long field names can exceed the limit even when each is valid by itself.
  if (HeaderContent(s) > kMaxHeaderSize)
    return fault(StructurePart::kHeaderSize,
                 "заголовок такой таблицы длиннее " + std::to_string(kMaxHeaderSize) + " байт");
  return std::nullopt;
}

}  // namespace goodsfix::format
