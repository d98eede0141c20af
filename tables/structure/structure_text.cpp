/*
 * Turns a TableStructure into text a person can edit and reads such text back. StructureText
 * writes the settings and then the fields through Quoted, Hex and TypeText. Going the other way,
 * Parser::parse cuts the text into lines, Tokenize splits a line into words and quoted texts, and
 * Parser::line hands them to field or settings, which fill s_ and note the line numbers. Missing
 * settings and faults of the structure as a whole are looked for after the last line, and lineOf
 * then leads from a fault back to a line. Writer and parser share one syntax, so a change to one
 * needs the matching change in the other.
 */
#include "tables/structure/structure_text.h"

#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "tables/error.h"

namespace goodsfix::structure {

namespace {

using format::FieldSpec;
using format::FieldType;
using format::TableStructure;

// Printed ahead of the settings and read back with them, so a line here has to start with '#':
// parse would take one without it for a setting and fail.
const char kPreamble[] =
    "# The structure of a Paradox table: `pxtool repair --structure FILE DAMAGED RESULT`\n"
    "# rebuilds DAMAGED with it. Edit it to match the damaged table. Versions: 3 (3.0),\n"
    "# 4 (3.5), 5..9 (4.x), 10, 11 (5.x), 12 (7.x). One field a line, in record order:\n"
    "# field \"NAME\" TYPE [key]; the key fields first. Types: A<n> alpha of n characters,\n"
    "# N number, $ money, D date, S short, I long, + autoincrement, L logical, T time,\n"
    "# @ timestamp, #<d> BCD with d decimals, Y<n> bytes, M<n> memo, B<n> binary,\n"
    "# F<n> formatted memo, O<n> OLE, G<n> graphic (n: the part kept in the record).\n";

// The settings that may appear once each.
enum class Setting { kVersion, kBlockSize, kSortOrder, kCodePage, kTableName };

// Being noreturn, it can end a function that returns a value, as in ParseType. Lines are counted
// from 1.
[[noreturn]] void Fail(std::size_t line, const std::string& what) {
  throw Error("строка " + std::to_string(line) + ": " + what);
}

// Quoted text with \" \\ \xNN.
std::string Quoted(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    // Without the cast a byte from 0x80 up would be negative where char is signed, pass the test
    // below 0x20 and come out as an escape. As it is, letters of the code page stay as they are.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      // An escape takes four characters and the ending zero. For example, byte 0x09 gives \x09.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// At least two digits: 76 gives 0x4C and 5 gives 0x05. Number reads the 0x form back.
std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// The type as Paradox writes it: "A40", "M20" (the leader), "#2", "N".
std::string TypeText(const FieldSpec& f) {
  const std::string letter(1, format::FieldTypeLetter(f.type));
  switch (f.type) {
    case FieldType::kAlpha: case FieldType::kBytes: case FieldType::kBcd:
      // For these types the stored size is the very number written after the letter; for a BCD
      // field it is the count of decimals.
      return letter + std::to_string(f.size);
    default:
      // A blob's stored size counts its descriptor too, so a stored 30 is written as 20 when the
      // descriptor takes 10. The extra of the blob rows in kTypes puts it back on reading and has
      // to agree with kBlobDescriptorSize.
      if (format::IsBlobType(f.type)) return letter + std::to_string(f.size - format::kBlobDescriptorSize);
      return letter;
  }
}

// One item of a line: a word, or text in double quotes.
struct Token {
  // Tells "12" in quotes from the number 12, and lets an empty text in quotes count as an item.
  bool quoted = false;
  std::string text;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Splits at blanks and at an opening quote, so name"x" gives two tokens even with no blank
// between. A '#' has no special meaning here, since #2 is a type; a comment therefore cannot
// follow other words on a line.
std::vector<Token> Tokenize(const std::string& line, std::size_t number) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  // One token a pass. The word branch starts on a character that is neither blank nor a quote, so
  // it takes at least one and the loop moves on.
  while (true) {
    while (i < line.size() && Blank(line[i])) ++i;
    if (i == line.size()) return tokens;
    Token token;
    if (line[i] != '"') {
      while (i < line.size() && !Blank(line[i]) && line[i] != '"') token.text += line[i++];
      tokens.push_back(token);
      continue;
    }
    token.quoted = true;
    // Starts behind the opening quote and stops on the closing one, which the step after the loop
    // passes over.
    for (++i;; ++i) {
      if (i >= line.size()) Fail(number, "нет закрывающей кавычки");
      if (line[i] == '"') break;
      if (line[i] != '\\') {
        token.text += line[i];
        continue;
      }
      // The length is tested before the next character is read, so a backslash that ends the line
      // reaches the Fail below.
      if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        token.text += line[++i];
      } else if (i + 3 < line.size() && line[i + 1] == 'x' && HexDigit(line[i + 2]) >= 0 &&
                 HexDigit(line[i + 3]) >= 0) {
        // Two hex digits make one byte: \x41 gives 4 * 16 + 1 = 65, the letter A.
        token.text += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
        // Leaves i on the last hex digit; the loop's own step goes on from there.
        i += 3;
      } else {
        Fail(number, "после \\ в кавычках ожидается \", \\ или xNN (шестнадцатеричный код байта)");
      }
    }
    ++i;
    tokens.push_back(token);
  }
}

// Changes ASCII letters only, so the result depends on no locale and bytes of a code page stay as
// they are.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A whole number in decimal or with 0x in hex, at most max.
std::optional<unsigned long> Number(const std::string& text, unsigned long max) {
  // A bare 0x is too short to count as hex; it is read as decimal and refused at the x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::size_t from = hex ? 2 : 0;
  if (text.size() == from) return std::nullopt;
  unsigned long value = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    // The limit is checked after each digit, so value is at most max before the next
    // multiplication. With the limits used here, 65535 at most, it cannot overflow. A sign is no
    // digit, so "-1" is refused.
    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    if (value > max) return std::nullopt;
  }
  return value;
}

// Where no size is written, extra alone is the field's size; otherwise it is added to the number
// given.
struct TypeRule {
  char letter;
  FieldType type;
  int minSize, maxSize;  // the size written after the letter; -1: none
  int extra;             // added to it for the header's size byte
};

// The largest size plus extra must stay within 255, because ParseType stores the sum in one byte:
// a blob reaches 240 + 10 = 250.
const TypeRule kTypes[] = {
    {'A', FieldType::kAlpha, 1, 255, 0},     {'N', FieldType::kNumber, -1, -1, 8},
    {'$', FieldType::kMoney, -1, -1, 8},     {'D', FieldType::kDate, -1, -1, 4},
    {'S', FieldType::kShort, -1, -1, 2},     {'I', FieldType::kLong, -1, -1, 4},
    {'+', FieldType::kAutoIncrement, -1, -1, 4}, {'L', FieldType::kLogical, -1, -1, 1},
    {'T', FieldType::kTime, -1, -1, 4},      {'@', FieldType::kTimestamp, -1, -1, 8},
    {'#', FieldType::kBcd, 0, 32, 0},        {'Y', FieldType::kBytes, 1, 255, 0},
    {'M', FieldType::kMemo, 1, 240, 10},     {'B', FieldType::kBinary, 0, 240, 10},
    {'F', FieldType::kFormattedMemo, 0, 240, 10}, {'O', FieldType::kOle, 0, 240, 10},
    {'G', FieldType::kGraphic, 0, 240, 10},
};

// A type token: "A40", "n", "#2", "m20".
FieldSpec ParseType(const std::string& text, std::size_t line) {
  // Empty text, which a pair of quotes can give, becomes a zero letter. No rule has it, so it ends
  // at the Fail after the loop.
  const char letter = text.empty() ? '\0' : (text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 32) : text[0]);
  for (const TypeRule& rule : kTypes) {
    if (rule.letter != letter) continue;
    const std::string size = text.substr(1);
    FieldSpec spec;
    spec.type = rule.type;
    if (rule.minSize < 0) {
      if (!size.empty()) Fail(line, "у типа " + std::string(1, letter) + " размера нет: он задан типом");
      spec.size = static_cast<std::uint8_t>(rule.extra);
      return spec;
    }
    // The limit of 1000 just bounds the reading; the rule's own range decides. For "m20" the
    // letter becomes M, 20 lies within 1..240, and 20 + 10 = 30 is stored.
    const auto n = Number(size, 1000);
    if (size.empty() || !n || *n < static_cast<unsigned long>(rule.minSize) ||
        *n > static_cast<unsigned long>(rule.maxSize))
      Fail(line, "у типа " + std::string(1, letter) + " размер от " + std::to_string(rule.minSize) + " до " +
                     std::to_string(rule.maxSize) + " (например, " + std::string(1, letter) +
                     std::to_string(rule.maxSize < 20 ? rule.maxSize : 20) + ")");
    spec.size = static_cast<std::uint8_t>(*n + static_cast<unsigned long>(rule.extra));
    return spec;
  }
  Fail(line, "неизвестный тип поля \"" + text + "\" (бывают A N $ D S I + L T @ # Y M B F O G)");
}

