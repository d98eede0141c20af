/*
 * Damages a sample table case by case, has each damaged copy checked and repaired, and counts how
 * the outcome differs from the records known to be in the sample. SweepSample makes a temporary
 * folder, and a SampleSweep in it first proves its own reading of the sample against pxlib's, then
 * runs the cases of each kind. Each case goes from a Base through the edits to a damaged file, one
 * check and a repair per intact table, and pxlib's reading of the result is sorted into matched,
 * changed, invented and lost records. The cases share the same few file names in the folder, so
 * they must run one after another. PrintFigures adds up the samples by kind.
 */
#include "bench/sweep/salvage_sweep.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "bench/sweep/pxlib_records.h"
#include "bench/sweep/sweep_adapter.h"

namespace goodsfix::sweep {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kGraft = 300;
constexpr std::size_t kBlockHeader = 6;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test brings out errors that show only when the buffer is flushed.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The record's bytes with its blob fields' places in the .MB blanked: what
// two copies of one record share wherever their blobs were written. With
// wholeBlobs the blob fields are blanked whole.
std::string Loose(const TableShape& shape, const std::uint8_t* record, bool wholeBlobs) {
  std::string key(reinterpret_cast<const char*>(record), shape.recordSize);
  const auto blank = [&](std::size_t from, std::size_t to) {
    std::fill(key.begin() + static_cast<std::ptrdiff_t>(from), key.begin() + static_cast<std::ptrdiff_t>(to), '\0');
  };
  for (const BlobField& f : shape.blobs) {
    // Only the last 10 bytes of the field are concerned. A field at offset 20 with width 20 gives
    // 30: bytes 30 to 33 and 38 to 39 are blanked, while 34 to 37 and the field's leading bytes 20
    // to 29 still tell records apart.
    const std::size_t at = f.offset + f.width - 10;
    if (wholeBlobs) {
      blank(f.offset, f.offset + f.width);
    } else {
      blank(at, at + 4);
      blank(at + 8, at + 10);
    }
  }
  return key;
}

// Records of the sequence not in the longest increasing run.
std::uint64_t OutOfOrder(const std::vector<std::size_t>& sequence) {
  // tails[k] is the smallest value that ends an increasing run of k + 1 values, so its length is
  // that of the longest run. For 1 2 5 3 4 the 3 replaces the 5 and the 4 is appended: four tails,
  // one record out of order.
  std::vector<std::size_t> tails;
  for (std::size_t v : sequence) {
    auto it = std::lower_bound(tails.begin(), tails.end(), v);
    if (it == tails.end()) tails.push_back(v);
    else *it = v;
  }
  return sequence.size() - tails.size();
}

// The table a case damages: the sample as it is, or its first records
// packed.
struct Base {
  std::vector<std::uint8_t> bytes;
  std::size_t records = 0;               // the first `records` of the sample's
  std::vector<std::uint64_t> offsets;    // of each record
  std::unordered_map<std::uint64_t, std::size_t> indexAt;  // offset -> record
  // Half-open ranges, from the end of the last record to the end of the block or of the file.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> freeSpace;  // after the last record of each block
  std::vector<std::pair<std::uint64_t, std::uint64_t>> blockHeaders;  // of blocks holding records
};

// An undamaged table offered to the repair. The head is kept here to build the same working copy
// the repair starts from.
struct Variant {
  const char* name;
  std::string intact;
  std::vector<std::uint8_t> head;  // the intact table's first 300 bytes
};

// Holds what is known of one undamaged sample and judges repairs against it. The constructor
// throws when the sample cannot serve as a reference. The options are kept by reference and must
// outlive the object; sample_ is to be set before sweep, because the log lines begin with it.
class SampleSweep {
 public:
  SampleSweep(const std::string& table, const std::string& dir, const SweepOptions& options)
      : options_(options), dir_(dir) {
    orig_ = dir + "/orig.db";
    fs::copy_file(table, orig_, fs::copy_options::overwrite_existing);
    const std::string blob = FindBlobFileOf(table);
    if (!blob.empty()) {
      // The .MB goes beside every table written in this class, under the name that belongs to that
      // table. The result table is not among them, as the repair makes that one.
      for (const char* name : {"orig.db", "empty.db", "damaged.db", "check.db"})
        fs::copy_file(blob, BlobFileOf(dir + "/" + name), fs::copy_options::overwrite_existing);
    }
    read_ = ReadTable(orig_);
    shape_ = read_.shape;
    original_ = ReadBytes(orig_);
    // Must come before anything is built on read_: results are later read by pxlib and compared
    // with these records, so both readers have to agree first.
    VerifyWithPxlib();
    BlobDigests digests(orig_, shape_);
    std::vector<std::string> values;
    for (const PlacedRecord& r : read_.records) {
      values.push_back(digests.of(r.bytes.data()));
      if (values.back().find('?') != std::string::npos) blobsUnknown_ = true;
    }
    if (blobsUnknown_)
      notes_.push_back("the undamaged table cannot give all its blob values (no .MB): blob fields not compared");
    // If the check already objects to the intact table, its word on a damaged copy proves nothing,
    // and the comparisons with it are switched off.
    const CheckRun baseline = RunCheck(orig_);
    if (baseline.verdict != CheckVerdict::kOk) {
      checkUsable_ = false;
      notes_.push_back("check calls the undamaged table damaged (" + baseline.firstReason +
                       "): check not compared");
    }
    // A second loop is needed because loose depends on blobsUnknown_, which is settled only after
    // every record's digest has been seen. One unknown value makes all keys leave out the blob
    // fields.
    for (std::size_t i = 0; i < read_.records.size(); ++i) {
      std::string key = loose(read_.records[i].bytes.data());
      const std::string full = key + (blobsUnknown_ ? std::string() : values[i]);
      // A new key gets the next id and an empty list; a repeated one finds its old id. Records A,
      // B, A get ids 0, 1, 0, and the lists become {0, 2} and {1}.
      const auto [it, added] = keyIds_.emplace(full, byKey_.size());
      if (added) byKey_.emplace_back();
      // One entry is added per record, so this equals i.
      const std::size_t index = looseIndex_.size();
      byKey_[it->second].push_back(index);
      looseIndex_.emplace(std::move(key), index);
    }
    empty_ = dir + "/empty.db";
    fs::copy_file(orig_, empty_, fs::copy_options::overwrite_existing);
    EmptyTable(empty_);
    const std::vector<std::uint8_t> emptied = ReadBytes(empty_);
    // The full table must stay first: run compares the check only with the repair at index 0.
    variants_.push_back({"full", orig_, Head(original_)});
    if (emptied.size() >= kGraft) variants_.push_back({"emptied", empty_, Head(emptied)});
  }

