// Reads the records of a Paradox table, damaged ones included.
//
// Opening reads and validates the header (EngineError $2301 "Corrupt
// table/index header." with the file and the fault as context when it does
// not hold together). Records are then pulled one at a time, in table order:
//
//   1. The chain: from firstBlock when that block starts a chain (no back
//      link, records in it); else from the block that starts the longest
//      chain of the file (found by a pass over the block headers, made only
//      then); else from block 1. Then following next links. The chain ends at a 0 link, a link
//      beyond the file's real length, a block already visited (a loop), or
//      a block whose prev link does not name the block before it.
//   2. Orphans: every block of the file the chain did not reach that holds
//      records. They are taken in physical order, except that a block the
//      chain's last link named comes first, then the block that links back
//      to that one (found by one pass over the block headers), and each
//      orphan block is
//      followed by the block its next link names when that block links back
//      to it, so the pieces of a broken chain keep their own order.
//
// Of each block only records 0..count-1 are taken, count from addDataSize;
// a block whose addDataSize is not a valid count is rejected (none of its
// bytes are taken as records). The header's counters (numRecords, the block
// counts, first and last block, the free-list head) are never trusted: the
// file's length bounds every block number. Memory: one block, a bitmap of
// visited blocks and the header, whatever the table size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/engine/blob_reader.h"
#include "tables/format/data_block.h"
#include "tables/format/header.h"

namespace goodsfix::engine {

enum class RecordSource { kChain, kOrphan };

struct RecordOrigin {
  std::uint32_t block = 0;  // 1-based block number
  std::uint32_t slot = 0;   // 0-based record index in the block
  RecordSource source = RecordSource::kChain;
};

// One record as read. bytes stays valid until the next call of next() or
// rewind() on the reader it came from.
struct RecordView {
  format::Bytes bytes;
  RecordOrigin origin;
};

struct RejectedBlock {
  std::uint32_t block = 0;
  bool inChain = false;
  std::string reason;
};

struct ScanStats {
  std::uint64_t fileLength = 0;
  std::uint64_t bytesRead = 0;         // header and blocks read so far, each block once
  std::uint32_t physicalBlocks = 0;    // blocks the file's length holds (a partial last one included)
  bool partialLastBlock = false;
  std::uint32_t blocksBeyondLimit = 0;  // whole blocks past block 65535, never addressable

  std::uint32_t chainBlocks = 0;       // blocks reached by the chain
  std::uint32_t firstChainBlock = 0;   // where the chain started (0: no blocks)
  bool chainHeadSearched = false;      // the header's firstBlock did not start a chain
  std::uint32_t lastChainBlock = 0;    // the chain's last block
  std::string chainEnd;                // why the chain ended
  std::uint32_t orphanBlocksRead = 0;  // blocks outside the chain that held records
  std::uint32_t emptyBlocks = 0;       // outside the chain, holding no records (free blocks)
  std::uint32_t blocksRejected = 0;    // addDataSize not a valid count, or no room for a header
  std::vector<RejectedBlock> rejected; // the first kMaxRejectedListed of them

  std::uint64_t chainRecords = 0;
  std::uint64_t orphanRecords = 0;
  std::uint64_t recordsCutOff = 0;     // records a truncated last block claims but lacks
  bool complete = false;               // every block has been visited

  std::uint64_t recordsRead() const { return chainRecords + orphanRecords; }
  static constexpr std::size_t kMaxRejectedListed = 64;
};

class TableReader {
 public:
  // Opens the table read-only, shared, and validates its header. Throws
  // EngineError.
  explicit TableReader(const std::string& path);
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  const std::string& path() const { return path_; }
  const format::TableHeader& header() const { return header_; }

  // The next record in table order; false at the end. Throws EngineError
  // ($2401 "Read failure.") only when the system fails a read.
  bool next(RecordView* record);
  // Starts again from the first record; the statistics start again too.
  // Progress goes to the listener of read_progress.h.
  void rewind();
  // What the scan has met so far; complete once next() has returned false.
  const ScanStats& stats() const { return stats_; }

  // The value of blob field fieldIndex of a record read by this reader.
  // Never throws for a bad pointer or a missing .MB: the value is
  // unreadable then.
  BlobValue readBlob(format::Bytes record, std::size_t fieldIndex);

 private:
  enum class Phase { kChain, kOrphans, kDone };

  void readHeader();
  bool loadBlock(std::uint32_t number);
  std::optional<format::BlockHeader> readBlockHeader(std::uint32_t number);
  bool startsChain(std::uint32_t number);
  std::uint32_t chainLength(std::uint32_t head, std::vector<bool>& seen);
  std::uint32_t chooseChainHead();
  bool enterNextChainBlock();
  bool enterNextOrphanBlock();
  std::uint32_t nextOrphanCandidate();
  void followFragment(std::uint32_t number);
  std::uint32_t findSuccessor(std::uint32_t number);
  void takeRecordCount(std::uint32_t number, bool inChain);
  void reject(std::uint32_t number, bool inChain, std::string reason);
  void endChain(std::string reason);
  void reportProgress(bool finished);

  std::string path_;
  platform::File file_;
  format::TableHeader header_;
  BlobReader blobs_;
  ScanStats stats_;

  std::vector<std::uint8_t> block_;    // the current block's bytes
  std::size_t blockBytes_ = 0;         // bytes of it inside the file
  std::vector<bool> visited_;          // by block number
  Phase phase_ = Phase::kChain;
  std::uint32_t current_ = 0;          // block being read
  std::uint32_t chainPrev_ = 0;        // last block of the chain so far
  std::uint32_t chainNext_ = 0;        // link to follow
  std::uint32_t orphanCursor_ = 0;     // last block number examined in the orphan pass
  std::uint32_t orphanPending_ = 0;    // block to take before the cursor's next one
  std::uint32_t chainBreak_ = 0;       // the block the chain's last link named, if unread
  std::size_t slot_ = 0;
  std::size_t count_ = 0;
  std::uint64_t nextReport_ = 0;       // bytesRead at which progress is reported next
};

}  // namespace goodsfix::engine