class Parser {
 public:
  TableStructure parse(const std::string& text);

 private:
  void line(std::vector<Token> tokens, std::size_t number);
  void setting(Setting which, std::size_t number);
  void field(const std::vector<Token>& tokens, std::size_t number);
  void settings(const std::vector<Token>& tokens, std::size_t number, std::size_t words);
  std::optional<std::size_t> lineOf(const format::StructureFault& fault) const;

  // Filled line by line. The settings may come in any order, so whatever depends on two of them
  // waits for the end of parse.
  TableStructure s_;
  std::map<Setting, std::size_t> lines_;  // where each setting was given
  // Runs parallel to s_.fields: entry i is the line that gave field i. lineOf relies on this.
  std::vector<std::size_t> fieldLines_;
  // Set by the first field without the word key; a key field after it is refused.
  bool keysEnded_ = false;
};

// emplace keeps the entry already there, so a repeat is reported with the line of the first one.
// Called before the values are checked, so a repeated line is named as such even when its value is
// wrong too.
void Parser::setting(Setting which, std::size_t number) {
  const auto [at, added] = lines_.emplace(which, number);
  if (!added) Fail(number, "повтор строки " + std::to_string(at->second));
}

// The words a line takes after its keyword, checked.
void Expect(const std::vector<Token>& tokens, std::size_t from, std::size_t min, std::size_t max,
            std::size_t line, const char* what) {
  // from must not exceed the number of tokens, or the subtraction wraps; line makes sure of the
  // second keyword first. For "version 12 13" n is 2 with max 1, and the surplus word named is
  // tokens[2], the 13.
  const std::size_t n = tokens.size() - from;
  if (n < min) Fail(line, std::string("не хватает ") + what);
  if (n > max) Fail(line, "лишнее \"" + tokens[from + max].text + "\"");
}

