#include "tables/structure/infer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tables/format/field_codec.h"
#include "tables/format/file_names.h"
#include "tables/format/header.h"
#include "tables/structure/byte_reader.h"
#include "tables/structure/companions.h"
#include "tables/structure/field_layout.h"
#include "tables/structure/geometry.h"
#include "tables/structure/header_tail.h"
#include "tables/structure/record_sample.h"
#include "tables/structure/wording.h"

namespace goodsfix::structure {

namespace {

namespace fmt = goodsfix::format;

constexpr std::uint8_t kDefaultVersion = 12;
// A file no longer than this holds a header or a block, not both.
constexpr std::uint64_t kOneBlock = 2048;

struct SortOrderName {
  const char* name;
  std::uint8_t byte;
  std::uint16_t codePage;
};
// Language drivers seen in real tables: the sort order name, its byte and
// the code page their headers name ("ascii" comes with 437 and 850).
constexpr SortOrderName kSortOrders[] = {
    {"ascii", 0x00, 437},     {"intl", 0xB7, 437},     {"intl850", 0x54, 850}, {"ANSII850", 0x11, 1252},
    {"ANSIINTL", 0x62, 1252}, {"DBWINUS0", 0x4C, 1252}, {"DBWINWE0", 0x40, 1252}, {"china", 0x03, 936},
    {"BLROM800", 0x14, 0},    {"cyrr", 0xC0, 866},     {"ancyrr", 0x8F, 1251},
};
constexpr SortOrderName kDefaultSortOrder = {"DBWINUS0", 0x4C, 1252};

const SortOrderName* SortOrderByName(const std::string& name) {
  for (const auto& s : kSortOrders) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

const SortOrderName* SortOrderByByte(std::uint8_t byte) {
  for (const auto& s : kSortOrders) {
    if (byte == s.byte) return &s;
  }
  return nullptr;
}

Kind KindOf(fmt::FieldType type) {
  switch (type) {
    case fmt::FieldType::kAlpha: return Kind::kAlpha;
    case fmt::FieldType::kBytes: return Kind::kBytes;
    case fmt::FieldType::kShort: return Kind::kShort;
    case fmt::FieldType::kLong: case fmt::FieldType::kAutoIncrement: return Kind::kLong;
    case fmt::FieldType::kDate: return Kind::kDate;
    case fmt::FieldType::kTime: return Kind::kTime;
    case fmt::FieldType::kLogical: return Kind::kLogical;
    case fmt::FieldType::kNumber: case fmt::FieldType::kMoney: return Kind::kNumber;
    case fmt::FieldType::kTimestamp: return Kind::kTimestamp;
    case fmt::FieldType::kBcd: return Kind::kBcd;
    default: return Kind::kBlob;
  }
}

std::vector<GivenField> Given(const std::vector<fmt::FieldSpec>& specs) {
  std::vector<GivenField> given;
  for (const auto& s : specs) {
    given.push_back({KindOf(s.type), fmt::FieldWidth(s.type, s.size),
                     s.type == fmt::FieldType::kBcd ? s.size : 0u});
  }
  return given;
}

std::size_t Width(const std::vector<fmt::FieldSpec>& specs) {
  std::size_t width = 0;
  for (const auto& s : specs) width += fmt::FieldWidth(s.type, s.size);
  return width;
}

// The kinds a version's tables have: 3.0 and 3.5 know A D S $ N only.
std::vector<Kind> KindsOf(std::uint8_t version) {
  if (version != 3 && version != 4) return {};
  return {Kind::kAlpha, Kind::kDate, Kind::kShort, Kind::kNumber};
}

// The index's key fields are the structure's first fields, read alike.
bool KeysAgree(const std::vector<fmt::FieldSpec>& keys, const std::vector<fmt::FieldSpec>& fields) {
  if (keys.size() > fields.size()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (KindOf(keys[i].type) != KindOf(fields[i].type) ||
        fmt::FieldWidth(keys[i].type, keys[i].size) != fmt::FieldWidth(fields[i].type, fields[i].size))
      return false;
  }
  return true;
}

// Without a known field count, bytes empty in every record right after a
// text field are that field's padding as far as a text field reaches.
void MergePadding(std::vector<LaidField>& fields) {
  for (std::size_t i = 1; i < fields.size();) {
    LaidField& before = fields[i - 1];
    const LaidField& run = fields[i];
    if (run.kind == Kind::kEmpty && !run.given && before.kind == Kind::kAlpha && !before.given &&
        before.width + run.width <= 255) {
      before.width += run.width;
      fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

class Inferrer {
 public:
  Inferrer(const std::string& path, Inference& out) : path_(path), out_(out) {}

  void run() {
    auto file = OpenFileReader(path_);
    const std::uint64_t length = file->size();
    if (length == 0) return refuse("файл пуст");
    const std::vector<std::uint8_t> prefix =
        file->read(0, static_cast<std::size_t>(std::min<std::uint64_t>(length, kGeometryPrefix)));
    if (!prefix.empty() && file->unreadIn(0, prefix.size()) == prefix.size()) return unreadable();
    judgeHeader(prefix);
    if (encrypted_) return refuse("таблица зашифрована паролем: без пароля её записи не прочесть");
    const auto geometry = FindGeometry(prefix, length);
    // Blocks the disk would not give may be the ones that were not found.
    if (!geometry && file->unreadIn(0, prefix.size()) > 0) return unreadable();
    if (!geometry) {
      if (plausible_ && length <= header_.headerSize) {
        out_.noRecords = true;
        return refuse("в таблице нет записей: в файле только заголовок");
      }
      if (length <= kOneBlock)
        return refuse("файл слишком короток (" + ByteCount(static_cast<std::size_t>(length)) +
                      "): в нём не больше одного блока, и ни заголовок, ни блок с записями за ним "
                      "не читаются; по такому файлу его структуру не восстановить");
      if (auto mb = companion(fmt::kBlobExtension); mb && BlobFileLooksEncrypted(*mb)) {
        out_.encrypted = true;
        return refuse("в файле не найдено блоков данных таблицы Paradox, а файл .MB рядом с ним зашифрован: "
                      "таблица зашифрована паролем");
      }
      return refuse("в файле не найдено блоков данных таблицы Paradox: это не таблица, "
                    "она зашифрована или повреждена целиком");
    }
    geometry_ = *geometry;
    out_.headerSize = geometry_.headerSize;
    out_.evidence.push_back("блоки по " + ByteCount(geometry_.blockSize) + ", первый с " +
                            std::to_string(geometry_.headerSize) + "-го байта: связей между блоками, что сходятся, " +
                            std::to_string(geometry_.linkedPairs) + " из " +
                            std::to_string(geometry_.blocksLookedAt) + " просмотренных блоков");
    std::uint32_t unread = 0;
    blocks_ = SampleBlocks(*file, geometry_, &unread);
    if (unread > 0) {
      unreadBlocks_ = true;
      if (blocks_.empty()) return unreadable();
      out_.evidence.push_back("блоков, что диск не дал прочесть (ошибка чтения): " + std::to_string(unread) +
                              " — в выборку не вошли");
    }
    openCompanions();
    headerBytes_.assign(prefix.begin(),
                        prefix.begin() + static_cast<std::ptrdiff_t>(std::min(prefix.size(), geometry_.headerSize)));
    tail_ = ReadHeaderTail(headerBytes_);
    if (!findRecordSize()) return;
    records_ = SampleRecords(blocks_, geometry_.blockSize, recordSize_);
    if (records_.count() == 0) {
      if (unreadBlocks_) return unreadable();
      out_.noRecords = true;
      return refuse("в таблице нет записей");
    }
    if (useSoundHeader()) return;
    checkPrimaryIndex();
    layOut();
  }

 private:
  void refuse(const std::string& why) {
    out_.structure.reset();
    out_.undetermined.push_back(why);
  }

  // What the disk would not give is all there was to read (or all that
  // could hold records): no conclusion, about the structure or the records.
  void unreadable() {
    out_.unreadable = true;
    refuse("диск не дал прочесть файл (ошибка чтения)");
  }

  void judgeHeader(const std::vector<std::uint8_t>& prefix) {
    if (prefix.size() < fmt::kFixedHeaderSize) return;
    verdict_ = fmt::JudgeTableHeader(prefix);
    header_ = verdict_.header;
    try {
      fmt::CheckPlausibleTable(header_);
      plausible_ = true;
    } catch (const fmt::FormatError&) {
      plausible_ = false;
    }
    // Only a header whose fixed part holds together says the table is
    // encrypted: noise may look like a key.
    encrypted_ = plausible_ && verdict_.failed != fmt::HeaderStage::kFixedPart && header_.encrypted();
  }

  std::unique_ptr<ByteReader> companion(const char* ext) {
    for (const std::string& name : fmt::CompanionSpellings(path_, ext)) {
      auto reader = OpenCompanionReader(name);
      if (reader) return reader;
    }
    return nullptr;
  }

  void openCompanions() {
    blobs_ = BlobFileReader::Open(companion(fmt::kBlobExtension));
    if (auto val = companion(fmt::kValidityExtension)) {
      std::string problem;
      validity_ = ReadValidityFile(*val, &problem);
    }
    if (auto px = companion(fmt::kPrimaryIndexExtension)) {
      std::string problem;
      index_ = ReadPrimaryIndex(*px, &problem);
    }
  }

  bool findRecordSize() {
    std::size_t required = 0;
    if (validity_) required = Width(validity_->fields);
    const std::vector<KnownCount> known = countsFromIndex();
    // The tail's field count weighs the sizes as that many fields; a count
    // no size fits is not this table's.
    const std::size_t count = tail_.fieldCount;
    RecordSizeFinding found = FindRecordSize(blocks_, geometry_.blockSize, required, blobs_.get(), known, count);
    if (count != 0 && found.recordSize == 0 && !found.noRecords)
      found = FindRecordSize(blocks_, geometry_.blockSize, required, blobs_.get(), known);
    if (!known.empty() && found.candidates.empty() && !found.noRecords) {
      // The .PX's counts fit no size: they are not this file's.
      found = FindRecordSize(blocks_, geometry_.blockSize, required, blobs_.get());
    }
    if (required != 0 && found.recordSize == 0 && !found.noRecords) {
      // The .VAL's fields do not fit the blocks: it belongs to another table.
      validity_.reset();
      found = FindRecordSize(blocks_, geometry_.blockSize, 0, blobs_.get());
    }
    if (found.noRecords) {
      if (unreadBlocks_) {
        unreadable();
        return false;
      }
      out_.noRecords = true;
      refuse("в таблице нет записей");
      return false;
    }
    if (found.recordSize == 0) {
      std::string sizes;
      for (std::size_t i = 0; i < found.candidates.size() && i < 6; ++i)
        sizes += (i > 0 ? ", " : "") + std::to_string(found.candidates[i]);
      if (found.candidates.size() > 6) sizes += " и другие";
      refuse("размер записи по блокам не определить (подходят " + sizes + " байт)" +
             (found.candidates.size() > 1 && found.candidates.size() < 4 ? "" : ": записей слишком мало"));
      return false;
    }
    recordSize_ = found.recordSize;
    out_.evidence.push_back("размер записи " + ByteCount(recordSize_) +
                            (required != 0 ? " — по списку полей в .VAL и числу записей в блоках"
                                           : " — по числу записей в блоках и байтам записей"));
    return true;
  }

  // The record counts of the .PX's leaves whose keys are the first bytes of
  // the blocks they name: a key does not depend on the record size, so the
  // index is tied to the file before the size is known.
  std::vector<KnownCount> countsFromIndex() const {
    std::vector<KnownCount> known;
    if (!index_ || index_->keySize == 0) return known;
    for (const IndexLeaf& leaf : index_->leaves) {
      for (const SampledBlock& b : blocks_) {
        if (b.number != leaf.block || leaf.key.empty() || leaf.records == 0 ||
            fmt::kBlockHeaderSize + leaf.key.size() > b.bytes.size())
          continue;
        if (std::equal(leaf.key.begin(), leaf.key.end(), b.bytes.begin() + fmt::kBlockHeaderSize))
          known.push_back({leaf.block, leaf.records});
      }
    }
    return known;
  }

  // A header whose fixed part, field list and tail hold together and agree
  // with the blocks is the structure.
  bool useSoundHeader() {
    if (!verdict_.sound() || header_.headerSize != geometry_.headerSize ||
        header_.blockSize() != geometry_.blockSize || header_.recordSize != recordSize_)
      return false;
    LayoutQuestion q;
    std::vector<fmt::FieldSpec> specs;
    for (const auto& f : header_.fields) specs.push_back({f.name, f.type, f.size});
    q.given = Given(specs);
    const Layout layout = FindLayout(records_, q, blobs_.get());
    if (!layout.found) return false;
    out_.structure = fmt::StructureOf(header_);
    out_.namesRecovered = true;
    out_.evidence.push_back("заголовок цел и сходится с блоками");
    return true;
  }

  // The .PX's key fields are taken when its leaves carry the keys of the
  // table's sampled blocks' first records.
  void checkPrimaryIndex() {
    if (!index_) return;
    if (index_->keySize == 0 || index_->keySize > recordSize_) {
      index_.reset();
      return;
    }
    std::size_t matched = 0, mismatched = 0;
    for (const IndexLeaf& leaf : index_->leaves) {
      for (const SampledBlock& b : blocks_) {
        if (b.number != leaf.block) continue;
        const auto count = RecordsOf(b, geometry_.blockSize, recordSize_);
        if (!count || *count == 0) continue;
        const bool same = std::equal(leaf.key.begin(), leaf.key.end(), b.bytes.begin() + fmt::kBlockHeaderSize);
        (same && *count == leaf.records ? matched : mismatched)++;
      }
    }
    if (matched == 0 || mismatched > matched / 4) {
      index_.reset();
      return;
    }
    out_.evidence.push_back("ключ (" + std::to_string(index_->keys.size()) +
                            " поля) и типы ключевых полей — из .PX: его записи сходятся с первыми записями " +
                            std::to_string(matched) + " блоков");
  }

  std::uint8_t version() const {
    if (validity_) return validity_->version;
    if (index_) return index_->version;
    if (geometry_.headerSize % 2048 != 0) return 3;
    if (tail_.version() != 0) return tail_.version();
    if (tail_.layout == TailLayout::kShortName) return 11;
    return kDefaultVersion;
  }

  void layOut() {
    LayoutQuestion q;
    const std::uint8_t level = version();
    q.allowed = KindsOf(level);
    std::vector<std::string> names;
    bool keysGiven = false;
    givenSpecs_.clear();
    if (validity_) {
      givenSpecs_ = validity_->fields;
      q.given = Given(validity_->fields);
      for (const auto& f : validity_->fields) names.push_back(f.name);
      out_.evidence.push_back("поля, их типы и имена — из .VAL");
    } else if (tail_.fieldCount != 0 && tail_.fieldList.size() == tail_.fieldCount &&
               Width(tail_.fieldList) == recordSize_) {
      givenSpecs_ = tail_.fieldList;
      q.given = Given(tail_.fieldList);
      out_.evidence.push_back("типы полей — из уцелевшего списка полей заголовка");
    } else if (index_) {
      givenSpecs_ = index_->keys;
      q.given = Given(index_->keys);
      keysGiven = true;
    }
    if (tail_.fieldCount != 0 && (!validity_ || validity_->fields.size() == tail_.fieldCount)) {
      q.fieldCount = tail_.fieldCount;
      std::size_t lastNames = 0;
      for (const std::string& name : tail_.partNames) lastNames += !name.empty();
      out_.evidence.push_back("число полей (" + std::to_string(tail_.fieldCount) +
                              ") — из уцелевшего хвоста заголовка" +
                              (!tail_.names.empty() ? ", с именами полей"
                               : lastNames != 0    ? ", с именами последних " + std::to_string(lastNames) + " полей"
                                                   : ""));
      if (names.empty()) names = tail_.names.empty() ? tail_.partNames : tail_.names;
    }
    Layout layout = FindLayout(records_, q, blobs_.get());
    if (!layout.found && q.fieldCount) {
      // The count does not fit the values: the tail is not this table's.
      q.fieldCount.reset();
      names.clear();
      layout = FindLayout(records_, q, blobs_.get());
    }
    if (!layout.found && !q.given.empty()) {
      if (validity_) validity_.reset();
      if (keysGiven) index_.reset();
      q.given.clear();
      givenSpecs_.clear();
      layout = FindLayout(records_, q, blobs_.get());
    }
    if (!layout.found) return refuse("записи не удаётся разбить на поля: данные не похожи на записи таблицы");
    if (keysGiven && !index_) keysGiven = false;

    for (const OpenAlternative& open : layout.open) out_.undetermined.push_back(AlternativeWords(open));
    if (!q.fieldCount) MergePadding(layout.fields);
    for (std::size_t i = 0; i + 1 < layout.fields.size(); ++i) {
      if (HiddenBoundary(layout.fields[i], layout.fields[i + 1]))
        out_.undetermined.push_back(HiddenBoundaryWords(i, layout.fields[i], layout.fields[i + 1]));
    }
    for (const LaidField& f : layout.fields) {
      if (f.kind == Kind::kEmpty && !f.given) out_.undetermined.push_back(EmptyRunWords(f));
    }
    if (!out_.undetermined.empty()) return;
    if (!q.fieldCount) {
      for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const LaidField& f = layout.fields[i];
        if (f.kind == Kind::kAlpha && !f.given && f.dataEnd < f.end()) out_.doubts.push_back(PaddingDoubtWords(i, f));
      }
    }
    fmt::TableStructure s;
    s.version = level;
    s.blockKb = static_cast<std::uint8_t>(geometry_.blockSize / 1024);
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      fmt::FieldSpec spec = fieldSpec(i, layout.fields[i]);
      if (names.size() == layout.fields.size()) spec.name = names[i];
      s.fields.push_back(spec);
    }
    out_.namesRecovered = names.size() == layout.fields.size() &&
                          std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); });
    if (index_ && KeysAgree(index_->keys, s.fields)) s.keyFields = static_cast<std::uint16_t>(index_->keys.size());
    else out_.choices.push_back(
        "ключевая ли таблица, по файлу не определить (.PX нет): результат без ключа, записи в прежнем порядке");
    sortOrder(s, level);
    s.tableName = validity_ ? validity_->tableName : tail_.tableName;
    out_.structure = s;
  }

