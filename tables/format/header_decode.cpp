// Decoding of the .DB header's fixed part; the layout is in header.h.
#include "tables/format/header.h"

namespace goodsfix::format {

namespace {

void DecodeExtension(Bytes b, TableHeader& h) {
  h.hasExtension = true;
  h.fileVerID3 = DecodeLe16(b, 0x58);
  h.fileVerID4 = DecodeLe16(b, 0x5A);
  h.encryption2 = DecodeLe32(b, 0x5C);
  h.fileUpdateTime = DecodeLe32(b, 0x60);
  h.hiFieldID = DecodeLe16(b, 0x64);
  h.fieldNumbersOffset = DecodeLe16(b, 0x66);
  h.dosCodePage = DecodeLe16(b, 0x6A);
  h.sortOrderIDOffset = DecodeLe16(b, 0x6E);
  h.changeCount4 = DecodeLe16(b, 0x70);
}

}  // namespace

std::string TableHeader::versionName() const {
  if (fileVersionID == 3) return "3.0";
  if (fileVersionID == 4) return "3.5";
  if (fileVersionID <= 9) return "4.x";
  if (fileVersionID <= 11) return "5.x";
  return "7.x";
}

TableHeader DecodeFixedHeader(Bytes b) {
  if (b.size() < kFixedHeaderSize)
    throw FormatError("file of " + std::to_string(b.size()) + " bytes is shorter than a header");
  TableHeader h;
  h.recordSize = DecodeLe16(b, 0x00);
  h.headerSize = DecodeLe16(b, 0x02);
  h.fileType = b[0x04];
  h.maxTableSize = b[0x05];
  h.numRecords = DecodeLe32(b, 0x06);
  h.nextBlock = DecodeLe16(b, 0x0A);
  h.fileBlocks = DecodeLe16(b, 0x0C);
  h.firstBlock = DecodeLe16(b, 0x0E);
  h.lastBlock = DecodeLe16(b, 0x10);
  h.unknown12 = DecodeLe16(b, 0x12);
  h.modifiedFlags1 = b[0x14];
  h.indexFieldNumber = b[0x15];
  h.indexRoot = DecodeLe16(b, 0x1E);
  h.numIndexLevels = b[0x20];
  h.numFields = DecodeLeS16(b, 0x21);
  h.primaryKeyFields = DecodeLeS16(b, 0x23);
  h.encryption1 = DecodeLe32(b, 0x25);
  h.sortOrder = b[0x29];
  h.modifiedFlags2 = b[0x2A];
  h.changeCount1 = b[0x2D];
  h.changeCount2 = b[0x2E];
  h.writeProtected = b[0x38];
  h.fileVersionID = b[0x39];
  h.maxBlocks = DecodeLe16(b, 0x3A);
  h.auxPasswords = b[0x3D];
  h.autoInc = DecodeLe32(b, 0x49);
  h.firstFreeBlock = DecodeLe16(b, 0x4D);
  h.indexUpdateRequired = b[0x4F];
  h.realHeaderSize = DecodeLe16(b, 0x51);
  h.refIntegrity = b[0x55];
  // Index files of the .PX kind (types 1, 4, 7) have no extension.
  const bool extensionKind = h.fileType != 1 && h.fileType != 4 && h.fileType != 7;
  if (extensionKind && h.fileVersionID >= 5 && b.size() >= kFixedHeaderSize + kExtensionSize)
    DecodeExtension(b, h);
  return h;
}

}  // namespace goodsfix::format