void Parser::settings(const std::vector<Token>& t, std::size_t number, std::size_t words) {
  // Joining the lowered words with one blank makes "Block   SIZE" match "block size".
  const std::string key = Lower(t[0].text) + (words == 2 ? " " + Lower(t[1].text) : "");
  // Reads token i as a number and fails with the setting's own message. A number in quotes is
  // refused. The max passed in also keeps the casts below from cutting the value short.
  auto whole = [&](std::size_t i, unsigned long max, const char* what) {
    const auto value = t[i].quoted ? std::nullopt : Number(t[i].text, max);
    if (!value) Fail(number, std::string(what));
    return *value;
  };
  if (key == "version") {
    setting(Setting::kVersion, number);
    Expect(t, 1, 1, 1, number, "номера версии");
    const unsigned long v = whole(1, 255, "версия — число от 3 до 12 (12 — Paradox 7)");
    if (v < format::kMinVersion || v > format::kMaxVersion) Fail(number, "версия — число от 3 до 12 (12 — Paradox 7)");
    s_.version = static_cast<std::uint8_t>(v);
  } else if (key == "block size") {
    setting(Setting::kBlockSize, number);
    Expect(t, 2, 1, 1, number, "размера блока в байтах");
    const unsigned long size = whole(2, 32768, "размер блока — от 1024 до 32768 байт, кратно 1024");
    if (size < 1024 || size % 1024 != 0) Fail(number, "размер блока — от 1024 до 32768 байт, кратно 1024");
    // At most 32768 / 1024 = 32, which fits the byte; 2048 is kept as 2.
    s_.blockKb = static_cast<std::uint8_t>(size / 1024);
  } else if (key == "sort order") {
    setting(Setting::kSortOrder, number);
    Expect(t, 2, 1, 2, number, "номера порядка сортировки");
    s_.sortOrder = static_cast<std::uint8_t>(whole(2, 255, "номер порядка сортировки — число от 0 до 255"));
    // Four tokens mean a name follows the number, as in sort order 0x4C "DBWINUS0". The name is
    // accepted whatever the version, which may be given on a later line.
    if (t.size() == 4) {
      if (!t[3].quoted) Fail(number, "имя порядка сортировки пишется в кавычках");
      s_.sortOrderID = t[3].text;
    }
  } else if (key == "code page") {
    setting(Setting::kCodePage, number);
    Expect(t, 2, 1, 1, number, "номера кодовой страницы");
    s_.codePage = static_cast<std::uint16_t>(whole(2, 65535, "кодовая страница — число от 0 до 65535"));
  } else if (key == "table name") {
    setting(Setting::kTableName, number);
    Expect(t, 2, 1, 1, number, "имени таблицы в кавычках");
    if (!t[2].quoted) Fail(number, "имя таблицы пишется в кавычках");
    s_.tableName = t[2].text;
  } else {
    Fail(number, "непонятная строка: ожидается version, block size, sort order, code page, table name или field");
  }
}

