// The header of a Paradox table file (.DB).
//
// Byte order: little-endian. Fixed part, in every file:
//
//   off  size  field                 off  size  field
//   00   u16   recordSize            29   u8    sortOrder (language driver id)
//   02   u16   headerSize            2A   u8    modifiedFlags2
//   04   u8    fileType (0 keyed,    2D   u8    changeCount1
//              2 unkeyed .DB)        2E   u8    changeCount2 (.VAL stamp)
//   05   u8    maxTableSize (KB)     38   u8    writeProtected
//   06   u32   numRecords            39   u8    fileVersionID (3..12)
//   0A   u16   nextBlock (in use)    3A   u16   maxBlocks
//   0C   u16   fileBlocks            3D   u8    auxPasswords
//   0E   u16   firstBlock            49   u32   autoInc (last value issued)
//   10   u16   lastBlock             4D   u16   firstFreeBlock
//   12   u16   unknown12             4F   u8    indexUpdateRequired
//   14   u8    modifiedFlags1        51   u16   realHeaderSize
//   15   u8    indexFieldNumber      55   u8    refIntegrity
//   1E   u16   indexRoot
//   20   u8    numIndexLevels
//   21   s16   numFields
//   23   s16   primaryKeyFields
//   25   u32   encryption1 (the key in versions 3 and 4)
//
// Extension 0x58..0x77, versions 5 and later:
//   58 u16 fileVerID3, 5A u16 fileVerID4, 5C u32 encryption2 (the key),
//   60 u32 fileUpdateTime, 64 u16 hiFieldID, 66 u16 fieldNumbersOffset,
//   6A u16 dosCodePage, 6E u16 sortOrderIDOffset, 70 u16 changeCount4.
//
// Variable part, from 0x58 (or 0x78 with the extension):
//   fieldInfo[numFields] {u8 type, u8 size}; tableNamePtr u32;
//   fieldNamePtr[numFields] u32; tableName (79 bytes, 261 in version 12);
//   fieldName[numFields] NUL-terminated; then, version 4: 6 bytes;
//   version 5+: fieldNumber[numFields] u16 (at 0x58 + fieldNumbersOffset)
//   and sortOrderID NUL-terminated (at 0x58 + sortOrderIDOffset), ending at
//   realHeaderSize. Zero padding up to headerSize, where block 1 starts.
//
// The counters (numRecords, the block numbers, firstFreeBlock) describe
// whatever file the header was written for; a reader takes them as hints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/field_type.h"