  // Two text fields read from the values whose boundary no zero byte shows:
  // the first is full in every record where the second is not empty, so
  // the bytes read as well as one field, or as two cut elsewhere. Only the
  // letters on either side would tell, and a code like "B1406" has the same
  // letters in every record: that is no evidence.
  bool HiddenBoundary(const LaidField& a, const LaidField& b) const {
    if (a.kind != Kind::kAlpha || b.kind != Kind::kAlpha || a.given || b.given) return false;
    for (std::size_t r = 0; r < records_.count(); ++r) {
      const fmt::Bytes rec = records_.record(r);
      if (rec[b.start] != 0 && rec[a.end() - 1] == 0) return false;
    }
    return true;
  }

  // The type of field i: as given, else from its kind, with the choices
  // that change no value.
  fmt::FieldSpec fieldSpec(std::size_t i, const LaidField& f) {
    if (f.given && i < givenSpecs_.size()) {
      fmt::FieldSpec spec = givenSpecs_[i];
      spec.name.clear();
      return spec;
    }
    const std::string where = "поле " + std::to_string(i + 1) + ": ";
    const auto w = static_cast<std::uint8_t>(f.width);
    switch (f.kind) {
      case Kind::kAlpha: return {"", fmt::FieldType::kAlpha, w};
      case Kind::kBytes: return {"", fmt::FieldType::kBytes, w};
      case Kind::kShort: return {"", fmt::FieldType::kShort, 2};
      case Kind::kLong:
        out_.choices.push_back(where + "целое (I); по байтам не отличить от автоинкремента (+), значения те же");
        return {"", fmt::FieldType::kLong, 4};
      case Kind::kDate: return {"", fmt::FieldType::kDate, 4};
      case Kind::kTime: return {"", fmt::FieldType::kTime, 4};
      case Kind::kLogical: return {"", fmt::FieldType::kLogical, 1};
      case Kind::kNumber:
        out_.choices.push_back(where + "число (N); по байтам не отличить от денежного ($), значения те же");
        return {"", fmt::FieldType::kNumber, 8};
      case Kind::kTimestamp: return {"", fmt::FieldType::kTimestamp, 8};
      case Kind::kBcd: return {"", fmt::FieldType::kBcd, static_cast<std::uint8_t>(f.decimals)};
      case Kind::kBlob: return blobSpec(where, f);
      case Kind::kEmpty: break;
    }
    return {"", fmt::FieldType::kAlpha, w};
  }