void Parser::field(const std::vector<Token>& t, std::size_t number) {
  // Leaves three or four tokens, so the name and type can be indexed below and a fourth can only
  // be the key mark.
  Expect(t, 1, 2, 3, number, "имени поля в кавычках и его типа");
  if (!t[1].quoted) Fail(number, "имя поля пишется в кавычках: field \"Name\" A20");
  FieldSpec spec = ParseType(t[2].text, number);
  spec.name = t[1].text;
  const bool key = t.size() == 4;
  if (key && Lower(t[3].text) != "key") Fail(number, "лишнее \"" + t[3].text + "\" (ключевое поле помечается словом key)");
  // The structure holds just the number of key fields, so a key field behind an ordinary one could
  // not be expressed.
  if (key && keysEnded_) Fail(number, "ключевое поле после неключевого: ключ — первые поля таблицы");
  if (key) ++s_.keyFields;
  if (!key) keysEnded_ = true;
  s_.fields.push_back(spec);
  fieldLines_.push_back(number);
}

void Parser::line(std::vector<Token> tokens, std::size_t number) {
  if (tokens.empty()) return;
  if (tokens[0].quoted) Fail(number, "строка начинается с кавычек");
  const std::string first = Lower(tokens[0].text);
  if (first == "field") return field(tokens, number);
  const bool twoWords = first == "block" || first == "sort" || first == "code" || first == "table";
  // settings reads the second word and Expect subtracts 2 from the token count, so a lone "block"
  // has to be stopped here.
  if (twoWords && (tokens.size() < 2 || tokens[1].quoted)) Fail(number, "непонятная строка");
  settings(tokens, number, twoWords ? 2 : 1);
}

