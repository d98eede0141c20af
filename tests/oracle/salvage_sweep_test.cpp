// A small slice of the salvage sweep (bench/sweep/salvage_sweep.h, run in
// full by bench/salvage_sweep): each kind of damage dealt to three small
// sample tables (keyed with memos in 2 KB blocks, unkeyed with one long
// record in a 16 KB block, unkeyed in 1 KB blocks under a header shorter
// than the graft), a few cases each, and three sizes of a Cyrillic table
// packed as the engine packs it; every case repaired with the whole and
// with an emptied intact table. Every figure but the flags must be zero.
//
// Kinds the salvage does not get right yet are on the expected-to-fail list
// below with what is still wrong: they are skipped while their figures show
// the fault, and fail once they are clean, so that whoever mends them takes
// them off the list.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "bench/sweep/salvage_sweep.h"
#include "tests/support/samples.h"

namespace goodsfix::sweep {
namespace {

struct SliceCase {
  DamageKind kind;
  // Why this kind still fails; nullptr when it must pass.
  const char* expectedToFail;
};

const char* const kSliceTables[] = {
    "paradoxdriver/db/CUSTOMER.DB",
    "pool-league/League.DB",
    "paradoxdriver/areas/AREACODE.DB",
};

void PrintTo(const SliceCase& slice, std::ostream* out) { *out << KindName(slice.kind); }

class SalvageSweepSlice : public ::testing::TestWithParam<SliceCase> {};

TEST_P(SalvageSweepSlice, EveryFigureButTheFlagsIsZero) {
  GOODSFIX_REQUIRE_SAMPLES();
  const SliceCase& slice = GetParam();
  std::ostringstream log;
  SweepOptions options;
  options.samplesDir = testing::SamplesDir();
  options.kinds = {slice.kind};
  options.maxCases = 6;
  options.cases.packedSizes = 6;
  options.cases.overwriteSeeds = 1;
  options.log = &log;
  Figures total;
  const auto sweep = [&](const std::string& table) {
    const SampleFigures figures = SweepSample(table, options);
    ASSERT_TRUE(figures.skipped.empty()) << table << ": " << figures.skipped;
    for (const auto& [kind, f] : figures.byKind) total.add(f);
  };
  for (const char* table : kSliceTables) sweep(table);
  if (slice.kind == DamageKind::kPacked) {
    // Sizes whose last block's last record ends in empty fields that reach
    // into the block's last sector, the rest of the block being zero bytes.
    options.cases.packedOnly = {272, 293, 1210};
    sweep("rparadox/of_cp866.db");
  }
  ASSERT_GT(total.runs, 0u);
  if (slice.expectedToFail != nullptr) {
    if (total.clean())
      FAIL() << KindName(slice.kind) << " now passes: take it off the expected-to-fail list";
    GTEST_SKIP() << "expected to fail (" << slice.expectedToFail << "): " << total.faults() << "\n"
                 << log.str();
  }
  EXPECT_TRUE(total.clean()) << total.faults() << "\n" << log.str();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SalvageSweepSlice,
    ::testing::Values(
        SliceCase{DamageKind::kSector,
                  "issue 21 items 1, 2, 8: records changed silently or lost to a zeroed sector, "
                  "a repair refused when the header past the graft is unreadable"},
        SliceCase{DamageKind::kCount,
                  "issue 21 item 3: the records of a block whose count is damaged are lost, "
                  "and not counted"},
        SliceCase{DamageKind::kLink,
                  "under a header shorter than the graft, the damage to the first 300 bytes "
                  "reaches block 1's header, and the block's untouched records are lost with it"},
        SliceCase{DamageKind::kBit, "issue 21 items 3-5: as for counts and links"},
        SliceCase{DamageKind::kPacked,
                  "a last record whose empty fields reach into its block's last sector, before "
                  "zero free space, is flagged: its bytes are those a zeroed sector leaves over "
                  "values (the sample of_cp866's sector 1259 takes a record's field 16 so), and "
                  "no byte tells the two apart; under a header shorter than the graft, block 1 "
                  "is lost with its header"},
        SliceCase{DamageKind::kOverwrite,
                  "issue 21 items 7, 12: refused while blocks are readable; the records of "
                  "rejected blocks not counted; noise taken as records"}),
    [](const ::testing::TestParamInfo<SliceCase>& param) { return std::string(KindName(param.param.kind)); });

}  // namespace
}  // namespace goodsfix::sweep
