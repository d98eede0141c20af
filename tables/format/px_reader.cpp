/*
 * Reads an index through a callback that reports how many bytes it delivered. ReadPrimaryIndex
 * walks the whole tree for a known key and returns the leaves together with the first problem met.
 * For an unknown table, ReadPrimaryIndexKey rebuilds the key from the header, and its result then
 * guides ReadFirstLeafBlock down the leftmost path. The walk reports a fault and keeps the leaves
 * gathered before it, while the leftmost descent just stops.
 */
#include "tables/format/px_reader.h"

#include <algorithm>
#include <set>

#include "tables/format/data_block.h"
#include "tables/format/field_type.h"
#include "tables/format/header.h"

namespace goodsfix::format {

namespace {

// A word in the data encoding: big-endian with the top bit flipped.
std::uint16_t DataWord(Bytes bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(DecodeBe16(bytes, offset) ^ 0x8000u);
}

// The same word read as a signed number.
std::int16_t SignedDataWord(Bytes bytes, std::size_t offset) {
  // Bytes 80 05 read as 5, but zeroed bytes 00 00 read as -32768, so an unwritten entry shows up
  // as negative.
  return static_cast<std::int16_t>(DataWord(bytes, offset));
}

constexpr int kMaxKeyFields = 16;

// The constructor does the whole walk, and take() moves the results out, so it is meant to be
// called once. read_ is a reference and is used only during construction.
class IndexWalk {
 public:
  IndexWalk(std::uint64_t length, const IndexReadAt& read, int keyFields, std::size_t keySize)
      : length_(length), read_(read), keySize_(keySize) {
    if (readHeader(keyFields)) walk(header_.indexRoot, header_.numIndexLevels);
  }
  PrimaryIndexLeaves take() { return {std::move(leaves_), std::move(problem_)}; }

 private:
  // The first message wins. As a failed walk unwinds, each upper level calls this again with a
  // general text, which must not replace the precise reason from below. The result is always false
  // so that callers can return it directly.
  bool fail(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
    return false;
  }

  bool readHeader(int keyFields) {
    std::vector<std::uint8_t> bytes(kFixedHeaderSize);
    if (read_(0, bytes) != bytes.size()) return fail("it is shorter than an index header");
    header_ = DecodeFixedHeader(bytes);
    const std::size_t entrySize = keySize_ + kIndexEntryTail;
    if (header_.fileType != kFileTypePrimaryIndex)
      return fail("it is not a primary index (file type " + std::to_string(header_.fileType) + ")");
    if (header_.numFields != keyFields || header_.recordSize != entrySize)
      return fail("its key (" + std::to_string(header_.numFields) + " fields, entries of " +
                  std::to_string(header_.recordSize) + " bytes) is not the table's (" +
                  std::to_string(keyFields) + " fields, entries of " + std::to_string(entrySize) +
                  " bytes)");
    if (!IsBlockSizeCode(header_.maxTableSize) || header_.headerSize < kFixedHeaderSize ||
        header_.headerSize > length_)
      return fail("its header is damaged");
    const FileBlocks blocks = BlocksInFile(length_, header_.headerSize, header_.blockSize());
    // Capped before narrowing, as block numbers in entries have 16 bits. walk() takes this as the
    // highest number allowed.
    blocks_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks.count, kMaxBlocks));
    return true;
  }

  // The entries of index block number at level (1: leaves).
  bool walk(std::uint32_t number, int level) {
    // Tested before the block number, because the root of an empty index need not name a block.
    if (level == 0) return true;  // an empty index
    if (number < 1 || number > blocks_)
      return fail("it links to index block " + std::to_string(number) + ", beyond its " +
                  std::to_string(blocks_) + " blocks");
    // Recorded before the children are visited, so a link back to an ancestor or to a block shared
    // by two parents ends the walk instead of repeating it.
    if (!visited_.insert(number).second)
      return fail("index block " + std::to_string(number) + " is reached twice");
    // A partial last block reads as zero bytes past the file's end.
    std::vector<std::uint8_t> block(header_.blockSize(), 0);
    read_(BlockOffset(header_.headerSize, block.size(), number), block);
    const Bytes bytes(block.data(), block.size());
    const std::size_t entrySize = header_.recordSize;
    // The capacity limits the count, which keeps the entry offsets below inside the block.
    const auto count = RecordsInBlock(DecodeBlockHeader(bytes).addDataSize, entrySize,
                                      BlockCapacity(block.size(), entrySize));
    if (!count) return fail("index block " + std::to_string(number) + " has no valid entry count");
    for (std::size_t i = 0; i < *count; ++i) {
      IndexEntry entry = DecodeIndexEntry(bytes.subspan(kBlockHeaderSize + i * entrySize, entrySize), keySize_);
      if (level > 1) {
        // Block 0 is no child. The text here is kept only when the deeper walk has not already
        // given its own reason.
        if (entry.block < 1 || !walk(entry.block, level - 1)) return fail("it is damaged");
      } else {
        // At this level the block number refers to the table's data blocks, so it is not compared
        // with blocks_.
        leaves_.push_back(std::move(entry));
      }
    }
    return true;
  }

  std::uint64_t length_;
  const IndexReadAt& read_;
  std::size_t keySize_;
  TableHeader header_;
  std::uint32_t blocks_ = 0;
  std::set<std::uint32_t> visited_;
  std::vector<IndexEntry> leaves_;
  std::string problem_;
};

}  // namespace

