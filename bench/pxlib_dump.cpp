// pxlib_dump TABLE: the record lines of `pxtool dump` (no '#' lines),
// written by a dumper built on pxlib the plain way: PX_retrieve_record for
// every record, values formatted with printf, written through stdio. The
// yardstick dump_bench measures pxtool against. Knows the field types of
// the benchmark table and the other simple ones (A, S, I, +, N, $, D, L).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#ifdef GOODSFIX_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}

namespace {

void PutEscaped(const char* text, int length) {
  for (int i = 0; i < length && text[i] != '\0'; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\\') std::fputs("\\\\", stdout);
    else if (b < 0x20 || b >= 0x7F) std::printf("\\x%02X", b);
    else std::putchar(b);
  }
}

void PutDouble(double value) {
  char buffer[64];
  for (int precision : {15, 16, 17}) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (precision == 17 || std::strtod(buffer, nullptr) == value) break;
  }
  std::fputs(buffer, stdout);
}

// Day 1 is 0001-01-01 (proleptic Gregorian).
void PutDate(long day) {
  const long z = day + 305;  // days from 0000-03-01
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  std::printf("%s%04ld-%02ld-%02ld", y < 0 ? "-" : "", y < 0 ? -y : y, m, d);
}

bool PutValue(const pxfield_t& field, const pxval_t& value) {
  if (value.isnull) {
    std::fputs("\\N", stdout);
    return true;
  }
  switch (field.px_ftype) {
    case pxfAlpha: PutEscaped(value.value.str.val, value.value.str.len); return true;
    case pxfShort: case pxfLong: case pxfAutoInc: std::printf("%ld", value.value.lval); return true;
    case pxfNumber: case pxfCurrency: PutDouble(value.value.dval); return true;
    case pxfDate: PutDate(value.value.lval); return true;
    case pxfLogical: std::putchar(value.value.lval ? 'T' : 'F'); return true;
    default: return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pxlib_dump TABLE\n");
    return 2;
  }
  PX_boot();
  pxdoc_t* doc = PX_new();
  if (PX_open_file(doc, argv[1]) < 0) return 1;
  const int records = PX_get_num_records(doc);
  const int fields = PX_get_num_fields(doc);
  const pxfield_t* descriptors = PX_get_fields(doc);
  for (int r = 0; r < records; ++r) {
    pxval_t** values = PX_retrieve_record(doc, r);
    if (values == nullptr) return 1;
    for (int f = 0; f < fields; ++f) {
      if (f > 0) std::putchar('\t');
      if (!PutValue(descriptors[f], *values[f])) {
        std::fprintf(stderr, "pxlib_dump: field type %d is not handled\n", descriptors[f].px_ftype);
        return 1;
      }
      if (!values[f]->isnull && values[f]->type == pxfAlpha) doc->free(doc, values[f]->value.str.val);
      doc->free(doc, values[f]);
    }
    doc->free(doc, values);
    std::putchar('\n');
  }
  PX_close(doc);
  PX_delete(doc);
  PX_shutdown();
  return std::fflush(stdout) == 0 ? 0 : 1;
}

#else

int main() {
  std::fprintf(stderr, "pxlib_dump: built without pxlib (install pxlib-dev)\n");
  return 1;
}

#endif