  std::size_t records() const { return read_.records.size(); }
  const std::vector<std::string>& notes() const { return notes_; }

  Figures sweep(DamageKind kind) {
    Figures figures;
    std::vector<DamageCase> cases = MakeCases(kind, shape_, original_, records(), options_.cases);
    if (options_.maxCases > 0 && cases.size() > options_.maxCases) {
      std::vector<DamageCase> some;
      // Picks cases evenly, first and last included: 10 cases with a limit of 4 give 0, 3, 6 and
      // 9. As there are more cases than picks, no index comes twice and no moved-from case is
      // used. A limit of 1 takes the first.
      for (std::size_t i = 0; i < options_.maxCases; ++i)
        some.push_back(std::move(cases[i * (cases.size() - 1) / std::max<std::size_t>(1, options_.maxCases - 1)]));
      cases = std::move(some);
    }
    for (const DamageCase& c : cases) run(c, figures);
    return figures;
  }

 private:
  std::string loose(const std::uint8_t* record) const { return Loose(shape_, record, blobsUnknown_); }

  static std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& file) {
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(kGraft, file.size()))};
  }

  void VerifyWithPxlib() {
    const PxlibRead theirs = PxlibRecords(orig_);
    if (!theirs.opened) throw std::runtime_error("pxlib cannot open the undamaged table");
    if (theirs.records.size() != read_.records.size())
      throw std::runtime_error("pxlib reads " + std::to_string(theirs.records.size()) + " records, our reader " +
                               std::to_string(read_.records.size()));
    // Compares place by place, so a different order of the same records fails too.
    for (std::size_t i = 0; i < theirs.records.size(); ++i)
      if (theirs.records[i] != read_.records[i].bytes)
        throw std::runtime_error("pxlib and our reader disagree on record " + std::to_string(i + 1));
    if (read_.records.empty()) throw std::runtime_error("the table holds no records");
  }

  // Must be called with i rising from 0, since offsets is read by record number.
  void index(Base& base, std::size_t i, std::uint64_t offset) {
    base.offsets.push_back(offset);
    base.indexAt.emplace(offset, i);
  }

  // Free space and block headers of the blocks holding records.
  void describeBlocks(Base& base) {
    std::map<std::uint64_t, std::uint64_t> lastEnd;  // block offset -> end of its last record
    for (std::uint64_t offset : base.offsets) {
      // Rounds down to the start of the block. With a header and blocks of 2048 bytes, offset 4300
      // lies 204 bytes into its block, which starts at 4096.
      const std::uint64_t block = offset - (offset - shape_.headerSize) % shape_.blockSize;
      auto& end = lastEnd[block];
      end = std::max(end, offset + shape_.recordSize);
    }
    // Blocks without records do not appear here, so a change inside one is not taken as free space
    // by Harmless.
    for (const auto& [block, end] : lastEnd) {
      base.blockHeaders.push_back({block, block + kBlockHeader});
      base.freeSpace.push_back({end, std::min<std::uint64_t>(block + shape_.blockSize, base.bytes.size())});
    }
  }

  Base sampleBase() {
    Base base;
    base.bytes = original_;
    base.records = records();
    for (std::size_t i = 0; i < records(); ++i) index(base, i, read_.records[i].offset);
    describeBlocks(base);
    return base;
  }

  Base packedBase(std::size_t n) {
    Base base;
    base.records = n;
    const std::size_t cap = shape_.capacity();
    // Rounds up: 41 records at 20 to a block need 3 blocks.
    const auto blocks = static_cast<std::uint16_t>((n + cap - 1) / cap);
    std::vector<std::uint8_t> header(original_.begin(), original_.begin() + static_cast<std::ptrdiff_t>(shape_.headerSize));
    SetPackedCounters(header, static_cast<std::uint32_t>(n), blocks);
    base.bytes = header;
    // The zero fill also provides the empty space after the last record, so only headers and
    // records are written below.
    base.bytes.resize(shape_.headerSize + std::size_t{blocks} * shape_.blockSize, 0);
    for (std::uint32_t b = 1; b <= blocks; ++b) {
      const std::uint64_t at = shape_.blockOffset(b);
      // The last block takes what is left: with 41 records, block 3 starts at record 40 and holds
      // 1.
      const std::size_t first = (b - 1) * cap, in = std::min(cap, n - first);
      const auto put = [&](std::size_t k, std::uint16_t v) {
        base.bytes[at + k] = static_cast<std::uint8_t>(v & 0xFF);
        base.bytes[at + k + 1] = static_cast<std::uint8_t>(v >> 8);
      };
      // Chains the blocks in file order, with 0 closing both ends: for three blocks next is 2, 3,
      // 0 and prev is 0, 1, 2.
      put(0, static_cast<std::uint16_t>(b < blocks ? b + 1 : 0));
      put(2, static_cast<std::uint16_t>(b - 1));
      // The count word is the offset of the last record from the first: 20 records of 100 bytes
      // give 1900, and a single record gives 0.
      put(4, static_cast<std::uint16_t>((in - 1) * shape_.recordSize));
      for (std::size_t k = 0; k < in; ++k) {
        const std::uint64_t offset = at + kBlockHeader + k * shape_.recordSize;
        std::copy(read_.records[first + k].bytes.begin(), read_.records[first + k].bytes.end(),
                  base.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        index(base, first + k, offset);
      }
    }
    describeBlocks(base);
    return base;
  }

  // True when the table file differs from the base only in the header's
  // counters (before the graft's end) and in the free space after a
  // block's last record: nothing of the table was damaged.
  static bool Harmless(const Base& base, const std::vector<std::uint8_t>& file, std::size_t headerSize) {
    const auto inFreeSpace = [&](std::uint64_t p) {
      for (const auto& [from, to] : base.freeSpace)
        if (p >= from && p < to) return true;
      return false;
    };
    if (file.size() != base.bytes.size()) return false;
    // Bytes before the start are not compared. With a 2048-byte header the comparison starts at
    // 300, so a change in the rest of the header counts as damage; with a header shorter than 300
    // it starts at block 1.
    for (std::uint64_t p = std::min(kGraft, headerSize); p < file.size(); ++p)
      if (file[p] != base.bytes[p] && !inFreeSpace(p)) return false;
    return true;
  }

  void log(const DamageCase& c, const std::string& variant, const std::string& what) {
    if (options_.log == nullptr) return;
    *options_.log << sample_ << " | " << KindName(c.kind) << " | " << c.label << " | " << variant << " | " << what
                  << "\n";
  }

  void run(const DamageCase& c, Figures& figures) {
    std::optional<Base> packed;
    // A packed base is built for its one case; the sample's own base is the same for all other
    // cases and is built once.
    if (c.packedRecords) packed = packedBase(static_cast<std::size_t>(c.packedRecords));
    else if (!sampleBase_) sampleBase_ = sampleBase();
    const Base& base = packed ? *packed : *sampleBase_;
    std::vector<std::uint8_t> damaged = base.bytes;
    // Bytes of an edit beyond the end are ignored, so damage never lengthens the file.
    for (const Edit& e : c.edits)
      for (std::size_t k = 0; k < e.bytes.size() && e.offset + k < damaged.size(); ++k)
        damaged[e.offset + k] = e.bytes[k];
    if (damaged.size() < kGraft) return;
    ++figures.cases;
    // Cases take turns between a zeroed and a noisy start. The number runs on over all kinds of a
    // sample and also seeds the noise, so sweeping other kinds first changes what a case gets.
    const bool noise = (caseNumber_++ % 2) == 1;

    // Check: the damaged table with its own first 300 bytes.
    std::vector<std::uint8_t> file = damaged;
    // Restores the start, which an edit may have hit: with sector 0 zeroed, the check sees only
    // bytes 300 to 511 as zeros.
    std::copy(base.bytes.begin(), base.bytes.begin() + kGraft, file.begin());
    WriteBytes(dir_ + "/check.db", file);
    const CheckRun check = RunCheck(dir_ + "/check.db");
    const bool checkHarmless = Harmless(base, file, shape_.headerSize);
    // A copy is kept because file gets its damaged start next, and the comparison with the repair
    // needs the bytes the check saw.
    const std::vector<std::uint8_t> checked = file;

    // The damaged table the repairs are given: its first 300 bytes too.
    std::mt19937_64 random(caseNumber_);
    for (std::size_t k = 0; k < kGraft; ++k) file[k] = noise ? static_cast<std::uint8_t>(random()) : 0;
    WriteBytes(dir_ + "/damaged.db", file);
    const std::string header = noise ? "header noise" : "header zeroed";

    if (checkUsable_ && checkHarmless && check.verdict != CheckVerdict::kOk) {
      ++figures.falseAlarms;
      log(c, "check", "false alarm: " + check.firstReason);
    }
    for (std::size_t v = 0; v < variants_.size(); ++v) {
      const Variant& variant = variants_[v];
      // The working copy: the intact table's first 300 bytes, or only its
      // header where that ends before them (the repair keeps the damaged
      // file's own block 1 there), then the damaged file.
      std::vector<std::uint8_t> working = file;
      const auto grafted = static_cast<std::ptrdiff_t>(std::min(variant.head.size(), shape_.headerSize));
      std::copy(variant.head.begin(), variant.head.begin() + grafted, working.begin());
      const RepairRun repair = RunRepair(dir_ + "/damaged.db", variant.intact, dir_ + "/result.db");
      ++figures.runs;
      // Counted apart from the total so that the log can name the faults of this one repair.
      Figures one;
      std::string detail = classify(base, working, repair, Harmless(base, working, shape_.headerSize), one);
      // The check reads the table as the repair with the whole intact table
      // does, unless a header shorter than the graft lets the graft change
      // the first block (a packed table under the sample's first bytes).
      const std::size_t from = std::min(kGraft, shape_.headerSize);
      // With a header of 300 bytes or more the range is empty and the comparison goes ahead. With
      // a shorter one the bytes from the header's end to 300 must be the same in both files, or
      // the two judged different tables.
      if (v == 0 && checkUsable_ && std::equal(working.begin() + static_cast<std::ptrdiff_t>(from),
                               working.begin() + static_cast<std::ptrdiff_t>(kGraft),
                               checked.begin() + static_cast<std::ptrdiff_t>(from))) {
        // Check judges the file, the repair what came back. A file whose
        // links or header past the graft are damaged is damaged (the host
        // engine follows those links and reads that header) even where
        // every record came back; the repair tells such damage, mended, in
        // a line of its own without a warning. So check's 'damaged' is
        // matched by a loss, a doubt, or damage the repair tells it mended.
        const bool checkSays = check.verdict != CheckVerdict::kOk;
        const bool repairSays = repair.refused || repair.lossOrDoubt || repair.toldMended;
        if (checkSays != repairSays) {
          ++one.checkDisagrees;
          detail += std::string("; check says ") + (checkSays ? "damaged: " + check.firstReason : "ok");
        }
      }
      if (!one.clean())
        log(c, std::string(variant.name) + ", " + header, one.faults() + " | " + detail);
      figures.add(one);
    }
    if (variants_.size() < 2) ++figures.notApplicable;
  }

  // Classifies one repair's result; returns the repair's account in words.
  std::string classify(const Base& base, const std::vector<std::uint8_t>& working, const RepairRun& repair,
                       bool harmless, Figures& f) {
    const std::size_t rs = shape_.recordSize, n = base.records;
    std::vector<bool> touched(n);
    bool anyUntouched = false;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t at = base.offsets[i];
      // The length test comes first and keeps memcmp inside the working copy; a record cut off by
      // the end counts as touched.
      touched[i] = at + rs > working.size() || std::memcmp(&working[at], &base.bytes[at], rs) != 0;
      anyUntouched = anyUntouched || !touched[i];
    }
    if (repair.refused) {
      // Refusing is right only when no record kept its bytes. There is no result to read in either
      // case.
      if (anyUntouched) ++f.wrongRefusals;
      return "refused: " + repair.error;
    }
    const std::string account = repair.summary + (repair.warns ? ", warns" : ", no warning");
    // Blob values the undamaged table cannot give are no false alarm.
    if (harmless && repair.warns && (!blobsUnknown_ || repair.recordLossOrDoubt)) ++f.falseAlarms;
    const PxlibRead result = PxlibRecords(dir_ + "/result.db");
    if (!result.opened) {
      ++f.oracleFailures;
      return "pxlib cannot read the result; " + account;
    }

    // Records flagged doubtful: the working copy's bytes at their places.
    std::unordered_multimap<std::string, long long> flagged;
    // A doubt names a byte range, which is cut into records here. A whole block at 4096 with 2048
    // bytes starts its records at 4102 after the block header; at 100 bytes each that makes 20,
    // and the rest is too short for another.
    for (const RepairRun::Doubt& d : repair.doubts) {
      const std::uint64_t start = d.wholeBlock ? d.offset + kBlockHeader : d.offset;
      for (std::uint64_t at = start; at + rs <= d.offset + d.length && at + rs <= working.size(); at += rs) {
        const auto it = base.indexAt.find(at);
        // -1 marks a place where the base has no record, so the flag cannot be credited to one.
        flagged.emplace(loose(&working[at]), it == base.indexAt.end() ? -1 : static_cast<long long>(it->second));
      }
    }
    // Touched records as the working copy holds them.
    std::unordered_map<std::string, std::size_t> changed;
    for (std::size_t i = 0; i < n; ++i)
      if (touched[i] && base.offsets[i] + rs <= working.size()) changed.emplace(loose(&working[base.offsets[i]]), i);

    BlobDigests digests(dir_ + "/result.db", shape_);
    // For each full key, how many of its copies have come back. Identical records are thus matched
    // in table order, each at most once.
    std::vector<std::size_t> cursor(byKey_.size(), 0);
    std::vector<bool> matched(n), attributed(n);
    std::vector<std::size_t> order;
    std::uint64_t flaggedChanged = 0;
    // Each record of the result gets the first explanation that fits: an exact match, a flagged
    // change, a touched record's damaged bytes, an untouched record with another blob value, and
    // last an invention. The exact match is tried before the flag's meaning, so a doubtful record
    // that is in fact right counts as matched.
    for (const std::vector<std::uint8_t>& r : result.records) {
      const std::string key = loose(r.data());
      long long flaggedAs = -2;  // not flagged
      if (auto it = flagged.find(key); it != flagged.end()) {
        flaggedAs = it->second;
        // One flag covers one record of the result; a second record with the same bytes needs a
        // flag of its own.
        flagged.erase(it);
        ++f.flags;
      }
      const auto id = keyIds_.find(blobsUnknown_ ? key : key + digests.of(r.data()));
      if (id != keyIds_.end()) {
        std::size_t& at = cursor[id->second];
        const std::vector<std::size_t>& list = byKey_[id->second];
        // A packed base holds only the first n records of the sample. The lists rise, so when the
        // next copy is n or more, none is left.
        if (at < list.size() && list[at] < n) {
          matched[list[at]] = true;
          order.push_back(list[at]);
          ++at;
          continue;
        }
      }
      if (flaggedAs != -2) {
        ++flaggedChanged;
        if (flaggedAs >= 0) attributed[static_cast<std::size_t>(flaggedAs)] = true;
        continue;
      }
      // A touched record already accounted for cannot explain another record of the result.
      if (auto it = changed.find(key); it != changed.end() && !attributed[it->second]) {
        attributed[it->second] = true;
        ++f.changedSilently;
        continue;
      }
      // An untouched record whose blob value came back otherwise.
      bool found = false;
      const auto range = looseIndex_.equal_range(key);
      for (auto it = range.first; it != range.second && !found; ++it) {
        const std::size_t i = it->second;
        if (i < n && !touched[i] && !matched[i] && !attributed[i]) {
          attributed[i] = true;
          ++f.changedSilently;
          found = true;
        }
      }
      // This also takes in surplus copies: an untouched, unflagged record that is in the base once
      // and comes back twice is matched the first time and lands here the second.
      if (!found) ++f.invented;
    }
    // Only exact matches are in the sequence, so changed records do not affect the order figure.
    f.outOfOrder += OutOfOrder(order);
    std::uint64_t missing = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (matched[i] || attributed[i]) continue;
      ++missing;
      // Losing a record whose own bytes were damaged is only counted; losing one whose bytes were
      // whole is a fault.
      if (touched[i]) ++f.touchedLost;
      else ++f.genuineLost;
    }
    // With a warning only the shortfall counts: 5 missing and 3 reported leave 2, and a report of
    // more than are missing leaves 0. Without a warning all 5 count.
    if (missing > 0)
      f.unreported += repair.warns ? (missing > repair.recordsReportedLost ? missing - repair.recordsReportedLost : 0)
                                   : missing;
    if (flaggedChanged > 0 && !repair.warns) f.doubtsUnwarned += flaggedChanged;
    return "result " + std::to_string(result.records.size()) + " of " + std::to_string(n) + ", missing " +
           std::to_string(missing) + "; " + account;
  }

 public:
  std::string sample_;

 private:
  const SweepOptions& options_;
  std::string dir_, orig_, empty_;
  TableRead read_;
  TableShape shape_;
  std::vector<std::uint8_t> original_;
  std::unordered_map<std::string, std::size_t> keyIds_;      // full key -> id
  std::vector<std::vector<std::size_t>> byKey_;              // id -> records, in order
  std::unordered_multimap<std::string, std::size_t> looseIndex_;
  std::vector<Variant> variants_;
  std::optional<Base> sampleBase_;
  bool blobsUnknown_ = false;  // blob values the undamaged table cannot give
  bool checkUsable_ = true;    // check calls the undamaged table ok
  std::vector<std::string> notes_;
  std::uint64_t caseNumber_ = 0;
};

