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

namespace goodsfix {

namespace {

using format::Bytes;

bool HasBlobFields(const format::TableHeader& header) {
  return std::any_of(header.fields.begin(), header.fields.end(),
                     [](const format::Field& f) { return format::IsBlobType(f.type); });
}

// True when the block header fits the table: links within the file, not to
// itself, and a record count the block can hold.
bool BlockParses(Bytes block, std::uint64_t number, std::uint64_t blocks,
                 const format::TableHeader& header) {
  const format::BlockHeader head = format::DecodeBlockHeader(block);
  if (head.next > blocks || head.prev > blocks || head.next == number || head.prev == number) {
    return false;
  }
  const std::size_t capacity = format::BlockCapacity(header.blockSize(), header.recordSize);
  return format::RecordsInBlock(head.addDataSize, header.recordSize, capacity).has_value();
}

// Reads the blocks a run at a time through one buffer: a table of any size
// needs the same memory, and a large table few reads.
void ScanBlocks(platform::File& file, std::uint64_t length, const format::TableHeader& header,
                GraftReport& report) {
  if (length <= header.headerSize) return;
  const std::uint64_t blockSize = header.blockSize();
  const std::uint64_t body = length - header.headerSize;
  report.blocks = body / blockSize + (body % blockSize >= format::kBlockHeaderSize ? 1 : 0);
  const std::uint64_t run = std::max<std::uint64_t>(1, (std::uint64_t{1} << 20) / blockSize);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(run * blockSize));
  for (std::uint64_t first = 1; first <= report.blocks; first += run) {
    const std::uint64_t offset = header.headerSize + (first - 1) * blockSize;
    const std::size_t got = file.readAt(offset, buffer.data(), buffer.size());
    for (std::uint64_t i = 0; i < run && first + i <= report.blocks; ++i) {
      const auto at = static_cast<std::size_t>(i * blockSize);
      if (at + format::kBlockHeaderSize > got) break;
      const Bytes block(buffer.data() + at, format::kBlockHeaderSize);
      if (BlockParses(block, first + i, report.blocks, header)) ++report.blocksParsed;
    }
  }
}

}  // namespace

GraftReport CheckGraft(const std::string& path) {
  platform::File file = platform::File::Open(path, platform::OpenMode::kRead);
  const std::uint64_t length = file.size();
  const format::HeaderVerdict verdict = engine::ReadTableHeader(file, length);
  if (verdict.failed == format::HeaderStage::kFixedPart ||
      verdict.failed == format::HeaderStage::kFieldList) {
    throw Error(kNotATableHeader);
  }
  GraftReport report;
  report.hasBlobFields = HasBlobFields(verdict.header);
  ScanBlocks(file, length, verdict.header, report);
  // Enciphered blocks cannot be judged by their headers.
  if (!verdict.encrypted && report.blocksParsed * 2 < report.blocks) throw Error(kStructureMismatch);
  report.tailFits = verdict.sound();
  report.tailProblem = verdict.problem;
  return report;
}

}  // namespace goodsfix
