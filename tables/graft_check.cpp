// The consistency check of a working copy: the header is judged by the
// engine's own stages (tables/format/header.h) and read as the engine reads
// it; only the verdict on the data blocks is made here.
#include "tables/graft_check.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "tables/engine/header_read.h"
#include "tables/error.h"
#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"
#include "tables/format/value_check.h"

namespace goodsfix {

namespace {

using format::Bytes;

bool HasBlobFields(const format::TableHeader& header) {
  return std::any_of(header.fields.begin(), header.fields.end(),
                     [](const format::Field& f) { return format::IsBlobType(f.type); });
}

// A block whose count does not fit the table but whose header is one a
// table writes: a count of bytes inside the block and links to blocks of
// this file. Blocks of a table of another record size look so; bytes
// written over a block (noise, another file's sectors) seldom do.
bool LooksLikeABlock(Bytes block, std::uint64_t blocks, const format::TableHeader& header) {
  const format::BlockHeader head = format::DecodeBlockHeader(block);
  const auto used = static_cast<std::uint16_t>(head.addDataSize);
  return used + format::kBlockHeaderSize < header.blockSize() && head.next <= blocks && head.prev <= blocks;
}

// A block whose count does not fit the table, but whose links name blocks
// of this file and whose first record reads as one of this table: its
// count was damaged (the reader takes the records that look like records).
bool HoldsRecordsPastItsCount(Bytes block, std::uint64_t blocks, const format::TableHeader& header,
                              const format::ValueCheck& values) {
  const format::BlockHeader head = format::DecodeBlockHeader(block);
  if (head.next > blocks || head.prev > blocks) return false;
  if (block.size() < format::kBlockHeaderSize + header.recordSize) return false;
  const Bytes first = block.subspan(format::kBlockHeaderSize, header.recordSize);
  return !format::IsAllZero(first) && !values.badField(first);
}

// A count that damage to a count this block can hold explains: one bit
// away from such a count, or a multiple of the record size past the
// block's capacity. Another record size's counts are multiples of that
// size, seldom either.
bool CountLooksDamaged(std::int16_t addDataSize, const format::TableHeader& header) {
  const auto size = static_cast<std::int64_t>(header.recordSize);
  if (size <= 0) return false;
  if (addDataSize >= 0 && addDataSize % size == 0) return true;
  const std::size_t capacity = format::BlockCapacity(header.blockSize(), header.recordSize);
  const auto stated = static_cast<std::uint16_t>(addDataSize);
  for (std::size_t count = 0; count <= capacity; ++count) {
    const auto fit = static_cast<std::uint16_t>(format::AddDataSizeFor(count, header.recordSize));
    const auto differ = static_cast<std::uint16_t>(fit ^ stated);
    if ((differ & (differ - 1)) == 0) return true;  // one bit (never none: the count did not fit)
  }
  return false;
}

// The most blocks that hold blocks of one smaller size.
std::uint64_t MostHoldingSmaller(const std::vector<std::uint64_t>& bySize) {
  std::uint64_t most = 0;
  for (std::uint64_t n : bySize) most = std::max(most, n);
  return most;
}

// Reads the blocks a run at a time through one buffer: a table of any size
// needs the same memory, and a large table few reads.
void ScanBlocks(engine::ByteSource& file, std::uint64_t length, const format::TableHeader& header,
                GraftReport& report) {
  if (length <= header.headerSize) return;
  const std::uint64_t blockSize = header.blockSize();
  report.blocks = format::BlocksInFile(length, header.headerSize, header.blockSize()).count;
  const std::uint64_t run = std::max<std::uint64_t>(1, (std::uint64_t{1} << 20) / blockSize);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(run * blockSize));
  std::vector<std::uint64_t> holding(header.maxTableSize, 0);  // by smaller size in KB
  const format::ValueCheck values(header);
  for (std::uint64_t first = 1; first <= report.blocks; first += run) {
    const std::uint64_t offset = header.headerSize + (first - 1) * blockSize;
    const std::size_t got = file.readAt(offset, buffer.data(), buffer.size());
    for (std::uint64_t i = 0; i < run && first + i <= report.blocks; ++i) {
      const auto at = static_cast<std::size_t>(i * blockSize);
      if (at + format::kBlockHeaderSize > got) break;
      const Bytes block(buffer.data() + at,
                        std::min<std::size_t>(static_cast<std::size_t>(blockSize), got - at));
      if (!BlockParses(block, header)) {
        const bool likeAnother = LooksLikeABlock(block, report.blocks, header);
        const bool damagedCount = HoldsRecordsPastItsCount(block, report.blocks, header, values);
        report.blocksOfAnotherRecordSize += likeAnother;
        report.blocksWithDamagedCount += damagedCount;
        report.damagedCountsLikeAnotherSize +=
            likeAnother && damagedCount && CountLooksDamaged(format::DecodeBlockHeader(block).addDataSize, header);
        continue;
      }
      ++report.blocksParsed;
      for (std::size_t kb = 1; kb < header.maxTableSize; ++kb)
        if (header.maxTableSize % kb == 0 && HoldsSmallerBlock(block, offset + at, header, kb)) ++holding[kb];
    }
  }
  report.blocksOfASmallerSize = MostHoldingSmaller(holding);
}

}  // namespace

