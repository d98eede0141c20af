/*
 * Finds or replaces one value in the text of an INI file, without touching the file itself. Lookup
 * and edit share the same path: split the text into lines, pick the section's range of lines, then
 * the key line within that range. These steps hand on offsets and indexes into the caller's text,
 * not copies, so they hold only for the text they were made from. An edit joins the new piece to
 * unchanged slices of the old text, which is how the other bytes survive.
 */
#include "platform/profile_text.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace goodsfix::platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
// The length of 3 keeps the NUL in the set, since a view made from the bare literal would stop
// before it. SplitLines does not break at a NUL, but a new entry holding one is refused.
constexpr std::string_view kLineEnders = std::string_view("\r\n\0", 3);

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // A non-blank character exists here, so find_last_not_of cannot return npos. For "  ab " first
  // is 2 and the last is 3, giving 2 characters.
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Bytes outside A to Z pass unchanged whatever the locale, so accented letters must match byte for
// byte.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// One line of the text: [begin, end) is its content without the line break,
// next is where the following line starts.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};

// Lines end at "\r\n", "\n" or a lone "\r".
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    // Without a further line break the search gives npos, which min turns into the end of the
    // text. "a\r\nb" yields {0, 1, 3} and {3, 4, 4}.
    line.end = std::min(text.find_first_of("\r\n", pos), text.size());
    line.next = line.end;
    if (line.next < text.size()) {
      const bool crlf = text[line.next] == '\r' && line.next + 1 < text.size() &&
                        text[line.next + 1] == '\n';
      line.next += crlf ? 2 : 1;
    }
    lines.push_back(line);
    pos = line.next;
  }
  return lines;
}

std::string_view Content(std::string_view text, const Line& line) {
  return text.substr(line.begin, line.end - line.begin);
}

// The section name of a header line; nullopt for any other line.
std::optional<std::string_view> HeaderName(std::string_view content) {
  const std::string_view t = Trim(content);
  if (t.empty() || t.front() != '[') return std::nullopt;
  // A line with '[' but no ']' is no header and is searched as a key line. Text after the last ']'
  // is ignored: "[a] x" names "a".
  const std::size_t close = t.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// Lines [first, last) below the header line of the first matching section.
struct Section {
  std::size_t header = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

// The lines above the first header count as the section named "".
std::optional<Section> FindSection(std::string_view text, const std::vector<Line>& lines,
                                   std::string_view name) {
  const std::string_view wanted = Trim(name);
  if (wanted.empty()) {
    // No header line stands behind this section, so its header of 0 is a filler. SetProfileValue
    // uses header as a real line, which its precondition of a non-empty section name ensures.
    Section top{0, 0, 0};
    while (top.last < lines.size() && !HeaderName(Content(text, lines[top.last]))) ++top.last;
    return top;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto header = HeaderName(Content(text, lines[i]));
    if (!header || !SameName(*header, wanted)) continue;
    Section section{i, i + 1, i + 1};
    while (section.last < lines.size() && !HeaderName(Content(text, lines[section.last]))) {
      ++section.last;
    }
    return section;
  }
  return std::nullopt;
}

// The line index of the first matching key in section, and the offset of
// its '=' in the text (npos for a key line without one).
struct KeyPlace {
  std::size_t line = 0;
  std::size_t equals = std::string_view::npos;
};

std::optional<KeyPlace> FindKey(std::string_view text, const std::vector<Line>& lines,
                                const Section& section, std::string_view key) {
  const std::string_view wanted = Trim(key);
  for (std::size_t i = section.first; i < section.last; ++i) {
    const std::string_view content = Content(text, lines[i]);
    const std::size_t equals = content.find('=');
    const std::string_view name = Trim(content.substr(0, equals));
    // A line such as "=x" has an empty name and is passed over, even when the wanted key is empty
    // too.
    if (name.empty() || !SameName(name, wanted)) continue;
    // The position within the line becomes an offset in the whole text; npos must pass through
    // unshifted to keep its meaning.
    return KeyPlace{i, equals == std::string_view::npos ? equals : lines[i].begin + equals};
  }
  return std::nullopt;
}

std::string_view StripOnePairOfQuotes(std::string_view value) {
  // The size check keeps a lone quote from counting as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineEnder(std::string_view s) { return s.find_first_of(kLineEnders) != std::string_view::npos; }

// The text's line break: the one ending its first line, else defaultNewline.
std::string_view ProfileNewline(std::string_view text, std::string_view defaultNewline) {
  const std::size_t end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) return defaultNewline;
  if (text[end] == '\n') return "\n";
  return (end + 1 < text.size() && text[end + 1] == '\n') ? std::string_view("\r\n")
                                                           : std::string_view("\r");
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const auto found = FindSection(text, lines, section);
  if (!found) return std::nullopt;
  const auto place = FindKey(text, lines, *found, key);
  if (!place || place->equals == std::string_view::npos) return std::nullopt;
  const Line& line = lines[place->line];
  // With '=' at offset 1 and the line ending at 4, as in "k=ab", this takes 2 characters from
  // offset 2. A '=' at the end of the line gives an empty value, which is found, not missing.
  const std::string_view value = text.substr(place->equals + 1, line.end - place->equals - 1);
  // Trimming comes before the quotes are stripped, so blanks inside the quotes are kept.
  return std::string(StripOnePairOfQuotes(Trim(value)));
}

bool IsWritableProfileEntry(std::string_view section, std::string_view key,
                            std::string_view value) {
  // The '[' test needs the trimmed key because HeaderName trims too: " [x" could otherwise be read
  // back as a header.
  const std::string_view trimmedKey = Trim(key);
  return !Trim(section).empty() && section.find(']') == std::string_view::npos &&
         !HasLineEnder(section) && !trimmedKey.empty() && trimmedKey.front() != '[' &&
         key.find('=') == std::string_view::npos && !HasLineEnder(key) && !HasLineEnder(value);
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value, std::string_view defaultNewline) {
  const std::string_view newline = ProfileNewline(text, defaultNewline);
  const std::vector<Line> lines = SplitLines(text);
  const auto found = FindSection(text, lines, section);
  std::string result;
  if (!found) {
    result.assign(text);
    // An unfinished last line must be closed first, or the new header would be glued to it.
    if (!result.empty() && result.back() != '\n' && result.back() != '\r') result += newline;
    result.append("[").append(section).append("]").append(newline);
    result.append(key).append("=").append(value).append(newline);
    return result;
  }
  if (const auto place = FindKey(text, lines, *found, key)) {
    const Line& line = lines[place->line];
    if (place->equals == std::string_view::npos) {
      result.assign(text.substr(0, line.end)).append("=");
    } else {
      result.assign(text.substr(0, place->equals + 1));
    }
    result.append(value);
    // Copying resumes at end, not next, so the line keeps its own line break even where it differs
    // from the rest.
    result.append(text.substr(line.end));
    return result;
  }
  std::size_t after = found->header;
  for (std::size_t i = found->first; i < found->last; ++i) {
    if (!Trim(Content(text, lines[i])).empty()) after = i;
  }
  const Line& line = lines[after];
  result.assign(text.substr(0, line.next));
  if (line.next == line.end) result += newline;  // the last line had no line break
  result.append(key).append("=").append(value).append(newline);
  result.append(text.substr(line.next));
  return result;
}

}  // namespace goodsfix::platform
