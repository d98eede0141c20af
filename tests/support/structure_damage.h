// The three header damages the structure inference is measured on, and the
// judgement of what it inferred from a damaged sample against the sample's
// own intact header: for the measurement (bench/structure_bench) and for the
// rule that nothing wrong is ever returned without a flag (tests).
//
// A judgement compares layouts: the same fields in the same places, read
// alike (types whose stored values read the same, N and $ or I and +, count
// as alike only when the inference names the choice), and the same key (or
// no key, which the inference names as a choice: records come back in the
// file's order either way).
//   exact    the layout is the original's: every record comes back as it was
//   flagged  a text field holds fields the original had there, empty in
//            every record, and the inference flags that field; or the damage
//            reached into the data blocks (the records there are lost and
//            the repair says so)
//   refused  no structure
//   wrong    anything else: a structure presented as fact that is not
#pragma once

#include <cstddef>
#include <string>

#include "tables/structure/infer.h"

namespace goodsfix::testing {

enum class HeaderDamage { kFirst300Zeroed, kFirst300Noise, kHeaderZeroed };
inline constexpr HeaderDamage kHeaderDamages[] = {HeaderDamage::kFirst300Zeroed, HeaderDamage::kFirst300Noise,
                                                  HeaderDamage::kHeaderZeroed};
const char* HeaderDamageName(HeaderDamage damage);

// Zeroes or fills with noise (from seed) the first 300 bytes, or zeroes the
// whole header (headerSize bytes). True when the damage reached past the
// header into the data blocks.
bool DamageHeader(std::string& file, HeaderDamage damage, std::size_t headerSize, unsigned seed);

// Copies the table and its companions (.PX, .MB, .VAL, .Xnn, .Ynn) into
// dir, the table's copy damaged; returns the damaged copy's path. blocksHit:
// the damage reached the data blocks.
std::string CopyDamagedFamily(const std::string& table, const std::string& dir, HeaderDamage damage,
                              unsigned seed, bool* blocksHit);

enum class InferenceVerdict { kExact, kFlagged, kRefused, kWrong };
const char* InferenceVerdictName(InferenceVerdict verdict);

struct InferenceJudgement {
  InferenceVerdict verdict = InferenceVerdict::kRefused;
  std::string why;  // for flagged and wrong: what differs
  // For a structure returned: whether the parts no value depends on are
  // the original's too.
  bool sameVersion = false;     // the header's level
  bool sameLanguage = false;    // sort order byte, name and code page
  bool sameNames = false;       // field names
  bool wrongName = false;       // a field given a name that is not the original's
};

// original: the intact sample the damaged file was made from.
InferenceJudgement JudgeInference(const structure::Inference& inference, const std::string& original,
                                  bool blocksHit);

}  // namespace goodsfix::testing
