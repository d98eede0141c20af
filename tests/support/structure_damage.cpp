/*
 * Spoils the header of a table's copy and then judges a structure inferred from that copy against
 * the intact table. CopyDamagedFamily reads the table, takes the header size from it, damages the
 * bytes in memory and writes them beside copies of the companion files. Its blocksHit result is
 * meant to be handed on to JudgeInference, which reads the original again by path and walks the
 * inferred fields against the original's. The walk looks up the inference's own messages by their
 * Russian prefixes, so a change of that wording changes verdicts.
 */
#include "tests/support/structure_damage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tables/engine/table_reader.h"
#include "tables/format/field_codec.h"
#include "tables/format/structure.h"

namespace goodsfix::testing {

namespace fs = std::filesystem;
namespace fmt = goodsfix::format;

namespace {

constexpr std::size_t kFirstBytes = 300;

// The parameter is unsigned char because std::tolower is undefined for a negative char, which a
// name with letters outside ASCII can hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Takes the extension with its dot. ".db" is accepted too, so that the table itself passes the
// filter in CopyDamagedFamily. Of the numbered ones, ".X02" and ".YG0" pass; ".xgg" does not,
// since the last character must be a hex digit.
bool CompanionExtension(const std::string& ext) {
  const std::string e = Lower(ext);
  if (e == ".db" || e == ".px" || e == ".mb" || e == ".val") return true;
  return e.size() == 4 && (e[1] == 'x' || e[1] == 'y') && std::isxdigit(static_cast<unsigned char>(e[3])) &&
         (std::isxdigit(static_cast<unsigned char>(e[2])) || e[2] == 'g');
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Kinds of field whose stored values read alike.
int ValueClass(fmt::FieldType t) {
  switch (t) {
    case fmt::FieldType::kNumber: case fmt::FieldType::kMoney: return 1;
    case fmt::FieldType::kLong: case fmt::FieldType::kAutoIncrement: return 2;
    case fmt::FieldType::kMemo: case fmt::FieldType::kBinary: case fmt::FieldType::kFormattedMemo:
    case fmt::FieldType::kOle: return 3;
    // Any other type is a class of its own; the 100 keeps these numbers apart from 1, 2 and 3.
    default: return 100 + static_cast<int>(t);
  }
}

bool Named(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Which fields of the original are empty in every record.
std::vector<bool> EmptyFields(const std::string& original, const fmt::TableHeader& h) {
  // Each field counts as empty until a record shows a nonzero byte in it, so a table without
  // records leaves them all true.
  std::vector<bool> empty(h.fields.size(), true);
  try {
    engine::TableReader reader(original);
    engine::RecordView view;
    while (reader.next(&view)) {
      for (std::size_t i = 0; i < h.fields.size(); ++i) {
        if (empty[i] && !fmt::IsAllZero(view.bytes.subspan(h.fields[i].offset, h.fields[i].width))) empty[i] = false;
      }
    }
  } catch (const std::exception&) {
    // If the original can't be read to its end, no field counts as empty, and JudgeInference then
    // accepts no merged text field.
    std::fill(empty.begin(), empty.end(), false);
  }
  return empty;
}

}  // namespace

const char* HeaderDamageName(HeaderDamage damage) {
  switch (damage) {
    case HeaderDamage::kFirst300Zeroed: return "first 300 bytes zeroed";
    case HeaderDamage::kFirst300Noise: return "first 300 bytes noise";
    case HeaderDamage::kHeaderZeroed: return "whole header zeroed";
  }
  return "?";
}

const char* InferenceVerdictName(InferenceVerdict verdict) {
  switch (verdict) {
    case InferenceVerdict::kExact: return "exact";
    case InferenceVerdict::kFlagged: return "flagged";
    case InferenceVerdict::kRefused: return "refused";
    case InferenceVerdict::kWrong: return "WRONG";
  }
  return "?";
}

// With a header of 200 bytes in a file of 5000, the 300-byte damages stop at 300 and return true;
// with a header of 2048 bytes they return false. Zeroing the whole header stops at headerSize at
// the latest, so it returns false. The same seed gives the same noise on every platform, as
// std::mt19937 has a fixed sequence.
bool DamageHeader(std::string& file, HeaderDamage damage, std::size_t headerSize, unsigned seed) {
  const std::size_t end = std::min(file.size(), damage == HeaderDamage::kHeaderZeroed ? headerSize : kFirstBytes);
  std::mt19937 noise(seed);
  for (std::size_t i = 0; i < end; ++i)
    file[i] = damage == HeaderDamage::kFirst300Noise ? static_cast<char>(noise() & 0xFF) : '\0';
  return end > headerSize;
}

// Family members are found by stem without regard to letter case, so GOODS.PX goes along with
// goods.db. The returned path is empty when no entry of the folder bears the table's exact file
// name. blocksHit may be null.
std::string CopyDamagedFamily(const std::string& table, const std::string& dir, HeaderDamage damage,
                              unsigned seed, bool* blocksHit) {
  const fs::path source(table);
  const std::string stem = Lower(source.stem().string());
  fs::path copy;
  for (const auto& entry : fs::directory_iterator(source.parent_path())) {
    const fs::path p = entry.path();
    if (!entry.is_regular_file() || Lower(p.stem().string()) != stem || !CompanionExtension(p.extension().string()))
      continue;
    const fs::path target = fs::path(dir) / p.filename();
    if (p.filename() == source.filename()) {
      std::string bytes = ReadAll(p);
      // The header size has to be taken before the damage, which may wipe the bytes it is read
      // from.
      const fmt::TableHeader h = fmt::DecodeFixedHeader(fmt::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                                    bytes.size()));
      const bool hit = DamageHeader(bytes, damage, h.headerSize, seed);
      if (blocksHit) *blocksHit = hit;
      WriteAll(target, bytes);
      copy = target;
    } else {
      // Overwriting lets several damages of one table be tried in the same folder.
      fs::copy_file(p, target, fs::copy_options::overwrite_existing);
    }
  }
  return copy.string();
}

// Index i runs over the inferred fields and o over the original's; o moves ahead faster when one
// inferred text field covers several original ones. The first mismatch ends the walk as wrong.
InferenceJudgement JudgeInference(const structure::Inference& inference, const std::string& original,
                                  bool blocksHit) {
  InferenceJudgement j;
  // Without a structure the default verdict, refused, stands.
  if (!inference.structure) return j;
  const std::string bytes = ReadAll(original);
  const fmt::HeaderVerdict verdict =
      fmt::JudgeTableHeader(fmt::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  const fmt::TableHeader& h = verdict.header;
  const fmt::TableStructure want = fmt::StructureOf(h);
  const fmt::TableStructure& got = *inference.structure;
  // Replaces any notes already gathered in why, so a wrong verdict carries just its own reason.
  auto wrong = [&](std::string why) {
    j.verdict = InferenceVerdict::kWrong;
    j.why = std::move(why);
    return j;
  };
  if (inference.headerSize != h.headerSize) return wrong("header size " + std::to_string(inference.headerSize));
  if (got.blockKb != want.blockKb) return wrong("block size " + std::to_string(got.blockKb) + " KB");
  // Inferring no key passes if the choices mention it; a wrong nonzero count fails whatever the
  // inference says.
  if (got.keyFields != want.keyFields && !(got.keyFields == 0 && Named(inference.choices, "ключевая ли")))
    return wrong("key fields " + std::to_string(got.keyFields) + ", original " + std::to_string(want.keyFields));
  const std::vector<bool> empty = EmptyFields(original, h);
  bool flagged = false;
  std::size_t o = 0;
  for (std::size_t i = 0; i < got.fields.size(); ++i) {
    const fmt::FieldSpec& g = got.fields[i];
    // The colon ends the number, so that the prefix for field 1 does not match a message about
    // field 10.
    const std::string where = "поле " + std::to_string(i + 1) + ":";
    if (o >= want.fields.size()) return wrong("field " + std::to_string(i + 1) + " past the original's fields");
    const fmt::FieldSpec& w = want.fields[o];
    const std::size_t gw = fmt::FieldWidth(g.type, g.size), ww = fmt::FieldWidth(w.type, w.size);
    if (gw == ww && g.type == w.type && g.size == w.size) {
      ++o;
      continue;
    }
    // A type that reads alike but was not named as a choice is wrong. When it was named, the
    // verdict can still be exact.
    if (gw == ww && ValueClass(g.type) == ValueClass(w.type) && g.size == w.size) {
      if (!Named(inference.choices, where)) return wrong("field " + std::to_string(i + 1) + " type unflagged");
      ++o;
      continue;
    }
    // A text field holding the original's text field and the empty fields after it.
    if (g.type == fmt::FieldType::kAlpha && w.type == fmt::FieldType::kAlpha && gw > ww) {
      // Adds the widths of the empty fields that follow until the inferred width is reached. An
      // inferred A30 over A20, I (4 bytes) and A6 gives 20, 24, 30: three fields held, and o moves
      // on by three. A field with data stops the sum short, and a sum that misses the width
      // exactly falls through to wrong.
      std::size_t sum = ww, k = o + 1;
      while (sum < gw && k < want.fields.size() && empty[k]) sum += fmt::FieldWidth(want.fields[k].type, want.fields[k].size), ++k;
      if (sum == gw && Named(inference.doubts, "поле " + std::to_string(i + 1) + " ")) {
        flagged = true;
        j.why += "field " + std::to_string(i + 1) + " holds " + std::to_string(k - o) + " fields; ";
        o = k;
        continue;
      }
    }
    return wrong("field " + std::to_string(i + 1) + ": " + fmt::FieldTypeLetter(g.type) + std::to_string(g.size) +
                 " where the original has " + fmt::FieldTypeLetter(w.type) + std::to_string(w.size));
  }
  // Original fields left over mean that the inferred record ends too early.
  if (o != want.fields.size()) return wrong("fewer fields than the original");
  if (blocksHit) {
    flagged = true;
    j.why += "the damage reached block 1";
  }
  j.verdict = flagged ? InferenceVerdict::kFlagged : InferenceVerdict::kExact;
  // From here on nothing changes the verdict; these flags are reported beside it.
  j.sameVersion = got.version == want.version;
  j.sameLanguage = got.sortOrder == want.sortOrder && got.sortOrderID == want.sortOrderID && got.codePage == want.codePage;
  j.sameNames = got.fields.size() == want.fields.size();
  for (std::size_t i = 0; j.sameNames && i < got.fields.size(); ++i) j.sameNames = got.fields[i].name == want.fields[i].name;
  // Names are compared by position, which makes sense only when the counts agree. A missing name
  // clears sameNames without setting wrongName; a different, non-empty one does both.
  for (std::size_t i = 0; i < got.fields.size() && got.fields.size() == want.fields.size(); ++i)
    j.wrongName = j.wrongName || (!got.fields[i].name.empty() && got.fields[i].name != want.fields[i].name);
  return j;
}

}  // namespace goodsfix::testing
