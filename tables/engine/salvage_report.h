// What reading a damaged table, and copying its records, had to leave out or
// could not vouch for: the salvage report, the one account of it. Plain
// data; the reader fills in its part where it decides (blocks and records
// rejected, records kept with doubt, the records it handed out), the INSERT
// adds what it set aside, what it copied and the blob values it could not
// read. The copy, the repair and the check carry it up unchanged; every
// count of these things anywhere is read from it.
//
// Every count is exact, except blocks-cut-off: at least that many. Entries
// list the blocks and records one by one, in the order they were met, with
// their file offset and reason; a rejected, set-aside or doubtful block or
// record also keeps its raw bytes, so nothing is thrown away or vouched for
// unseen. Entries are kept up
// to kMaxEntries and raw bytes up to kMaxEntryBytes in all; past either
// limit entriesNotListed or bytesNotKept counts what the list leaves out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace goodsfix::engine {

enum class SalvageReason : std::uint8_t {
  // A block none of whose bytes are taken as records.
  kBadRecordCount,  // its last-record offset is not a count the block can hold
  kZeroedBlock,     // its header and its first record are all zero bytes
  kHeaderCopy,      // its links claim the place of another block that holds it
  kTrailingBytes,   // bytes past the last block the file can hold: too few
                    // for a block header, or beyond block 65535
  kBlocksCutOff,    // blocks a link names past the end of the file: it was
                    // cut short (the entry: every block up to the highest
                    // named, a lower bound of what the file lost)
  kDamagedCount,    // its record count cannot be right (not a multiple of the
                    // record size, past its capacity, negative): the records
                    // that look like records are kept with doubt (past-count),
                    // and the slots after them that are not all zero bytes
                    // may have held records (heldAtMost); the block is not
                    // left out whole
  // A block whose records are all kept, though its place cannot be proved.
  kDamagedLinks,  // the chain breaks, or blocks with records lie outside it:
                  // some links disagree, and the order rests on the links
                  // that agree (the entry: the first block the break
                  // concerns, records 0)
  // Bytes that are no part of the table, kept in the report only.
  kNotInTable,  // a block no records can be taken from, or bytes after the
                // last block, that no link names while the chain runs whole
                // from a first to a last block (junk after the table, a
                // damaged free block)
  // A record left out of a block that was read.
  kCutByFileEnd,     // the file ends before the record's end (the entry: every
                     // record its block claims from there on)
  kZeroedSector,     // it overlaps a 512-byte sector of zero bytes
  kImpossibleValue,  // a field holds a value no engine writes
  // A record kept, though its bytes cannot prove it is live.
  kUnplacedBlock,  // its block is placed by no link, neither way
  kKeyOutOfOrder,  // its key is not above the previous record's in the block
  kZeroRun,        // zero bytes that may be damage (a 512-byte sector of them,
                   // or zeros running on from a record left out) cover part
                   // or all of it, and whether those bytes were its own null
                   // values cannot be told
  kPastCount,      // it lies past its block's record count, which the block's
                   // links show damaged (a zeroed header, or no records in a
                   // block that live blocks link to), and looks like a record:
                   // it may be a live record or a stale copy of a deleted one
  // A record the repair's INSERT set aside.
  kDuplicateKey,  // an earlier record of the source has its key
  kStaleCopy,     // a block outside the chain repeating a chain record's key
};
inline constexpr std::size_t kSalvageReasonCount = 17;

enum class SalvageAction : std::uint8_t { kRejected, kKeptDoubtful, kSetAside, kIgnored };

SalvageAction ActionOf(SalvageReason reason);
// True for reasons that concern a whole block.
bool IsBlockReason(SalvageReason reason);
// A short stable name: "bad-record-count", "zeroed-sector", ...
const char* ReasonName(SalvageReason reason);

