/*
 * Puts layout findings into Russian phrases for a technician. Each function builds and returns a
 * new string from its arguments alone, so there is no shared state and no order of calls.
 * KindWords words one laid field, FieldsWords joins such words into a counted list, and
 * AlternativeWords sets two lists against each other. Counted nouns get their ending from one
 * plural helper, and 0-based positions are turned into 1-based numbers just before printing.
 */
#include "tables/structure/wording.h"

namespace goodsfix::structure {

namespace {

// The Russian plural form for n: one, few (2-4), many.
const char* Plural(std::size_t n, const char* one, const char* few, const char* many) {
  // Here tens holds the last two digits, not the tens digit: 112 gives tens 12 and units 2.
  const std::size_t tens = n % 100, units = n % 10;
  // Must come before the tests on units: 12 ends in 2 but takes the many form, while 22 takes few
  // and 21 takes one. Zero falls through to many.
  if (tens >= 11 && tens <= 14) return many;
  if (units == 1) return one;
  if (units >= 2 && units <= 4) return few;
  return many;
}

std::string Characters(std::size_t n) {
  return std::to_string(n) + " " + Plural(n, "символ", "символа", "символов");
}

}  // namespace

std::string ByteCount(std::size_t n) { return std::to_string(n) + " " + Plural(n, "байт", "байта", "байт"); }

// Takes numbers that are already 1-based and inclusive; callers holding 0-based indexes add 1
// first.
std::string FieldNumbers(std::size_t first, std::size_t last) {
  if (first == last) return "поле " + std::to_string(first);
  return "поля " + std::to_string(first) + "\u2013" + std::to_string(last);
}

std::string KindWords(const LaidField& f) {
  switch (f.kind) {
    case Kind::kAlpha: return "текст (" + Characters(f.width) + ")";
    case Kind::kBytes: return "байты (" + std::to_string(f.width) + ")";
    case Kind::kShort: return "короткое целое";
    case Kind::kLong: return "целое число";
    case Kind::kDate: return "дата";
    case Kind::kTime: return "время";
    case Kind::kLogical: return "логическое";
    case Kind::kNumber: return "число";
    case Kind::kTimestamp: return "дата и время";
    case Kind::kBcd: return "двоично-десятичное число (" + std::to_string(f.decimals) + " знаков после запятой)";
    case Kind::kBlob: return "мемо или BLOB (" + ByteCount(f.width) + " в записи)";
    case Kind::kEmpty: return "пусто во всех записях (" + ByteCount(f.width) + ")";
  }
  // Reached only by a value outside the listed kinds; with no default label, a compiler can warn
  // when a new Kind lacks its words.
  return "?";
}

std::string FieldsWords(const std::vector<LaidField>& fields) {
  if (fields.empty()) return "ничего";
  // A single field is spelled out, so the plural helper serves counts from 2 up; 21 still gives
  // "21 поле".
  std::string text = fields.size() == 1 ? "одно поле: " : std::to_string(fields.size()) + " " +
                                                               Plural(fields.size(), "поле", "поля", "полей") + ": ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ", ";
    text += KindWords(fields[i]);
  }
  return text;
}

std::string HiddenBoundaryWords(std::size_t index, const LaidField& first, const LaidField& second) {
  return FieldNumbers(index + 1, index + 2) + ": одно текстовое поле из " + Characters(first.width + second.width) +
         " или два (" + std::to_string(first.width) + " и " + std::to_string(second.width) +
         " или иначе): первое заполнено до конца во всех записях, где второе не пусто, так что граница между "
         "ними по записям не видна";
}

std::string AlternativeWords(const OpenAlternative& open) {
  // The last number needs no further 1: first 4 with two fields covers indexes 4 and 5, printed as
  // 5–6. An empty best list has no last field, so the whole record is named instead.
  std::string range = open.best.empty() ? "запись" : FieldNumbers(open.first + 1, open.first + open.best.size());
  return range + ": " + FieldsWords(open.best) + ", или " + FieldsWords(open.other);
}

std::string EmptyRunWords(const LaidField& run) {
  // Only start gets 1 added: start 10 and end() 14 print as bytes 11–14.
  return "байты " + std::to_string(run.start + 1) + "\u2013" + std::to_string(run.end()) +
         " записи пусты во всех записях: сколько там полей и каких они типов, по данным не определить";
}

std::string PaddingDoubtWords(std::size_t index, const LaidField& f) {
  // Unsigned subtraction, so dataEnd must not lie before start; start 20 and dataEnd 32 give 12
  // characters.
  const std::size_t longest = f.dataEnd - f.start;
  return "поле " + std::to_string(index + 1) + " (текст, " + Characters(f.width) + "): самый длинный текст в нём — " +
         Characters(longest) + "; если за ним были поля, пустые во всех записях, в результате их нет";
}

// Works from the declared field type, so it keeps apart types that KindWords words alike, such as
// N and $; the type's letter follows in brackets.
std::string TypeName(format::FieldType type) {
  switch (type) {
    case format::FieldType::kAlpha: return "текст (A)";
    case format::FieldType::kDate: return "дата (D)";
    case format::FieldType::kShort: return "короткое целое (S)";
    case format::FieldType::kLong: return "целое (I)";
    case format::FieldType::kMoney: return "денежное ($)";
    case format::FieldType::kNumber: return "число (N)";
    case format::FieldType::kLogical: return "логическое (L)";
    case format::FieldType::kMemo: return "мемо (M)";
    case format::FieldType::kBinary: return "двоичное (B)";
    case format::FieldType::kFormattedMemo: return "форматированное мемо (F)";
    case format::FieldType::kOle: return "OLE (O)";
    case format::FieldType::kGraphic: return "рисунок (G)";
    case format::FieldType::kTime: return "время (T)";
    case format::FieldType::kTimestamp: return "дата и время (@)";
    case format::FieldType::kAutoIncrement: return "автоинкремент (+)";
    case format::FieldType::kBcd: return "двоично-десятичное (#)";
    case format::FieldType::kBytes: return "байты (Y)";
  }
  return "?";
}

}  // namespace goodsfix::structure
