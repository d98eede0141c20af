/*
 * Breaks text into lines, measuring with a width function the caller supplies. Both public
 * functions split at line feeds and use WrapParagraph, which fills lines word by word; a word too
 * wide by itself goes to BreakWord, which takes off pieces whose length FittingCut chooses.
 * WrapMessage returns the lines, while WrapMessageText rebuilds the text and adds its break only
 * inside lines that were too wide.
 */
#include "app/rules/message_wrap.h"

#include <cstddef>

namespace goodsfix::app {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Not the middle of a UTF-8 sequence: a cut may go before byte i.
bool CutAllowed(const std::string& s, std::size_t i) {
  return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// The longest start of word that fits: ending after a separator if one
// does, else anywhere, but always at least one character.
std::size_t FittingCut(const std::string& word, int maxWidth, const TextWidthFn& width) {
  std::size_t anywhere = 0;
  std::size_t separator = 0;
  for (std::size_t i = 1; i <= word.size(); ++i) {
    if (!CutAllowed(word, i)) continue;
    // Stopping at the first start that is too wide assumes that more text is never narrower. With
    // a width of 1 a byte and a limit of 7, C:\ab\cdef stops after 7 bytes and is cut after 6,
    // behind the last separator.
    if (width(word.substr(0, i)) > maxWidth) break;
    anywhere = i;
    if (IsSeparator(word[i - 1])) separator = i;
  }
  if (separator > 0) return separator;
  if (anywhere > 0) return anywhere;
  // Not even one character fits: a whole one is taken anyway, or BreakWord would erase nothing and
  // loop for ever.
  std::size_t first = 1;
  while (!CutAllowed(word, first)) ++first;
  return first;
}

// Puts the start of a word wider than a line on lines of their own; returns
// the rest, which fits.
std::string BreakWord(std::string word, int maxWidth, const TextWidthFn& width,
                      std::vector<std::string>& lines) {
  while (width(word) > maxWidth) {
    const std::size_t cut = FittingCut(word, maxWidth, width);
    lines.push_back(word.substr(0, cut));
    word.erase(0, cut);
  }
  return word;
}

void WrapParagraph(const std::string& paragraph, int maxWidth, const TextWidthFn& width,
                   std::vector<std::string>& lines) {
  std::string line;
  // Tells the first word from an empty line. Neighbouring blanks yield empty words, so leading
  // blanks and runs of them survive within a line; the blank at a break is dropped.
  bool started = false;
  for (std::size_t pos = 0;;) {
    std::size_t end = paragraph.find(' ', pos);
    if (end == std::string::npos) end = paragraph.size();
    const std::string word = paragraph.substr(pos, end - pos);
    if (!started) {
      line = BreakWord(word, maxWidth, width, lines);
      started = true;
    } else if (const std::string joined = line + " " + word; width(joined) <= maxWidth) {
      line = joined;
    } else {
      lines.push_back(line);
      line = BreakWord(word, maxWidth, width, lines);
    }
    if (end == paragraph.size()) break;
    pos = end + 1;
  }
  lines.push_back(line);
}

}  // namespace

std::vector<std::string> WrapMessage(const std::string& text, int maxWidth,
                                     const TextWidthFn& width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? end : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    WrapParagraph(paragraph, maxWidth, width, lines);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

std::string WrapMessageText(const std::string& text, int maxWidth, const TextWidthFn& width,
                            const std::string& lineBreak) {
  std::string wrapped;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.pop_back();
    if (width(line) <= maxWidth) {
      wrapped += line;
    } else {
      std::vector<std::string> lines;
      WrapParagraph(line, maxWidth, width, lines);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Stands in for the blank dropped between two words; within a broken word it is purely an
        // addition.
        if (i > 0) wrapped += lineBreak;
        wrapped += lines[i];
      }
    }
    if (carriageReturn) wrapped += '\r';
    if (end == std::string::npos) return wrapped;
    wrapped += '\n';
    start = end + 1;
  }
}

}  // namespace goodsfix::app
