// The fields of a record, read from the bytes of many records: where each
// field starts and ends and what kind of field it is.
//
// Every way of cutting a record into fields is weighed at once (a dynamic
// programme over the record's byte positions): each candidate field, a kind
// at a start with a width, gets the log probability of its column of values
// under that kind's value model (value_model.h) and a prior for the field
// itself; a layout's score is the sum of its fields'. Text must be text then
// zero bytes; a blob field must end in a descriptor the .MB (when there is
// one) confirms; a run of bytes empty in every record can be the padding of
// the text before it or fields of which nothing is known (Kind::kEmpty).
//
// The best layout is taken only as far as the bytes settle it: for each of
// its fields, the best layout that reads that field's values otherwise is
// found (the best layout through every candidate field overlapping it), and
// when it scores within kDecisiveMargin of the best, the two are reported
// as an open alternative. Readings that give every value the same (a text
// field ending anywhere in its padding) are not alternatives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/structure/value_model.h"

namespace goodsfix::structure {

// How much more likely (natural log) the best layout must be than any
// layout that reads some value otherwise.
inline constexpr double kDecisiveMargin = 9.2;  // 10 000 to 1

// Records of one size, one after the other.
struct RecordSet {
  std::size_t recordSize = 0;
  std::vector<std::uint8_t> bytes;

  std::size_t count() const { return recordSize == 0 ? 0 : bytes.size() / recordSize; }
  format::Bytes record(std::size_t i) const {
    return format::Bytes(bytes).subspan(i * recordSize, recordSize);
  }
};

// The .MB beside the table, asked whether a descriptor points at a value.
class BlobFile {
 public:
  virtual ~BlobFile() = default;
  // True when the blob file holds a value of length bytes where pointer
  // (the descriptor's offset | slot index) says.
  virtual bool holds(std::uint32_t pointer, std::uint32_t length) = 0;
};

struct LaidField {
  Kind kind = Kind::kEmpty;
  std::size_t start = 0;
  std::size_t width = 0;
  unsigned decimals = 0;      // BCD: the decimals every value names
  std::size_t dataEnd = 0;    // past the last byte any value uses (text: its longest text)
  std::size_t emptyValues = 0;
  double score = 0;
  // Text fields: what a text field right after this one costs besides its
  // own score. Fields are weighed as independent of each other, yet a text
  // field whose texts fill it exactly in every record where the next text
  // field is not empty, while elsewhere they are shorter, is the pattern of
  // one text cut in two; the chance of that under independence is paid.
  double joinLog = 0;
  bool given = false;         // from other evidence, not from the values

  std::size_t end() const { return start + width; }
};

// A field known from other evidence (a .PX, a .VAL): its kind and width.
struct GivenField {
  Kind kind = Kind::kAlpha;
  std::size_t width = 0;
  unsigned decimals = 0;
};

struct LayoutQuestion {
  // The number of fields, when known (the header's surviving field names).
  std::optional<std::size_t> fieldCount;
  // The first fields of the record, when known.
  std::vector<GivenField> given;
  // The kinds the table's version has (Paradox 3 has no I, L, T, @, #, Y
  // or blob fields); empty: every kind.
  std::vector<Kind> allowed;
};

// A reading of some of the best layout's fields that the bytes do not rule
// out: fields first..last of the best layout read as `other` instead.
struct OpenAlternative {
  std::size_t first = 0, last = 0;
  std::vector<LaidField> best, other;
  double margin = 0;
};

struct Layout {
  bool found = false;
  std::vector<LaidField> fields;
  double score = 0;
  std::vector<OpenAlternative> open;
  // When the given fields do not fit the values: which and why.
  std::string givenMismatch;
};

// records: at least one. blobs: nothing when there is no .MB.
Layout FindLayout(const RecordSet& records, const LayoutQuestion& question, BlobFile* blobs);

// The log probability of one field's column under its kind; kImpossible
// when a value cannot be one of that kind (or, unless allowEmpty, when every
// value is empty).
LaidField ScoreField(const RecordSet& records, Kind kind, std::size_t start, std::size_t width,
                     unsigned decimals, BlobFile* blobs, bool allowEmpty);

}  // namespace goodsfix::structure