std::string MakeDirectory(const std::string& root) {
  std::string pattern = root + "/goodsfix-sweep-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder in " + root);
  return pattern;
}

}  // namespace

// A new figure has to be added here as well, or it is lost when runs and samples are summed.
void Figures::add(const Figures& o) {
  cases += o.cases;
  runs += o.runs;
  changedSilently += o.changedSilently;
  genuineLost += o.genuineLost;
  unreported += o.unreported;
  doubtsUnwarned += o.doubtsUnwarned;
  falseAlarms += o.falseAlarms;
  wrongRefusals += o.wrongRefusals;
  outOfOrder += o.outOfOrder;
  invented += o.invented;
  checkDisagrees += o.checkDisagrees;
  flags += o.flags;
  touchedLost += o.touchedLost;
  oracleFailures += o.oracleFailures;
  notApplicable += o.notApplicable;
}

bool Figures::clean() const { return faults().empty(); }

// The figures named here are what makes a run count as faulty. Flags, touched records lost and
// cases not applicable are left out, so they alone do not bring a log line.
std::string Figures::faults() const {
  std::string text;
  const auto add = [&](const char* name, std::uint64_t n) {
    if (n == 0) return;
    if (!text.empty()) text += ", ";
    text += std::string(name) + " " + std::to_string(n);
  };
  add("changed silently", changedSilently);
  add("genuine lost", genuineLost);
  add("unreported", unreported);
  add("doubts unwarned", doubtsUnwarned);
  add("false alarms", falseAlarms);
  add("wrong refusals", wrongRefusals);
  add("out of order", outOfOrder);
  add("invented", invented);
  add("check disagrees", checkDisagrees);
  add("oracle failures", oracleFailures);
  return text;
}