  // A blob field: a graphic when its stored values start as graphics do;
  // else a memo when its leaders hold text, else a binary field.
  fmt::FieldSpec blobSpec(const std::string& where, const LaidField& f) {
    const std::size_t leader = f.width - 10;
    bool graphic = false, binary = false, external = false;
    for (std::size_t r = 0; r < records_.count(); ++r) {
      const fmt::Bytes v = records_.record(r).subspan(f.start, f.width);
      const std::uint32_t pointer = fmt::DecodeLe32(v, leader), length = fmt::DecodeLe32(v, leader + 4);
      if (length == 0) continue;
      for (std::size_t p = 0; p < std::min<std::size_t>(leader, length); ++p) {
        if (v[p] < 0x20 && v[p] != '\r' && v[p] != '\n' && v[p] != '\t') binary = true;
      }
      if (pointer != 0 && blobs_) {
        external = true;
        if (blobs_->graphic(pointer, length)) graphic = true;
      }
    }
    const auto w = static_cast<std::uint8_t>(f.width);
    if (graphic) return {"", fmt::FieldType::kGraphic, w};
    (void)external;
    if (!binary && leader >= 1) {
      out_.choices.push_back(where + "мемо (M); по байтам не отличить от форматированного мемо (F), "
                                     "двоичного поля (B) или OLE (O), значения те же");
      return {"", fmt::FieldType::kMemo, w};
    }
    out_.choices.push_back(where + "двоичное поле (B); по байтам не отличить от мемо, форматированного мемо "
                                   "или OLE, значения те же");
    return {"", fmt::FieldType::kBinary, w};
  }

