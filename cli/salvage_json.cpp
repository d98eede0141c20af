/*
 * Writes the outcome of a repair as one JSON object: the paths, the totals, the count for each
 * reason and the list of entries. WriteSalvageJson lays out the punctuation itself and calls
 * WriteEntry for each entry. Text passes through Quoted, which escapes it, and raw bytes are first
 * turned into hex digits; numbers go to the stream as they are.
 */
#include "cli/salvage_json.h"

#include <cstdint>
#include <string>

namespace goodsfix::cli {

namespace {

using engine::SalvageAction;
using engine::SalvageReason;

// The length of the UTF-8 sequence starting at text[i], or 0 when none does.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  // The top bits of the first byte give the length: 0xD0 shifted right by 5 is 6, so two bytes. A
  // continuation byte such as 0x80 matches no pattern and gives 0.
  const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // Also refuses a sequence cut off by the end of the text, which keeps the loop below in range.
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return 0;
  return n;
}

std::string Quoted(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(text, i);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && n > 0) {
      out.append(text, i, n);
      // Steps over the whole sequence; the other branches use up one byte, at the end of the loop.
      i += n;
      continue;
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
    ++i;
  }
  return out + "\"";
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

// There is no default case, so a compiler can warn when an action is added without a name here.
const char* ActionName(SalvageAction action) {
  switch (action) {
    case SalvageAction::kRejected: return "rejected";
    case SalvageAction::kKeptDoubtful: return "kept-doubtful";
    case SalvageAction::kSetAside: return "set-aside";
    case SalvageAction::kIgnored: return "ignored";
  }
  return "?";
}

void WriteEntry(const engine::SalvageEntry& e, std::ostream& out) {
  out << "    {\"reason\": " << Quoted(engine::ReasonName(e.reason))
      << ", \"action\": " << Quoted(ActionName(engine::ActionOf(e.reason))) << ", \"block\": " << e.block;
  // A block reason gives a number of blocks and any other reason a slot, so an entry has one of
  // the two keys and a reader must allow for either.
  if (engine::IsBlockReason(e.reason)) out << ", \"blocks\": " << e.blocks;
  else out << ", \"slot\": " << e.slot;
  out << ", \"offset\": " << e.offset << ", \"length\": " << e.length << ", \"records\": " << e.records
      << ", \"detail\": " << Quoted(e.detail) << ", \"bytes\": " << Quoted(Hex(e.bytes)) << "}";
}

}  // namespace

void WriteSalvageJson(const RepairPaths& paths, const engine::SalvageReport& r, std::ostream& out,
                      const std::string& headerFromIntact) {
  out << "{\n  \"damaged\": " << Quoted(paths.damaged) << ",\n  \"intact\": " << Quoted(paths.intact)
      << ",\n  \"result\": " << Quoted(paths.result) << ",\n";
  out << "  \"records\": {\"read\": " << r.recordsRead << ", \"copied\": " << r.recordsCopied
      << ", \"rejected\": " << r.recordsRejected() << ", \"doubtful\": " << r.recordsDoubtful()
      << ", \"setAside\": " << r.recordsSetAside() << "},\n";
  out << "  \"blocksRejected\": " << r.blocksRejected() << ",\n";
  out << "  \"blocksDoubtful\": " << r.blocksDoubtful() << ",\n";
  // The records lost, as the completion message tells them: at least, and
  // at most where the lost blocks are known (null: blocks lost past the
  // file's end, of unknown size).
  const engine::SalvageReport::LostRecords lost = r.recordsLost();
  out << "  \"recordsLost\": {\"atLeast\": " << lost.atLeast
      << ", \"atMost\": " << (lost.bounded ? std::to_string(lost.atMost) : std::string("null")) << "},\n";
  out << "  \"headerFromIntact\": " << (headerFromIntact.empty() ? std::string("null") : Quoted(headerFromIntact))
      << ",\n";
  out << "  \"blobValuesUnreadable\": " << r.blobsUnreadable << ",\n";
  out << "  \"byReason\": {";
  // Each reason gets a key even when its count is 0. The cast relies on the reasons being numbered
  // from 0 without gaps.
  for (std::size_t i = 0; i < engine::kSalvageReasonCount; ++i) {
    const auto reason = static_cast<SalvageReason>(i);
    out << (i == 0 ? "" : ", ") << Quoted(engine::ReasonName(reason)) << ": " << r.count(reason);
  }
  out << "},\n  \"entries\": [";
  for (std::size_t i = 0; i < r.entries.size(); ++i) {
    // The separator goes before each entry, so none trails the last one; an empty list closes at
    // once as [].
    out << (i == 0 ? "\n" : ",\n");
    WriteEntry(r.entries[i], out);
  }
  out << (r.entries.empty() ? "" : "\n  ") << "],\n";
  out << "  \"entriesNotListed\": " << r.entriesNotListed << ",\n  \"bytesNotKept\": " << r.bytesNotKept << "\n}\n";
}

}  // namespace goodsfix::cli