SampleFigures SweepSample(const std::string& table, const SweepOptions& options) {
  SampleFigures out;
  out.sample = table;
  const std::string path = !table.empty() && table[0] == '/' ? table : options.samplesDir + "/" + table;
  const std::string root = options.tempRoot.empty() ? fs::temp_directory_path().string() : options.tempRoot;
  // Stands outside the try: failing to make the folder goes to the caller, while a failure with
  // the sample itself only marks it as skipped.
  const std::string dir = MakeDirectory(root);
  try {
    SampleSweep sweep(path, dir, options);
    sweep.sample_ = table;
    out.notes = sweep.notes();
    for (DamageKind kind : options.kinds) out.byKind.emplace_back(kind, sweep.sweep(kind));
  } catch (const std::exception& e) {
    out.skipped = e.what();
  }
  // With an error code remove_all does not throw over a file it cannot delete, so the figures are
  // still returned.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return out;
}

std::vector<std::string> DefaultSamples() {
  return {
      "paradoxdriver/db/CUSTOMER.DB",       // keyed, 2 KB, memos
      "pool-league/League.DB",              // unkeyed, 16 KB, memos, one long record
      "rparadox/biolife.db",                // keyed, 2 KB, memo and graphic, a free block
      "delphi-db-samples/lekarstva.DB",     // keyed, 2 KB, Cyrillic (cp866) names and memos
      "rparadox/of_cp866.db",               // unkeyed, 2 KB, Cyrillic, 2,197 records
      "delphi-diary/DIARY.DB",              // unkeyed, cp1251 text
      "paradoxdriver/mtdemo/KRENTAL.DB",    // keyed on three fields, 1 KB, Paradox 3 header
      "paradoxdriver/areas/AREACODE.DB",    // unkeyed, 1 KB, a header shorter than the graft
      "paradoxdriver/geog/County.DB",       // keyed, 16 KB, 3,218 records
      "paradoxreader-java/MEMBRE.DB",       // 92 fields, a 4 KB header, blobs without their .MB
  };
}