namespace goodsfix::format {

inline constexpr std::size_t kFixedHeaderSize = 0x58;
inline constexpr std::size_t kExtensionSize = 0x20;
inline constexpr std::uint8_t kFileTypeKeyed = 0;
inline constexpr std::uint8_t kFileTypeUnkeyed = 2;
inline constexpr std::uint8_t kMinVersion = 3;
inline constexpr std::uint8_t kMaxVersion = 12;
// Where the bytes the repair takes from the intact table end.
inline constexpr std::size_t kGraftSize = 300;

// Tables of version 5 and later have the extension at 0x58.
inline constexpr bool VersionHasExtension(unsigned fileVersionID) { return fileVersionID >= 5; }

// Where each field of the fixed part and of the extension starts.
namespace at {
inline constexpr std::size_t kRecordSize = 0x00;
inline constexpr std::size_t kHeaderSize = 0x02;
inline constexpr std::size_t kFileType = 0x04;
inline constexpr std::size_t kMaxTableSize = 0x05;
inline constexpr std::size_t kNumRecords = 0x06;
inline constexpr std::size_t kNextBlock = 0x0A;
inline constexpr std::size_t kFileBlocks = 0x0C;
inline constexpr std::size_t kFirstBlock = 0x0E;
inline constexpr std::size_t kLastBlock = 0x10;
inline constexpr std::size_t kUnknown12 = 0x12;
inline constexpr std::size_t kModifiedFlags1 = 0x14;
inline constexpr std::size_t kIndexFieldNumber = 0x15;
inline constexpr std::size_t kIndexRoot = 0x1E;
inline constexpr std::size_t kNumIndexLevels = 0x20;
inline constexpr std::size_t kNumFields = 0x21;
inline constexpr std::size_t kPrimaryKeyFields = 0x23;
inline constexpr std::size_t kEncryption1 = 0x25;
inline constexpr std::size_t kSortOrder = 0x29;
inline constexpr std::size_t kModifiedFlags2 = 0x2A;
inline constexpr std::size_t kChangeCount1 = 0x2D;
inline constexpr std::size_t kChangeCount2 = 0x2E;
inline constexpr std::size_t kWriteProtected = 0x38;
inline constexpr std::size_t kFileVersionID = 0x39;
inline constexpr std::size_t kMaxBlocks = 0x3A;
inline constexpr std::size_t kAuxPasswords = 0x3D;
inline constexpr std::size_t kAutoInc = 0x49;
inline constexpr std::size_t kFirstFreeBlock = 0x4D;
inline constexpr std::size_t kIndexUpdateRequired = 0x4F;
inline constexpr std::size_t kRealHeaderSize = 0x51;
inline constexpr std::size_t kRefIntegrity = 0x55;
inline constexpr std::size_t kFileVerID3 = 0x58;
inline constexpr std::size_t kFileVerID4 = 0x5A;
inline constexpr std::size_t kEncryption2 = 0x5C;
inline constexpr std::size_t kFileUpdateTime = 0x60;
inline constexpr std::size_t kHiFieldID = 0x64;
inline constexpr std::size_t kFieldNumbersOffset = 0x66;
inline constexpr std::size_t kDosCodePage = 0x6A;
inline constexpr std::size_t kSortOrderIDOffset = 0x6E;
inline constexpr std::size_t kChangeCount4 = 0x70;
}  // namespace at


struct Field {
  std::string name;         // bytes in the table's code page
  FieldType type = FieldType::kAlpha;
  std::uint8_t size = 0;    // the size byte of the header
  std::size_t width = 0;    // bytes in a record
  std::size_t offset = 0;   // of the field in a record
  std::uint16_t number = 0; // stable field id (versions 5+), else position + 1
};

struct TableHeader {
  // Fixed part.
  std::uint16_t recordSize = 0;
  std::uint16_t headerSize = 0;
  std::uint8_t fileType = 0;
  std::uint8_t maxTableSize = 0;
  std::uint32_t numRecords = 0;
  std::uint16_t nextBlock = 0;
  std::uint16_t fileBlocks = 0;
  std::uint16_t firstBlock = 0;
  std::uint16_t lastBlock = 0;
  std::uint16_t unknown12 = 0;
  std::uint8_t modifiedFlags1 = 0;
  std::uint8_t indexFieldNumber = 0;
  std::uint16_t indexRoot = 0;
  std::uint8_t numIndexLevels = 0;
  std::int16_t numFields = 0;
  std::int16_t primaryKeyFields = 0;
  std::uint32_t encryption1 = 0;
  std::uint8_t sortOrder = 0;
  std::uint8_t modifiedFlags2 = 0;
  std::uint8_t changeCount1 = 0;
  std::uint8_t changeCount2 = 0;
  std::uint8_t writeProtected = 0;
  std::uint8_t fileVersionID = 0;
  std::uint16_t maxBlocks = 0;
  std::uint8_t auxPasswords = 0;
  std::uint32_t autoInc = 0;
  std::uint16_t firstFreeBlock = 0;
  std::uint8_t indexUpdateRequired = 0;
  std::uint16_t realHeaderSize = 0;
  std::uint8_t refIntegrity = 0;

