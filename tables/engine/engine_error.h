// Errors of the table engine.
//
// DatabaseError is any failure of a statement as the caller sees it: its
// what() is the message the user reads. EngineError adds the engine's
// numeric code and its error stack, and composes its message the way the
// original engine's callers saw it:
//   - the text of the main code first;
//   - then, for every further stack entry, the text of that entry's code
//     (when the entry carries no native code) and the entry's own context,
//     trimmed of blanks and control characters;
//   - a text already present (compared without regard to letter case) and
//     empty texts are skipped;
//   - lines are joined with CR LF, none after the last;
//   - with no text at all: "BDE error $XXXX".
// Context entries read "Label: value", for example "File: C:\DB\Goods.db".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace goodsfix::engine {

// Codes of the original engine: category in the high byte, subcode in the low.
namespace code {
inline constexpr std::uint16_t kTempFileError = 0x210B;
inline constexpr std::uint16_t kEndOfTable = 0x2202;
inline constexpr std::uint16_t kFamilyMemberNotFound = 0x2209;
inline constexpr std::uint16_t kBlobFileMissing = 0x220A;
inline constexpr std::uint16_t kHeaderCorrupt = 0x2301;
inline constexpr std::uint16_t kFileCorrupt = 0x2302;
inline constexpr std::uint16_t kMemoCorrupt = 0x2303;
inline constexpr std::uint16_t kIndexCorrupt = 0x2305;
inline constexpr std::uint16_t kReadError = 0x2401;
inline constexpr std::uint16_t kWriteError = 0x2402;
inline constexpr std::uint16_t kDirNoAccess = 0x2403;
inline constexpr std::uint16_t kFileNoAccess = 0x2405;
inline constexpr std::uint16_t kNoMemory = 0x2501;
inline constexpr std::uint16_t kNoDiskSpace = 0x2503;
inline constexpr std::uint16_t kRecordTooBig = 0x2505;
inline constexpr std::uint16_t kTableFull = 0x2507;
inline constexpr std::uint16_t kKeyViolation = 0x2601;
inline constexpr std::uint16_t kInvalidFileName = 0x2703;
inline constexpr std::uint16_t kNoSuchFile = 0x2704;
inline constexpr std::uint16_t kUnknownTableType = 0x2707;
inline constexpr std::uint16_t kUnknownFile = 0x2708;
inline constexpr std::uint16_t kNoSuchTable = 0x2728;
inline constexpr std::uint16_t kInvalidTableName = 0x2737;
inline constexpr std::uint16_t kIncompatibleRecordStructures = 0x273D;
inline constexpr std::uint16_t kFileLocked = 0x2805;
inline constexpr std::uint16_t kNeedExclusiveAccess = 0x280D;
inline constexpr std::uint16_t kNotSufficientTableRights = 0x2902;
inline constexpr std::uint16_t kReadOnlyDirectory = 0x2904;
inline constexpr std::uint16_t kTableReadOnly = 0x2A0B;
inline constexpr std::uint16_t kInvalidKeyword = 0x2A12;
inline constexpr std::uint16_t kOsNoEntry = 0x2B02;
inline constexpr std::uint16_t kOsNoPath = 0x2B03;
inline constexpr std::uint16_t kOsAccessDenied = 0x2B05;
inline constexpr std::uint16_t kOsShareViolation = 0x2B32;
inline constexpr std::uint16_t kUnexpectedEndOfCommand = 0x2E9F;
inline constexpr std::uint16_t kNoSuchTableOrAlias = 0x2EAA;
inline constexpr std::uint16_t kSqlParse = 0x2EAD;
inline constexpr std::uint16_t kIndexOutOfDate = 0x2F02;
inline constexpr std::uint16_t kNotSupported = 0x3001;
inline constexpr std::uint16_t kBlobModified = 0x3302;
inline constexpr std::uint16_t kGeneralSql = 0x3303;
}  // namespace code

// The engine's text for a code; empty when it has none.
std::string ErrorText(std::uint16_t code);

// Context labels of the error stack.
std::string TableContext(const std::string& path);      // "Table: <path>"
std::string FileContext(const std::string& path);       // "File: <path>"
std::string TokenContext(const std::string& token);     // "Token: <token>"
std::string LineNumberContext(int line);                // "Line Number: <n>"

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The open of a statement that yields no result set.
class NoResultSetError : public DatabaseError {
 public:
  NoResultSetError() : DatabaseError("Error creating cursor handle") {}
};

class EngineError : public DatabaseError {
 public:
  struct Entry {
    std::uint16_t code = 0;
    std::int32_t nativeCode = 0;
    std::string context;
  };

  // A main code with context lines, each becoming one stack entry with the
  // same code and no native code.
  explicit EngineError(std::uint16_t mainCode, std::vector<std::string> contexts = {});
  // A main code and a full error stack.
  EngineError(std::uint16_t mainCode, std::vector<Entry> entries);

  std::uint16_t code() const { return code_; }
  const std::vector<Entry>& entries() const { return entries_; }
  // The lines of the message, in order.
  std::vector<std::string> lines() const;

  static std::string Compose(std::uint16_t mainCode, const std::vector<Entry>& entries);

 private:
  std::uint16_t code_;
  std::vector<Entry> entries_;
};

// The engine could not be started; nothing of it survives, so the next
// statement tries again.
class EngineStartError : public DatabaseError {
 public:
  explicit EngineStartError(std::uint16_t status);
};

}  // namespace goodsfix::engine