void PrintFigures(std::ostream& out, const std::vector<SampleFigures>& samples) {
  struct Column {
    const char* title;
    std::uint64_t Figures::*figure;
  };
  static const Column kColumns[] = {
      {"cases", &Figures::cases},
      {"repairs", &Figures::runs},
      {"changed", &Figures::changedSilently},
      {"lost", &Figures::genuineLost},
      {"unreported", &Figures::unreported},
      {"unwarned", &Figures::doubtsUnwarned},
      {"alarms", &Figures::falseAlarms},
      {"refusals", &Figures::wrongRefusals},
      {"order", &Figures::outOfOrder},
      {"invented", &Figures::invented},
      {"check", &Figures::checkDisagrees},
      {"flags", &Figures::flags},
      {"touched-lost", &Figures::touchedLost},
  };
  // The map sorts by the enum's value, so rows come in the order the kinds are declared.
  std::map<DamageKind, Figures> byKind;
  for (const SampleFigures& s : samples) {
    // A skipped sample may hold figures of kinds finished before the failure; they stay out of the
    // totals.
    if (!s.skipped.empty()) {
      out << "skipped " << s.sample << ": " << s.skipped << "\n";
      continue;
    }
    for (const std::string& note : s.notes) out << s.sample << ": " << note << "\n";
    for (const auto& [kind, figures] : s.byKind) byKind[kind].add(figures);
  }
  out << std::left << std::setw(10) << "kind";
  for (const Column& c : kColumns) out << std::right << std::setw(13) << c.title;
  out << "\n";
  Figures total;
  const auto line = [&](const std::string& name, const Figures& f) {
    out << std::left << std::setw(10) << name;
    for (const Column& c : kColumns) out << std::right << std::setw(13) << f.*c.figure;
    out << "\n";
  };
  for (const auto& [kind, figures] : byKind) {
    line(KindName(kind), figures);
    total.add(figures);
  }
  line("total", total);
  // Not a column of the table, so a failure to read results is told here, and only when there was
  // one.
  if (total.oracleFailures) out << "results pxlib could not read: " << total.oracleFailures << "\n";
  if (total.notApplicable)
    out << "cases repaired with the whole intact table only (its emptied copy is shorter than 300 bytes): "
        << total.notApplicable << "\n";
}

}  // namespace goodsfix::sweep
