// Decoding of the .DB header's fixed part; the layout is in header.h.
#include "tables/format/header.h"

namespace goodsfix::format {

namespace {

// Does no size check of its own; the caller has made sure the extension's bytes are there. The
// flag set here later decides where the field list is looked for.
void DecodeExtension(Bytes b, TableHeader& h) {
  h.hasExtension = true;
  h.fileVerID3 = DecodeLe16(b, at::kFileVerID3);
  h.fileVerID4 = DecodeLe16(b, at::kFileVerID4);
  h.encryption2 = DecodeLe32(b, at::kEncryption2);
  h.fileUpdateTime = DecodeLe32(b, at::kFileUpdateTime);
  h.hiFieldID = DecodeLe16(b, at::kHiFieldID);
  h.fieldNumbersOffset = DecodeLe16(b, at::kFieldNumbersOffset);
  h.dosCodePage = DecodeLe16(b, at::kDosCodePage);
  h.sortOrderIDOffset = DecodeLe16(b, at::kSortOrderIDOffset);
  h.changeCount4 = DecodeLe16(b, at::kChangeCount4);
}

}  // namespace

// The bounds rise, so each test sees just what the earlier ones let through: 7 gives 4.x, 11 gives
// 5.x and 12 gives 7.x.
std::string TableHeader::versionName() const {
  if (fileVersionID == 3) return "3.0";
  if (fileVersionID == 4) return "3.5";
  if (fileVersionID <= 9) return "4.x";
  if (fileVersionID <= 11) return "5.x";
  return "7.x";
}

// Checks the length and nothing else. The values come back as stored, however odd, and index files
// can be decoded here as well as tables.
TableHeader DecodeFixedHeader(Bytes b) {
  // This one test covers the unchecked b[...] reads below, which all lie in the fixed part.
  if (b.size() < kFixedHeaderSize)
    throw FormatError("file of " + std::to_string(b.size()) + " bytes is shorter than a header");
  TableHeader h;
  h.recordSize = DecodeLe16(b, at::kRecordSize);
  h.headerSize = DecodeLe16(b, at::kHeaderSize);
  h.fileType = b[at::kFileType];
  h.maxTableSize = b[at::kMaxTableSize];
  h.numRecords = DecodeLe32(b, at::kNumRecords);
  h.nextBlock = DecodeLe16(b, at::kNextBlock);
  h.fileBlocks = DecodeLe16(b, at::kFileBlocks);
  h.firstBlock = DecodeLe16(b, at::kFirstBlock);
  h.lastBlock = DecodeLe16(b, at::kLastBlock);
  h.unknown12 = DecodeLe16(b, at::kUnknown12);
  h.modifiedFlags1 = b[at::kModifiedFlags1];
  h.indexFieldNumber = b[at::kIndexFieldNumber];
  h.indexRoot = DecodeLe16(b, at::kIndexRoot);
  h.numIndexLevels = b[at::kNumIndexLevels];
  // Both counts are read as signed, so a stored 0xFFFF becomes -1 and a range check can tell it
  // from a real count.
  h.numFields = DecodeLeS16(b, at::kNumFields);
  h.primaryKeyFields = DecodeLeS16(b, at::kPrimaryKeyFields);
  h.encryption1 = DecodeLe32(b, at::kEncryption1);
  h.sortOrder = b[at::kSortOrder];
  h.modifiedFlags2 = b[at::kModifiedFlags2];
  h.changeCount1 = b[at::kChangeCount1];
  h.changeCount2 = b[at::kChangeCount2];
  h.writeProtected = b[at::kWriteProtected];
  h.fileVersionID = b[at::kFileVersionID];
  h.maxBlocks = DecodeLe16(b, at::kMaxBlocks);
  h.auxPasswords = b[at::kAuxPasswords];
  h.autoInc = DecodeLe32(b, at::kAutoInc);
  h.firstFreeBlock = DecodeLe16(b, at::kFirstFreeBlock);
  h.indexUpdateRequired = b[at::kIndexUpdateRequired];
  h.realHeaderSize = DecodeLe16(b, at::kRealHeaderSize);
  h.refIntegrity = b[at::kRefIntegrity];
  // Index files of the .PX kind (types 1, 4, 7) have no extension.
  const bool extensionKind = h.fileType != 1 && h.fileType != 4 && h.fileType != 7;
  // A file too short for its extension does not throw here. It leaves hasExtension false, and the
  // caller has to notice that the version promised one.
  if (extensionKind && VersionHasExtension(h.fileVersionID) && b.size() >= kFixedHeaderSize + kExtensionSize)
    DecodeExtension(b, h);
  return h;
}

}  // namespace goodsfix::format