// Finds the line to blame for a fault of the whole structure. With nullopt, parse reports the
// fault without a line number.
std::optional<std::size_t> Parser::lineOf(const format::StructureFault& fault) const {
  auto given = [&](Setting which) -> std::optional<std::size_t> {
    const auto at = lines_.find(which);
    if (at == lines_.end()) return std::nullopt;
    return at->second;
  };
  switch (fault.part) {
    case format::StructurePart::kVersion: return given(Setting::kVersion);
    case format::StructurePart::kBlockSize: case format::StructurePart::kRecordSize:
      // A record size has no line of its own in the text, so its fault is shown at the block size.
      return given(Setting::kBlockSize);
    case format::StructurePart::kSortOrder: return given(Setting::kSortOrder);
    case format::StructurePart::kCodePage: return given(Setting::kCodePage);
    case format::StructurePart::kTableName: return given(Setting::kTableName);
    case format::StructurePart::kField:
      if (fault.field && *fault.field < fieldLines_.size()) return fieldLines_[*fault.field];
      return std::nullopt;
    case format::StructurePart::kFieldCount:
      // Index kMaxFields is the first field too many, counting from 0.
      if (fieldLines_.size() > format::kMaxFields) return fieldLines_[format::kMaxFields];
      return std::nullopt;
    default: return std::nullopt;
  }
}

TableStructure Parser::parse(const std::string& text) {
  s_ = TableStructure{};
  // fieldLines_ starts empty, so the fields must too, or their indexes would not match.
  s_.fields.clear();
  std::size_t number = 0, start = 0;
  // A byte order mark from an editor is not part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // With <= a text that ends in a newline gets one more, empty pass, which is skipped below.
  // Without a final newline, end is the text's size and start moves past it, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string content = text.substr(start, end - start);
    // Lines ending in CR LF would otherwise keep the CR as part of their last word.
    if (!content.empty() && content.back() == '\r') content.pop_back();
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number;
    const std::size_t first = content.find_first_not_of(" \t");
    // Comments are dropped before Tokenize, which would otherwise fail on an unpaired quote in
    // one.
    if (first != std::string::npos && content[first] != '#') line(Tokenize(content, number), number);
    start = end + 1;
  }
  // Presence is tested after the last line because the order of the settings is free. The code
  // page test also needs the version to be known.
  if (!lines_.count(Setting::kVersion)) throw Error("нет строки version (например, version 12)");
  if (!lines_.count(Setting::kBlockSize)) throw Error("нет строки block size (например, block size 2048)");
  if (!lines_.count(Setting::kSortOrder)) throw Error("нет строки sort order (например, sort order 0x4C \"DBWINUS0\")");
  if (s_.version >= 5 && !lines_.count(Setting::kCodePage))
    throw Error("нет строки code page (например, code page 1251)");
  if (s_.fields.empty()) throw Error("нет ни одной строки field");
  // Runs last, on the complete structure, since a fault may lie in how its parts fit together.
  if (const auto fault = format::FindStructureFault(s_)) {
    if (const auto at = lineOf(*fault)) Fail(*at, fault->message);
    throw Error(fault->message);
  }
  return s_;
}

}  // namespace

// The sort order's name and the code page are written from version 5, the same bound from which
// parse demands a code page. An empty table name is left out, its line being optional.
std::string StructureText(const TableStructure& s) {
  std::string text = kPreamble;
  text += "version " + std::to_string(s.version) + "\n";
  text += "block size " + std::to_string(std::size_t{s.blockKb} * 1024) + "\n";
  text += "sort order " + Hex(s.sortOrder) + (s.version >= 5 ? " " + Quoted(s.sortOrderID) : "") + "\n";
  if (s.version >= 5) text += "code page " + std::to_string(s.codePage) + "\n";
  if (!s.tableName.empty()) text += "table name " + Quoted(s.tableName) + "\n";
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    // The first keyFields fields get the mark, which puts the key fields in front as Parser::field
    // requires. A field gives, for example, field "Code" A10 key.
    text += "field " + Quoted(s.fields[i].name) + " " + TypeText(s.fields[i]) + (i < s.keyFields ? " key" : "") + "\n";
  }
  return text;
}

// A new Parser for each text: parse resets s_, but not the line numbers or keysEnded_.
TableStructure ParseStructureText(const std::string& text) { return Parser().parse(text); }

}  // namespace goodsfix::structure
