// How likely the stored bytes of one value are under each kind of field:
// the value models the inference weighs field layouts with.
//
// Each model gives the natural log of the probability of a non-empty
// stored value (all zero bytes, the empty value of every type, is counted
// apart), or kImpossible for bytes no engine stores in such a field: text
// with bytes after its zero padding, a logical byte other than 0x80/0x81, a
// time outside the day, a day outside the years 9999 BC .. AD 9999, a
// number that is infinite or not a number, a BCD value whose first byte
// does not hold the field's decimals. The models say what real tables hold:
// small whole numbers more often than large ones, numbers with few decimals
// more often than others, days of the years 1900..2100, times in whole
// seconds or minutes, text of letters. Random bytes read as a number are
// unlikely under them; that is what tells one field layout from another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "tables/format/bytes.h"

namespace goodsfix::structure {

inline constexpr double kImpossible = -std::numeric_limits<double>::infinity();

// The kinds of field the record bytes can tell apart. Types whose stored
// bytes read the same (N and $, I and +, the blob types but G) are one kind.
enum class Kind : std::uint8_t {
  kAlpha,      // A
  kBytes,      // Y
  kShort,      // S
  kLong,       // I or +
  kDate,       // D
  kTime,       // T
  kLogical,    // L
  kNumber,     // N or $
  kTimestamp,  // @
  kBcd,        // #
  kBlob,       // M, B, F, O or G: a leader and a descriptor
  kEmpty,      // bytes empty in every record: fields of no known type
};

// The bytes a value of a fixed-width kind takes; 0 for A, Y, blobs and empty.
std::size_t FixedWidth(Kind kind);

// Text is weighed by the classes of its characters: how likely a class
// starts a field's text, how likely one class follows another inside a
// text, and which byte of its class a character is. A field boundary inside
// a text is told by its classes: a lower-case letter goes on a word (and
// rarely starts a field), a digit after a letter more often starts a field.
enum class TextClass : std::uint8_t { kLower, kUpper, kDigit, kSpace, kPunct, kHigh, kControl };
inline constexpr std::size_t kTextClasses = 7;
TextClass ClassOf(std::uint8_t byte);
// The number of byte values in a class.
std::size_t ClassSize(TextClass c);
double TextStartLog(TextClass c);
double TextNextLog(TextClass before, TextClass c);
// How much less likely a text is for ending in a character of this class:
// people seldom end a value with a space.
double TextEndLog(TextClass c);
// The log probability of a free text (a value's bytes before its zero
// padding) being length bytes long, whatever the field's width.
double TextLengthLog(std::size_t length);

// Non-empty values of the fixed-width kinds (value.size() == FixedWidth).
double ShortLog(format::Bytes value);
double LongLog(format::Bytes value);
double DateLog(format::Bytes value);
double TimeLog(format::Bytes value);
double LogicalLog(format::Bytes value);
double NumberLog(format::Bytes value);
double TimestampLog(format::Bytes value);
// decimals: the field's; kImpossible when the value's first byte names others.
double BcdLog(format::Bytes value, unsigned decimals);
// The decimals a non-empty BCD value names, or -1 for bytes no BCD value has.
int BcdDecimals(format::Bytes value);
// True for the engine's empty BCD value: no sign bit, every digit zero.
bool BcdEmptyForm(format::Bytes value);
// A non-empty value of any fixed-width kind.
double ValueLog(Kind kind, format::Bytes value, unsigned decimals);

// Y: bytes of any kind up to the last non-zero one.
double BytesLog(format::Bytes value);

// The log of the prior probability of a field of this kind and width, the
// cost of one more field in a layout.
double FieldPriorLog(Kind kind, std::size_t width);

// The log probability that k of n values of a field are empty when the
// share of empty values is not known (every share equally likely).
double EmptyCountLog(std::size_t empty, std::size_t n);

}  // namespace goodsfix::structure