  void sortOrder(fmt::TableStructure& s, std::uint8_t level) {
    if (!fmt::VersionHasExtension(level)) {
      s.sortOrder = index_ ? index_->sortOrder : 0;
      return;
    }
    const SortOrderName* found = nullptr;
    if (!tail_.sortOrderID.empty()) found = SortOrderByName(tail_.sortOrderID);
    if (!found && index_) found = SortOrderByByte(index_->sortOrder);
    if (!found && !tail_.sortOrderID.empty()) {
      s.sortOrderID = tail_.sortOrderID;
      s.sortOrder = 0;
      s.codePage = 0;
      out_.choices.push_back("порядок сортировки " + tail_.sortOrderID + " неизвестен: его байт и кодовая страница не заданы");
      return;
    }
    if (!found) {
      found = &kDefaultSortOrder;
      out_.choices.push_back(std::string("порядок сортировки не сохранился: взят ") + found->name +
                             " (кодовая страница " + std::to_string(found->codePage) + ")");
    }
    s.sortOrderID = found->name;
    s.sortOrder = found->byte;
    s.codePage = found->codePage;
  }

  std::string path_;
  Inference& out_;
  fmt::HeaderVerdict verdict_;
  fmt::TableHeader header_;
  bool plausible_ = false, encrypted_ = false;
  bool unreadBlocks_ = false;  // blocks left out of the sample for read errors
  Geometry geometry_;
  std::vector<SampledBlock> blocks_;
  std::vector<std::uint8_t> headerBytes_;
  std::unique_ptr<BlobFileReader> blobs_;
  std::optional<ValidityFile> validity_;
  std::optional<PrimaryIndex> index_;
  HeaderTail tail_;
  std::size_t recordSize_ = 0;
  RecordSet records_;
  std::vector<fmt::FieldSpec> givenSpecs_;
};

}  // namespace

Inference InferStructure(const std::string& path) {
  Inference inference;
  try {
    Inferrer(path, inference).run();
  } catch (const fmt::FormatError& e) {
    inference.structure.reset();
    inference.undetermined.push_back(std::string("структуру не удалось прочесть: ") + e.what());
  }
  if (inference.structure) inference.undetermined.clear();
  return inference;
}

}  // namespace goodsfix::structure