  // Extension (versions 5 and later); zero without it.
  bool hasExtension = false;
  std::uint16_t fileVerID3 = 0;
  std::uint16_t fileVerID4 = 0;
  std::uint32_t encryption2 = 0;
  std::uint32_t fileUpdateTime = 0;
  std::uint16_t hiFieldID = 0;
  std::uint16_t fieldNumbersOffset = 0;
  std::uint16_t dosCodePage = 0;
  std::uint16_t sortOrderIDOffset = 0;
  std::uint16_t changeCount4 = 0;

  // Variable part.
  std::string tableName;
  std::vector<Field> fields;
  std::string sortOrderID;  // empty before version 5
  std::size_t parsedEnd = 0;  // offset just past the last byte parsed

  // The header's bytes as read: headerSize bytes for a parsed header.
  std::vector<std::uint8_t> raw;

  std::size_t blockSize() const { return static_cast<std::size_t>(maxTableSize) * 1024; }
  bool keyed() const { return fileType == kFileTypeKeyed; }
  // The encryption key: 0x5C with the extension, else 0x25.
  std::uint32_t encryptionKey() const { return hasExtension ? encryption2 : encryption1; }
  bool encrypted() const { return encryptionKey() != 0; }
  // The code page the header names; 0 when it names none (before version 5).
  std::uint16_t codePage() const { return dosCodePage; }
  // "3.0", "3.5", "4.x", "5.x", "7.x".
  std::string versionName() const;
};

// Decodes the fixed part and the extension without judging any value.
// Needs at least kFixedHeaderSize bytes; throws FormatError otherwise.
TableHeader DecodeFixedHeader(Bytes bytes);

// A header is judged in stages, in this order; each stage throws
// FormatError naming what is wrong and where, and each takes the header as
// the stages before it left it. bytes is always the start of the file: at
// least headerSize bytes, or the whole file when it is shorter.
//
// Stage 1, the fixed part. CheckPlausibleTable asks whether the file is a
// table at all (file type 0 or 2, version 3..12, block size code 1..32, a
// record size, a header size holding the fixed part, the extension present
// from version 5); only a plausible table is then looked at for its key,
// so that a file that is no table is never taken for an encrypted one.
// CheckFixedPart judges the rest: the record fits a block, 1..255 fields,
// the key fields, a header size in whole 2048-byte units from version 4.
void CheckPlausibleTable(const TableHeader& header);
void CheckFixedPart(const TableHeader& header);
// Stage 2, the field list: fills header.fields (types, sizes, widths,
// offsets) from the {type, size} pairs and checks that every type and size
// is one a table can have and that the widths make up the record size.
void ParseFieldList(Bytes bytes, TableHeader& header);
// Stage 3, the tail: the header must lie inside the file, and the table
// name, the field names and, from version 5, the field numbers, the sort
// order name and the used header size must lie where the fixed part says.
// Sets the field names and numbers, sortOrderID, parsedEnd and raw.
void ParseHeaderTail(Bytes bytes, TableHeader& header);

enum class HeaderStage : std::uint8_t { kFixedPart, kFieldList, kTail, kSound };

// What the stages say of a header.
struct HeaderVerdict {
  TableHeader header;                        // decoded as far as the stages went
  HeaderStage failed = HeaderStage::kSound;  // the first stage that failed
  std::string problem;                       // its FormatError text
  // A plausible table with an encryption key. The stages after the
  // plausibility check still run: the header itself is never enciphered.
  bool encrypted = false;

  bool sound() const { return failed == HeaderStage::kSound; }
  // The engine reads and writes the table: sound and not encrypted.
  bool readable() const { return sound() && !encrypted; }
};

// Runs every stage on the start of a file. Never throws.
HeaderVerdict JudgeTableHeader(Bytes bytes);

// The header of a table the engine can read: JudgeTableHeader's header when
// it is readable(), else FormatError with the problem ("the table is
// encrypted" for a sound encrypted one).
TableHeader ParseTableHeader(Bytes bytes);

}  // namespace goodsfix::format
