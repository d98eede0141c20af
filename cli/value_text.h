// Text forms of numbers, dates and times shared by the dump formats, written
// onto the end of a caller's buffer so that a dump of millions of values
// allocates nothing per value.
//
//   double     the shortest of %.15g, %.16g, %.17g that reads back as the
//              same value (C locale; "inf", "-inf", "nan" as printf has them)
//   date       YYYY-MM-DD from a day number (day 1 = 0001-01-01); years
//              before 1 astronomical, written -YYYY
//   time       HH:MM:SS.mmm from milliseconds, a minus sign before it when
//              negative
//   timestamp  date, a space, time, from milliseconds since day 0 rounded to
//              the millisecond; the double form when out of range
#pragma once

#include <cstdint>

#include "cli/text_buffer.h"

namespace goodsfix::cli {

void AppendDouble(TextBuffer& out, double value);
void AppendDate(TextBuffer& out, std::int64_t dayNumber);
void AppendTime(TextBuffer& out, std::int64_t milliseconds);
void AppendTimestamp(TextBuffer& out, double milliseconds);
void AppendInteger(TextBuffer& out, std::int64_t value);

}  // namespace goodsfix::cli