IndexEntry DecodeIndexEntry(Bytes entry, std::size_t keySize) {
  RequireRange(entry, 0, keySize + kIndexEntryTail);
  IndexEntry decoded;
  decoded.key.assign(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(keySize));
  // Read unsigned, so block numbers above 32767 come back as EncodeIndexEntry stored them.
  decoded.block = DataWord(entry, keySize);
  // The count is signed: 7F FF decodes to -1 and is returned as 0.
  const auto records = static_cast<std::int16_t>(DataWord(entry, keySize + 2));
  decoded.records = static_cast<std::uint32_t>(std::max<int>(records, 0));
  return decoded;
}

// problem may be null, in which case the reason is dropped.
std::optional<PrimaryIndexKey> ReadPrimaryIndexKey(const IndexReadAt& read, std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<PrimaryIndexKey> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  std::vector<std::uint8_t> head(kFixedHeaderSize);
  if (read(0, head) != head.size()) return fail("shorter than an index header");
  PrimaryIndexKey index;
  TableHeader& h = index.header;
  h = DecodeFixedHeader(head);
  if (h.fileType != kFileTypePrimaryIndex) return fail("not a primary index");
  // Also bounds the list read below to 32 bytes.
  if (h.numFields < 1 || h.numFields > kMaxKeyFields) return fail("key field count " + std::to_string(h.numFields));
  if (h.fileVersionID < kMinVersion || h.fileVersionID > kMaxVersion)
    return fail("unknown version " + std::to_string(h.fileVersionID));
  if (!IsBlockSizeCode(h.maxTableSize) || h.headerSize < kFixedHeaderSize) return fail("damaged index header");
  const auto count = static_cast<std::size_t>(h.numFields);
  std::vector<std::uint8_t> list(2 * count);
  if (read(kFixedHeaderSize, list) != list.size()) return fail("key list past the header");
  for (std::size_t i = 0; i < count; ++i) {
    const auto type = FieldTypeFromCode(list[2 * i]);
    const std::uint8_t size = list[2 * i + 1];
    // Width 0 covers both an unknown type code and a size the type does not allow. After the check
    // below, type therefore holds a value and may be dereferenced.
    const std::size_t width = type ? FieldWidth(*type, size) : 0;
    if (width == 0) return fail("key field " + std::to_string(i + 1) + " of no known type");
    index.fields.push_back({"", *type, size});
    index.keySize += width;
  }
  // Ties the field list to the entries: fields of 4 and 8 bytes need entries of 4 + 8 + 6 = 18
  // bytes.
  if (h.recordSize != index.keySize + kIndexEntryTail) return fail("entry size differs from the key's");
  return index;
}

std::vector<IndexEntry> ReadFirstLeafBlock(std::uint64_t length, const IndexReadAt& read,
                                           const PrimaryIndexKey& index) {
  const TableHeader& h = index.header;
  const std::size_t blockSize = h.blockSize();
  const std::size_t entrySize = h.recordSize;
  // The words behind the key are read at keySize, so a key that disagrees with the entry size
  // would put them in the wrong place.
  if (index.keySize + kIndexEntryTail != entrySize) return {};
  std::vector<std::uint8_t> block(blockSize);
  std::vector<IndexEntry> leaves;
  std::uint32_t number = h.indexRoot;
  // A level count of 0 or above the limit skips the loop and gives an empty result. Since the
  // level falls by one each turn, a cycle of links cannot keep the loop going.
  for (int level = h.numIndexLevels; level >= 1 && level <= kMaxFirstLeafLevels; --level) {
    const std::uint64_t at = number < 1 ? 0 : BlockOffset(h.headerSize, blockSize, number);
    // Unlike the full walk, which pads a partial last block with zeros, this demands a whole
    // block.
    if (number < 1 || at + blockSize > length || read(at, block) != blockSize) break;
    const Bytes bytes(block.data(), block.size());
    const auto entries =
        RecordsInBlock(DecodeBlockHeader(bytes).addDataSize, entrySize, BlockCapacity(blockSize, entrySize));
    if (!entries || *entries == 0) break;
    if (level > 1) {
      // Takes the block word of the block's first entry, directly behind its key. No other entry
      // matters here, as just the leftmost leaf block is wanted.
      const std::int16_t child = SignedDataWord(bytes, kBlockHeaderSize + index.keySize);
      if (child < 1) break;
      number = static_cast<std::uint32_t>(child);
      continue;
    }
    for (std::size_t i = 0; i < *entries; ++i) {
      const Bytes entry = bytes.subspan(kBlockHeaderSize + i * entrySize, entrySize);
      // Skips a single bad entry and keeps its neighbours; one of all zero bytes reads as block
      // -32768 and is dropped here.
      if (SignedDataWord(entry, index.keySize) < 1 || SignedDataWord(entry, index.keySize + 2) < 0) continue;
      leaves.push_back(DecodeIndexEntry(entry, index.keySize));
    }
  }
  return leaves;
}

PrimaryIndexLeaves ReadPrimaryIndex(std::uint64_t length, const IndexReadAt& read, int keyFields,
                                    std::size_t keySize) {
  return IndexWalk(length, read, keyFields, keySize).take();
}

}  // namespace goodsfix::format