struct SalvageEntry {
  SalvageReason reason = SalvageReason::kBadRecordCount;
  std::uint64_t offset = 0;  // of the block or record in the table file
  std::uint32_t block = 0;   // 1-based block number
  std::uint32_t slot = 0;    // record index in the block; 0 for a block
  std::uint32_t records = 1; // records concerned (a block: those it claims or holds)
  std::uint32_t blocks = 1;  // blocks concerned, for a block's reason
  std::uint64_t length = 0;  // bytes the entry stands for in the file
  bool inChain = false;      // a block's: met walking the chain
  // A rejected block's (or bytes'): the records it may have held, at least
  // and at most. A block the chain named held one at least (the engine
  // frees a block that loses its last record); a block's bytes hold no more
  // than its capacity.
  std::uint32_t heldAtLeast = 0;
  std::uint32_t heldAtMost = 0;
  std::string detail;        // what exactly, in words
  std::vector<std::uint8_t> bytes;  // raw bytes of a block or record, as read
};

struct SalvageReport {
  // By reason: blocks for a block's reason, records for a record's (an
  // entry may stand for several records, as the records a block claims
  // past the end of the file). Entries may be fewer.
  std::array<std::uint64_t, kSalvageReasonCount> byReason{};
  // Entries added for each reason, listed or not. An entry may stand for
  // several blocks or records; byReason counts those.
  std::array<std::uint64_t, kSalvageReasonCount> noted{};
  std::uint64_t recordsRead = 0;    // records the reader handed out
  std::uint64_t recordsCopied = 0;  // records the INSERT wrote (0 for a plain read)
  std::uint64_t blobsUnreadable = 0;  // blob values the .MB could not give
  std::vector<SalvageEntry> entries;
  std::uint64_t entriesNotListed = 0;
  std::uint64_t bytesNotKept = 0;
  std::uint64_t entryBytes = 0;  // raw bytes kept in entries
  // The sums of heldAtLeast and heldAtMost over the rejected blocks.
  std::uint64_t blockRecordsAtLeast = 0;
  std::uint64_t blockRecordsAtMost = 0;

  static constexpr std::size_t kMaxEntries = 100000;
  static constexpr std::uint64_t kMaxEntryBytes = 64ull << 20;

  std::uint64_t count(SalvageReason reason) const {
    return byReason[static_cast<std::size_t>(reason)];
  }
  std::uint64_t timesNoted(SalvageReason reason) const {
    return noted[static_cast<std::size_t>(reason)];
  }
  // Blocks left out whole (a block whose count is damaged is not).
  std::uint64_t blocksRejected() const;
  std::uint64_t recordsRejected() const;
  // Records kept with doubt, each once.
  std::uint64_t recordsDoubtful() const;
  // Blocks whose place, not whose records, is in doubt.
  std::uint64_t blocksDoubtful() const;
  // Something of the result cannot be vouched for: a record kept with doubt,
  // or the order of blocks.
  bool doubtful() const { return recordsDoubtful() > 0 || blocksDoubtful() > 0; }
  std::uint64_t recordsSetAside() const;
  // Records of the table the result lacks: those rejected one by one and
  // those the rejected blocks held, as far as the evidence bounds them.
  // Records set aside are not among them (a repeated key or a stale copy is
  // not a record of the table), nor blob values.
  struct LostRecords {
    std::uint64_t atLeast = 0;
    std::uint64_t atMost = 0;    // meaningful only when bounded
    bool bounded = true;         // false: blocks lost past the file's end, of unknown size
  };
  LostRecords recordsLost() const;
  // Something is missing from the result: a block or record rejected or
  // set aside, records a block with a damaged count may have held, or a
  // blob value unreadable.
  bool lostSomething() const;

  // Counts the entry and lists it within the limits.
  void add(SalvageEntry entry);
  // Adds other's counts and entries (a second source, or a later stage). A
  // record other sets aside that this report kept with doubt is counted
  // once, as set aside: it is not in the result.
  void merge(const SalvageReport& other);

 private:
  void list(SalvageEntry entry);
  void forgetDoubtAbout(const SalvageReport& setAside);
};

}  // namespace goodsfix::engine