bool BlockParses(Bytes block, const format::TableHeader& header) {
  const format::BlockHeader head = format::DecodeBlockHeader(block);
  const std::size_t capacity = format::BlockCapacity(header.blockSize(), header.recordSize);
  return format::RecordsInBlock(head.addDataSize, header.recordSize, capacity).has_value();
}

// Blocks of a smaller size that divides this one start where these do, and
// their counts fit; the blocks of that size inside give them away: a count
// that fits and a link naming a neighbour in the smaller size's numbering.
bool HoldsSmallerBlock(Bytes block, std::uint64_t offset, const format::TableHeader& header,
                       std::size_t smallKb) {
  const std::size_t small = smallKb * 1024;
  if (block.size() < small + format::kBlockHeaderSize) return false;
  const format::BlockHeader head = format::DecodeBlockHeader(block.subspan(small));
  const std::size_t capacity = format::BlockCapacity(small, header.recordSize);
  if (!format::RecordsInBlock(head.addDataSize, header.recordSize, capacity)) return false;
  const std::uint64_t number = (offset + small - header.headerSize) / small + 1;
  return head.prev == number - 1 || head.next == number + 1;
}

bool BlocksMismatch(std::uint64_t blocks, std::uint64_t parsed, std::uint64_t holdingSmaller) {
  return parsed * 2 < blocks || holdingSmaller * 2 > blocks;
}

GraftReport CheckGraft(const std::string& path, const GraftMessages& messages) {
  engine::FileSource file(platform::File::Open(path, platform::OpenMode::kRead));
  return CheckGraft(file, messages);
}

GraftReport CheckGraft(engine::ByteSource& file, const GraftMessages& messages) {
  const std::uint64_t length = file.size();
  const format::HeaderVerdict verdict = engine::ReadTableHeader(file, length);
  if (verdict.failed == format::HeaderStage::kFixedPart ||
      verdict.failed == format::HeaderStage::kFieldList) {
    throw Error(kNotATableHeader);
  }
  GraftReport report;
  report.hasBlobFields = HasBlobFields(verdict.header);
  ScanBlocks(file, length, verdict.header, report);
  // Enciphered blocks cannot be judged by their headers. Blocks that do
  // not parse are evidence of another structure only where they look like
  // a table's blocks; where they look like noise they are damage, and the
  // repair takes what the rest holds.
  if (!verdict.encrypted) {
    const std::uint64_t unparsed = report.blocks - report.blocksParsed;
    const bool oneDamagedCount = report.blocksOfAnotherRecordSize == 1 &&
                                 report.damagedCountsLikeAnotherSize == 1 && verdict.sound();
    if (report.blocksOfASmallerSize * 2 > report.blocks ||
        (report.blocksParsed * 2 < report.blocks && report.blocksOfAnotherRecordSize * 2 > unparsed &&
         !oneDamagedCount)) {
      throw Error(messages.mismatch);
    }
    if (report.blocks > 0 && report.blocksParsed == 0 && report.blocksWithDamagedCount == 0)
      throw Error(messages.noBlockReadable);
  }
  report.tailFits = verdict.sound();
  report.tailProblem = verdict.problem;
  return report;
}

}  // namespace goodsfix
