/*
 * Turns an engine code and its error stack into the text a user reads. Each EngineError is built
 * through the constructor that takes stack entries, whose message comes from Compose over
 * ComposeLines; lines() runs ComposeLines again on the stored code and entries. ComposeLines looks
 * up texts with ErrorText and lets AddLine drop empty and repeated ones. The message and lines()
 * differ in content only when no line remains: lines() is then empty and the message holds the
 * hexadecimal fallback.
 */
#include "tables/engine/engine_error.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <utility>

namespace goodsfix::engine {

namespace {

// The map is built on the first call and kept. Its keys must be distinct: std::map would silently
// drop the second of two equal codes.
const std::map<std::uint16_t, const char*>& Texts() {
  static const std::map<std::uint16_t, const char*> texts = {
      {code::kTempFileError, "Cannot create or open temporary file."},
      {code::kEndOfTable, "At end of table."},
      {code::kFamilyMemberNotFound, "Could not find family member."},
      {code::kBlobFileMissing, "BLOB file is missing."},
      {code::kHeaderCorrupt, "Corrupt table/index header."},
      {code::kFileCorrupt, "Corrupt file - other than header."},
      {code::kMemoCorrupt, "Corrupt Memo/BLOB file."},
      {code::kIndexCorrupt, "Corrupt index."},
      {code::kReadError, "Read failure."},
      {code::kWriteError, "Write failure."},
      {code::kDirNoAccess, "Cannot access directory."},
      {code::kFileNoAccess, "Cannot access file."},
      {code::kNoMemory, "Insufficient memory for this operation."},
      {code::kNoDiskSpace, "Insufficient disk space."},
      {code::kRecordTooBig, "Record size is too big for table."},
      {code::kTableFull, "Table is full."},
      {code::kKeyViolation, "Key violation."},
      {code::kInvalidFileName, "Invalid file name."},
      {code::kNoSuchFile, "File does not exist."},
      {code::kUnknownTableType, "Unknown table type."},
      {code::kUnknownFile, "Cannot open file."},
      {code::kNoSuchTable, "Table does not exist."},
      {code::kInvalidTableName, "Invalid table name."},
      {code::kIncompatibleRecordStructures, "Incompatible record structures."},
      {code::kFileLocked, "File is locked."},
      {code::kNeedExclusiveAccess, "Table cannot be opened for exclusive use."},
      {code::kNotSufficientTableRights, "Insufficient table rights for operation. Password required."},
      {code::kReadOnlyDirectory, "This directory is read only."},
      {code::kTableReadOnly, "Table is read only."},
      {code::kInvalidKeyword, "Invalid use of keyword."},
      {code::kOsNoEntry, "File or directory does not exist."},
      {code::kOsNoPath, "Path not found."},
      {code::kOsAccessDenied, "Permission denied."},
      {code::kOsShareViolation, "Share violation."},
      {code::kUnexpectedEndOfCommand, "Unexpected end of command."},
      {code::kNoSuchTableOrAlias, "No such table or correlation name."},
      {code::kSqlParse, "General parsing error."},
      {code::kIndexOutOfDate, "Index is out of date."},
      {code::kNotSupported, "Capability not supported."},
      {code::kBlobModified, "BLOB has been modified."},
      {code::kGeneralSql, "General SQL error."},
  };
  return texts;
}

std::string Trim(const std::string& text) {
  // The cast keeps bytes of 128 and above from turning negative where char is signed and being cut
  // as blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // For text of blanks alone the iterators cross: with two spaces begin stands at 2 and end at 0,
  // which gives an empty string.
  return begin < end ? std::string(begin, end) : std::string();
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Compares with each line kept so far, not just the last one, and the first spelling stays.
void AddLine(std::vector<std::string>& lines, const std::string& text) {
  if (text.empty()) return;
  for (const auto& line : lines) {
    if (EqualIgnoringCase(line, text)) return;
  }
  lines.push_back(text);
}

// With main code kKeyViolation and one entry of the same code, no native code and context "Table:
// a", the entry's text repeats the main one and is dropped, leaving "Key violation." and "Table:
// a".
std::vector<std::string> ComposeLines(std::uint16_t mainCode,
                                      const std::vector<EngineError::Entry>& entries) {
  std::vector<std::string> lines;
  AddLine(lines, ErrorText(mainCode));
  for (const auto& entry : entries) {
    if (entry.nativeCode == 0) AddLine(lines, ErrorText(entry.code));
    AddLine(lines, Trim(entry.context));
  }
  return lines;
}

std::string Hex4(std::uint16_t value) {
  char buffer[16];
  // Four digits hold any 16-bit value, so 0x2A becomes 002A and the buffer has room to spare.
  std::snprintf(buffer, sizeof buffer, "%.4X", static_cast<unsigned>(value));
  return buffer;
}

// No contexts give an empty stack, and the message then rests on the main code alone.
std::vector<EngineError::Entry> EntriesFromContexts(std::uint16_t mainCode,
                                                    std::vector<std::string> contexts) {
  std::vector<EngineError::Entry> entries;
  for (auto& context : contexts) entries.push_back({mainCode, 0, std::move(context)});
  return entries;
}

}  // namespace

std::string ErrorText(std::uint16_t value) {
  const auto& texts = Texts();
  auto it = texts.find(value);
  return it == texts.end() ? std::string() : std::string(it->second);
}

std::string TableContext(const std::string& path) { return "Table: " + path; }
std::string FileContext(const std::string& path) { return "File: " + path; }
std::string TokenContext(const std::string& token) { return "Token: " + token; }
std::string LineNumberContext(int line) { return "Line Number: " + std::to_string(line); }

EngineError::EngineError(std::uint16_t mainCode, std::vector<std::string> contexts)
    : EngineError(mainCode, EntriesFromContexts(mainCode, std::move(contexts))) {}

// The base is initialized before the members, so Compose reads entries before entries_ moves them
// away.
EngineError::EngineError(std::uint16_t mainCode, std::vector<Entry> entries)
    : DatabaseError(Compose(mainCode, entries)), code_(mainCode), entries_(std::move(entries)) {}

std::vector<std::string> EngineError::lines() const { return ComposeLines(code_, entries_); }

std::string EngineError::Compose(std::uint16_t mainCode, const std::vector<Entry>& entries) {
  const auto lines = ComposeLines(mainCode, entries);
  // Reached when the code has no text and no entry supplies one; 0x1234 gives "BDE error $1234".
  if (lines.empty()) return "BDE error $" + Hex4(mainCode);
  std::string message;
  for (const auto& line : lines) {
    // AddLine admits no empty line, so an empty message marks the first line and no separator
    // leads.
    if (!message.empty()) message += "\r\n";
    message += line;
  }
  return message;
}

EngineStartError::EngineStartError(std::uint16_t status)
    : DatabaseError("An error occurred while attempting to initialize the Borland Database Engine "
                    "(error $" + Hex4(status) + ")") {}

}  // namespace goodsfix::engine
