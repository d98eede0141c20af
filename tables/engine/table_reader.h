// Reads the records of a Paradox table, damaged ones included.
//
// Opening reads and validates the header (EngineError $2301 "Corrupt
// table/index header." with the file and the fault as context when it does
// not hold together). Records are then pulled one at a time, in table order:
//
//   1. The chain: from firstBlock when that block starts a chain (no back
//      link, records in it); else from the block that starts the longest
//      chain of the file (found by a pass over the block headers, made only
//      then); else from block 1. Then following next links. The chain ends
//      at a 0 link, a link beyond the file's real length, a block already
//      visited (a loop), or a block whose prev link does not name the block
//      before it.
//   2. The rest: every block of the file the chain did not reach that holds
//      records, in the order its links give, both ways (block_order.h): the
//      pieces of a broken chain joined where their links meet, swapped
//      blocks put back in their places, a block whose links copy another
//      block's rejected. Runs that no link joins follow by key (keyed
//      tables whose keys order bytewise) or by place. This pass reads every
//      remaining block header once, and only when the chain leaves blocks
//      unread.
//
// Of each block only records 0..count-1 are taken, count from addDataSize,
// and of those only the ones record_screen.h passes. Where the block's
// links show its count damaged (its header is all zero bytes, the header
// of a one-record table's only block, while a block with records links to
// it; or it claims no records while the chain reaches it from a block
// before it: the engine frees a block that loses its last record; or it
// is block 1, which claims none while it links on to another block: the
// engine refills an emptied block 1 from the block after it), the
// slots past the count that look like records (record_screen.h) are taken
// too, each kept with doubt: a live record, or a stale copy of a deleted
// one. Past a count nothing shows damaged, the bytes are free space. A block is rejected
// whole when addDataSize is not a count the block can hold, or when its
// header and first record are all zero bytes (a zeroed block: a one-block
// table holding one empty record looks the same and is lost with it).
// Everything left out is counted, with its reason, in the salvage report
// (salvage_report.h); so are records kept with doubt. A block left out that
// no link of a block with records names, while the chain runs whole from a
// block without a back link to a 0 link, is no part of the table (junk after
// it, a damaged free block): listed, not counted as lost. A link naming a
// block past the file's end counts the blocks cut off with it. The header's counters
// (numRecords, the block counts, first and last block, the free-list head)
// are never trusted: the file's length bounds every block number. Memory:
// one run of blocks (blocks are read 256 KB at a time), a few bytes per
// block of the file, and the header; the rest pass adds a key per block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/engine/blob_reader.h"
#include "tables/engine/byte_source.h"
#include "tables/engine/block_order.h"
#include "tables/engine/record_screen.h"
#include "tables/engine/salvage_report.h"
#include "tables/format/data_block.h"
#include "tables/format/header.h"
#include "tables/format/value_check.h"

namespace goodsfix::engine {

// A reader opening its table, for the fault seam (platform/faults.h): a
// failure there is the engine's failure to open the table.
inline constexpr std::string_view kReadTableStep = "read table";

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

// What the walk over the file met: its geometry, the chain and the blocks
// outside it. What was rejected, kept with doubt or handed out is not here
// but in the salvage report (salvage()).
struct ScanStats {
  std::uint64_t fileLength = 0;
  std::uint64_t bytesRead = 0;         // header and blocks read so far, each block once
  std::uint32_t physicalBlocks = 0;    // blocks the file's length holds (a partial last one included)
  bool partialLastBlock = false;
  bool trailingBytes = false;          // bytes after the last block that cannot be read as one
                                       // (noted once the chain has been walked)
  std::uint32_t blocksBeyondLimit = 0;  // whole blocks past block 65535, never addressable

  std::uint32_t chainBlocks = 0;       // blocks reached by the chain walk
  std::uint32_t firstChainBlock = 0;   // where the chain started (0: no blocks)
  bool chainHeadSearched = false;      // the header's firstBlock did not start a chain
  std::uint32_t lastChainBlock = 0;    // the chain's last block
  std::string chainEnd;                // why the chain ended
  std::uint32_t orphanBlocksRead = 0;  // blocks outside the chain that held records
  std::uint32_t emptyBlocks = 0;       // outside the chain, holding no records (free blocks)
  std::uint64_t orphanRecords = 0;     // of the records handed out, those from outside the chain
  bool complete = false;               // every block has been visited
};

// The blocks of the file the reader rejected whole (those that are no part
// of the table included) or found cut by the file's end, as the salvage
// report of a pass and its walk tell them: how many, and whether an entry
// of the report is one of them.
std::uint64_t RejectedBlockCount(const ScanStats& stats, const SalvageReport& report);
bool IsRejectedBlock(const SalvageEntry& entry, const ScanStats& stats);

class TableReader {
 public:
  // Opens the table read-only, shared, and validates its header; its .MB is
  // the one beside it. Throws EngineError.
  explicit TableReader(const std::string& path);
  // Reads the table from table, its blob values from blobFile (none when
  // null); both stay the caller's and must outlive the reader. Messages
  // name table.name().
  TableReader(ByteSource& table, ByteSource* blobFile);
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
  // What the walk has met so far; complete once next() has returned false.
  const ScanStats& stats() const { return stats_; }
  // What was left out or kept with doubt, and why: of the last pass that
  // read the whole table (a later rewind() keeps it), else of this pass so
  // far.
  const SalvageReport& salvage() const { return complete_ ? *complete_ : report_; }

