/*
 * Builds the list of damage cases for one kind of damage; the table's bytes are only read here,
 * and each case tells its caller what to change. MakeCases picks the builder for the kind, and the
 * builder appends cases that hold a label with byte edits, or a packed size alone. The builders
 * for header fields work from the value a field holds now, so they rely on the block layout of
 * three 16-bit words, low byte first: next at 0, prev at 2, count at 4. Random damage comes from
 * seeded generators, so a case can be dealt again.
 */
#include "bench/sweep/damage_cases.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>

namespace goodsfix::sweep {

namespace {

constexpr std::size_t kSector = 512;

std::string Hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// A word that reaches past the end of the file reads as 0, so callers need no length check of
// their own.
std::uint16_t Le16(const std::vector<std::uint8_t>& file, std::uint64_t at) {
  if (at + 2 > file.size()) return 0;
  return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

// The low byte goes first, the order Le16 reads: 0x0123 becomes the bytes 23 01.
Edit Word(std::uint64_t at, std::uint16_t value) {
  return {at, {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)}};
}

// Whole blocks and a partial last one with room for a block header.
std::vector<std::uint32_t> Blocks(const TableShape& shape, std::uint64_t length) {
  std::vector<std::uint32_t> blocks;
  const std::uint32_t n = shape.physicalBlocks(length);
  for (std::uint32_t b = 1; b <= n; ++b) blocks.push_back(b);
  return blocks;
}

void Sectors(const std::vector<std::uint8_t>& file, std::vector<DamageCase>& out) {
  for (std::uint64_t at = 0, s = 0; at < file.size(); at += kSector, ++s) {
    // The last sector may be short: a file of 1,300 bytes gives sectors at 0, 512 and 1024, the
    // last with 276 bytes. Clipping keeps the edit inside the file.
    const std::uint64_t end = std::min<std::uint64_t>(file.size(), at + kSector);
    DamageCase c;
    c.label = "sector " + std::to_string(s) + " at " + Hex(at) + " zeroed";
    c.edits.push_back({at, std::vector<std::uint8_t>(static_cast<std::size_t>(end - at), 0)});
    out.push_back(std::move(c));
  }
}

void Counts(const TableShape& shape, const std::vector<std::uint8_t>& file, std::vector<DamageCase>& out) {
  const auto rs = static_cast<int>(shape.recordSize);
  const auto cap = static_cast<int>(shape.capacity());
  for (std::uint32_t b : Blocks(shape, file.size())) {
    const std::uint64_t at = shape.blockOffset(b);
    // The count word holds the last record's offset from the block's first, which is (records - 1)
    // * record size, and it is signed. With records of 100 bytes, 200 means three records, 0 means
    // one and -100 means none.
    const int old = static_cast<std::int16_t>(Le16(file, at + 4));
    const std::string where = "block " + std::to_string(b) + " ";
    {
      DamageCase c;
      c.label = where + "header zeroed";
      c.edits.push_back({at, std::vector<std::uint8_t>(6, 0)});
      out.push_back(std::move(c));
    }
    std::vector<std::pair<std::string, int>> counts = {{"count negative", -rs}};
    // From 200 with records of 100 bytes this gives 100 and 0; the third step would be -100, which
    // is the negative case above and is left out.
    for (int k = 1; k <= 3; ++k)
      if (old - k * rs >= 0) counts.push_back({"count " + std::to_string(k) + " short", old - k * rs});
    // The largest legal value is (cap - 1) * rs. With 20 records of 100 bytes to a block, 1800 can
    // grow to 1900, but a full block at 1900 gets no such case.
    if (old >= 0 && old + rs <= (cap - 1) * rs) counts.push_back({"count 1 more", old + rs});
    counts.push_back({"count not a multiple", old + 1});
    counts.push_back({"count past capacity", cap * rs});
    counts.push_back({"count 0x7fff", 0x7FFF});
    // Starting with the old value keeps out a case that would change nothing, such as the negative
    // count in a block already at -rs. Of two names with the same value the first is kept.
    std::set<int> seen = {old};
    for (const auto& [name, value] : counts) {
      if (value < -32768 || value > 32767 || !seen.insert(value).second) continue;
      DamageCase c;
      c.label = where + name + " (" + std::to_string(value) + ", was " + std::to_string(old) + ")";
      // Going through the signed type gives the two's complement word: -100 is written as 0xFF9C.
      c.edits.push_back(Word(at + 4, static_cast<std::uint16_t>(static_cast<std::int16_t>(value))));
      out.push_back(std::move(c));
    }
  }
}

void Links(const TableShape& shape, const std::vector<std::uint8_t>& file, std::vector<DamageCase>& out) {
  const std::vector<std::uint32_t> blocks = Blocks(shape, file.size());
  const auto physical = static_cast<std::uint32_t>(blocks.size());
  for (std::uint32_t b : blocks) {
    const std::uint64_t at = shape.blockOffset(b);
    for (int field = 0; field < 2; ++field) {
      const std::uint16_t old = Le16(file, at + 2 * field);
      const char* name = field == 0 ? "next" : "prev";
      // This counts on from the link's present value, not from b. With 5 blocks, a link to 3
      // becomes 4, and a link to 5 wraps to 1. Where prev is b - 1 the result is b itself, which
      // the set below drops as a repeat.
      const std::uint32_t up = old + 1u <= physical ? old + 1u : 1u;
      // The link field has 16 bits, so the number past the end is held at 0xFFFF.
      const std::uint32_t past = std::min<std::uint32_t>(physical + 1, 0xFFFF);
      std::set<std::uint32_t> seen = {old};
      for (std::uint32_t value : {0u, b, up, past}) {
        if (!seen.insert(value).second) continue;
        DamageCase c;
        c.label = "block " + std::to_string(b) + " " + name + "=" + std::to_string(value) + " (was " +
                  std::to_string(old) + ")";
        c.edits.push_back(Word(at + 2 * field, static_cast<std::uint16_t>(value)));
        out.push_back(std::move(c));
      }
    }
  }
}

void Bits(const TableShape& shape, const std::vector<std::uint8_t>& file, bool allBits,
          std::vector<DamageCase>& out) {
  static const char* const kFields[] = {"next", "prev", "count"};
  for (std::uint32_t b : Blocks(shape, file.size())) {
    const std::uint64_t at = shape.blockOffset(b);
    for (unsigned field = 0; field < 3; ++field) {
      const std::uint16_t old = Le16(file, at + 2 * field);
      std::vector<unsigned> bits;
      if (allBits) {
        for (unsigned bit = 0; bit < 16; ++bit) bits.push_back(bit);
      } else {
        // Steps of 3 modulo 8 reach every bit place within eight consecutive blocks: for next,
        // blocks 1 to 8 give 3, 6, 1, 4, 7, 2, 5, 0. The second bit is the same place in the high
        // byte.
        const unsigned first = (b * 3 + field) % 8;
        bits = {first, first + 8};
      }
      for (unsigned bit : bits) {
        DamageCase c;
        c.label = "block " + std::to_string(b) + " " + kFields[field] + " bit " + std::to_string(bit) + " flipped";
        c.edits.push_back(Word(at + 2 * field, static_cast<std::uint16_t>(old ^ (1u << bit))));
        out.push_back(std::move(c));
      }
    }
  }
}

void Packed(std::uint64_t records, std::size_t most, const std::vector<std::uint64_t>& only,
            std::vector<DamageCase>& out) {
  std::vector<std::uint64_t> sizes;
  // An explicit list wins over the limit. Sizes outside 1 to records are dropped; 0 could not be
  // asked for anyway, since packedRecords 0 means the table as it is.
  if (!only.empty()) {
    for (std::uint64_t n : only)
      if (n >= 1 && n <= records) sizes.push_back(n);
  } else if (most == 0 || records <= most) {
    for (std::uint64_t n = 1; n <= records; ++n) sizes.push_back(n);
  } else {
    // Both ends are included: 10 records with most 4 give 1, 4, 7 and 10.
    for (std::size_t i = 0; i < most; ++i) sizes.push_back(1 + (records - 1) * i / (most - 1));
  }
  for (std::uint64_t n : sizes) {
    DamageCase c;
    c.label = "first " + std::to_string(n) + " records packed";
    c.packedRecords = n;
    out.push_back(std::move(c));
  }
}

void Overwrites(const TableShape& shape, const std::vector<std::uint8_t>& file, unsigned seeds,
                std::vector<DamageCase>& out) {
  std::vector<std::uint32_t> blocks = Blocks(shape, file.size());
  if (blocks.empty()) return;
  for (unsigned percent = 30; percent <= 90; percent += 10) {
    for (unsigned seed = 0; seed < seeds; ++seed) {
      // Each pair of percent and seed has its own generator, 30 % with seed 2 starting from 30002.
      // The shuffle and the random bytes draw from it in turn, so a change in the order of draws
      // changes the case.
      std::mt19937_64 random(percent * 1000 + seed);
      std::vector<std::uint32_t> chosen = blocks;
      std::shuffle(chosen.begin(), chosen.end(), random);
      // Rounds to the nearest block but takes at least one: 30 % of 7 blocks is 2, and 30 % of a
      // single block would round to 0.
      const std::size_t n = std::max<std::size_t>(1, (blocks.size() * percent + 50) / 100);
      chosen.resize(std::min(n, chosen.size()));
      std::sort(chosen.begin(), chosen.end());
      DamageCase c;
      c.label = std::to_string(percent) + " % of blocks overwritten, seed " + std::to_string(seed) + " (" +
                std::to_string(chosen.size()) + " of " + std::to_string(blocks.size()) + ")";
      for (std::uint32_t b : chosen) {
        const std::uint64_t at = shape.blockOffset(b);
        const std::uint64_t end = std::min<std::uint64_t>(file.size(), at + shape.blockSize);
        Edit e{at, std::vector<std::uint8_t>(static_cast<std::size_t>(end - at))};
        for (std::uint8_t& byte : e.bytes) byte = static_cast<std::uint8_t>(random());
        c.edits.push_back(std::move(e));
      }
      out.push_back(std::move(c));
    }
  }
}

}  // namespace

const char* KindName(DamageKind kind) {
  switch (kind) {
    case DamageKind::kSector: return "sector";
    case DamageKind::kCount: return "count";
    case DamageKind::kLink: return "link";
    case DamageKind::kBit: return "bit";
    case DamageKind::kPacked: return "packed";
    case DamageKind::kOverwrite: return "overwrite";
  }
  return "?";
}

std::optional<DamageKind> KindByName(const std::string& name) {
  // Searching through KindName keeps both directions in step; a new kind must also be in kAllKinds
  // to be found here.
  for (DamageKind kind : kAllKinds)
    if (name == KindName(kind)) return kind;
  return std::nullopt;
}

std::vector<DamageCase> MakeCases(DamageKind kind, const TableShape& shape, const std::vector<std::uint8_t>& file,
                                  std::uint64_t records, const CaseOptions& options) {
  std::vector<DamageCase> cases;
  switch (kind) {
    case DamageKind::kSector: Sectors(file, cases); break;
    case DamageKind::kCount: Counts(shape, file, cases); break;
    case DamageKind::kLink: Links(shape, file, cases); break;
    case DamageKind::kBit: Bits(shape, file, options.allBits, cases); break;
    case DamageKind::kPacked: Packed(records, options.packedSizes, options.packedOnly, cases); break;
    case DamageKind::kOverwrite: Overwrites(shape, file, options.overwriteSeeds, cases); break;
  }
  // The builders leave kind at its default, so it is set here for all of them.
  for (DamageCase& c : cases) c.kind = kind;
  return cases;
}

}  // namespace goodsfix::sweep