  // The value of blob field fieldIndex of a record read by this reader.
  // Never throws for a bad pointer or a missing .MB: the value is
  // unreadable then.
  BlobValue readBlob(format::Bytes record, std::size_t fieldIndex);

 private:
  enum class Phase { kChain, kRest, kDone };

  void open();
  void readHeader();
  bool loadBlock(std::uint32_t number);
  BlockFacts readFacts(std::uint32_t number);
  bool startsChain(std::uint32_t number);
  std::uint32_t chainLength(std::uint32_t head, const std::vector<BlockFacts>& facts, std::vector<bool>& seen) const;
  std::uint32_t chooseChainHead();
  bool enterNextChainBlock();
  void planRest();
  bool enterNextRestBlock();
  bool takeBlock(std::uint32_t number, bool inChain);
  bool linksInFile(const format::BlockHeader& head) const;
  bool takePastImpossibleCount(std::uint32_t number, bool inChain);
  bool takePastZeroedHeader(std::uint32_t number, bool inChain);
  void noteSlotsAfterTaken(std::uint32_t number, bool inChain, std::size_t takenEnd);
  bool countShownDamaged(std::uint32_t number, bool inChain, const format::BlockHeader& head, std::size_t count);
  bool namedByLiveBlock(std::uint32_t number);
  BlockRecords blockRecords(std::uint32_t number) const;
  void screenBlock(std::uint32_t number);
  void noteNullFields();
  format::Bytes bytesAfterBlock();
  bool takeRecord(RecordView* record);
  void reject(std::uint32_t number, bool inChain, SalvageReason why, std::string reason, bool named = false);
  void noteRecord(SalvageReason why, std::size_t slot, std::string detail);
  struct Links;
  Links linksOfBlocksWithRecords(const std::vector<BlockFacts>* facts) const;
  void rejectRest(const std::vector<BlockFacts>& facts, const Links& links);
  struct CutEvidence {
    std::uint32_t lastLost = 0;  // the highest block shown lost past the file's end; 0: none
    std::uint32_t from = 0;      // the block whose link names it
    std::vector<RestOrder::LinkPastEnd> unproven;  // links past the end nothing else agrees with
  };
  CutEvidence judgeLinksPastEnd(std::vector<RestOrder::LinkPastEnd> links) const;
  void noteTrailingBytes(const CutEvidence& cut);
  void noteBlocksCutOff(const CutEvidence& cut);
  void noteDamagedLinks(const CutEvidence& cut);
  void endChain(std::string reason);
  void finish();
  void reportProgress(bool finished);
  std::uint64_t blockOffset(std::uint32_t number) const;

  std::string path_;
  std::unique_ptr<ByteSource> file_;  // the table's file, when opened by path
  ByteSource& source_;
  format::TableHeader header_;
  BlobReader blobs_;
  ScanStats stats_;
  SalvageReport report_;
  std::optional<SalvageReport> complete_;  // of the last pass that read everything
  std::unique_ptr<format::ValueCheck> values_;
  std::size_t keySize_ = 0;                // bytes of a key that orders bytewise; 0: none

  static constexpr std::size_t kRunBytes = 256 * 1024;
  std::vector<std::uint8_t> run_;      // blocks read together, from runStart_
  std::size_t runBlocks_ = 1;          // blocks the next run reads
  std::uint64_t runStart_ = 0;
  std::size_t runBytes_ = 0;
  const std::uint8_t* block_ = nullptr;  // the current block's bytes, inside run_
  std::size_t blockBytes_ = 0;         // bytes of it inside the file
  std::vector<std::uint8_t> after_;    // the bytes after it, when the run ends with it
  std::vector<bool> visited_;          // by block number
  std::vector<format::BlockHeader> heads_;  // of the blocks the chain walk entered
  Phase phase_ = Phase::kChain;
  std::uint32_t current_ = 0;          // block being read
  std::uint32_t chainPrev_ = 0;        // last block of the chain so far
  std::uint32_t chainNext_ = 0;        // link to follow
  bool chainWhole_ = false;            // the chain ended at a 0 link of a block not rejected
  bool chainLastSound_ = false;        // the chain's last block so far was not rejected
  bool blockRejected_ = false;         // the block taken last was rejected
  RestOrder rest_;                     // the blocks after the chain
  std::size_t restAt_ = 0;
  std::vector<SlotVerdict> verdicts_;  // of the current block's records
  std::vector<bool> nullSeen_;         // by field: null in a record taken so far
  std::size_t nullUnseen_ = 0;         // fields not yet seen null
  std::size_t slot_ = 0;
  std::size_t count_ = 0;
  std::size_t stated_ = 0;             // of count_, the records the block's count gives
  std::string pastCountWhy_;           // why the current block's count is taken for damaged
  bool countImpossible_ = false;       // the current block's count is none a block can hold
  bool firstZeroed_ = false;           // the current block's header and first record are zero bytes
  std::vector<bool> namedByLive_;      // by block number: a link of a block with records names it
  bool namedByLiveKnown_ = false;      // namedByLive_ read (only where a damaged count asks)
  std::uint64_t nextReport_ = 0;       // bytesRead at which progress is reported next
};

}  // namespace goodsfix::engine
