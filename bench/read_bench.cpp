// Reading speed: writes a table of 1,000,000 records, reads it fully with
// our engine and with pxlib (decoding every field in both), and times the
// opening of tables of 1,000 to 1,000,000 records. Prints the figures and
// the ratios. Usage: read_bench [FOLDER] (default: a fresh temporary folder,
// removed at the end).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/engine/table_reader.h"
#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"
#include "tests/support/large_table.h"

#ifdef GOODSFIX_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

namespace {

using namespace goodsfix;
using Clock = std::chrono::steady_clock;

using testing::WriteLargeTable;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads every record and decodes every field; returns a checksum.
double ReadOurs(const std::string& path, std::uint64_t* count) {
  engine::TableReader reader(path);
  const auto& fields = reader.header().fields;
  engine::RecordView record;
  // Both readers add numbers and longs in record and field order. Floating-point addition depends
  // on order, so changing the order in one reader alone could make main report differing
  // checksums.
  double sum = 0;
  std::int64_t days = 0;  // decoded like the rest, kept out of the checksum
  std::string text;
  while (reader.next(&record)) {
    ++*count;
    for (const auto& f : fields) {
      const auto bytes = record.bytes.subspan(f.offset, f.width);
      // A field whose bytes are all zero is skipped before decoding and adds nothing, as a value
      // marked isnull adds nothing in ReadPxlib.
      if (format::IsAllZero(bytes)) continue;
      if (f.type == format::FieldType::kNumber) sum += format::DecodeDouble(bytes);
      else if (f.type == format::FieldType::kAlpha) text.assign(reinterpret_cast<const char*>(bytes.data()), strnlen(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      else if (f.type == format::FieldType::kLong) sum += static_cast<double>(format::DecodeInteger(bytes));
      else days += format::DecodeInteger(bytes);
    }
  }
  // Testing text and days here makes their decoded values count as used. The checksum becomes -1
  // when the last text decoded is empty or the other integers add up to 0.
  return text.empty() || days == 0 ? -1 : sum;
}

#ifdef GOODSFIX_HAVE_PXLIB
double ReadPxlib(const std::string& path, std::uint64_t* count) {
  pxdoc_t* doc = PX_new();
  // A failed open returns -1 and leaves the count as it was, so main prints 0 records for pxlib.
  if (PX_open_file(doc, path.c_str()) < 0) return -1;
  const int records = PX_get_num_records(doc);
  const int fields = PX_get_num_fields(doc);
  double sum = 0;
  for (int i = 0; i < records; ++i) {
    pxval_t** values = PX_retrieve_record(doc, i);
    // A record that cannot be retrieved is left out of the count, so the printed total falls short
    // of the other reader's.
    if (values == nullptr) continue;
    ++*count;
    for (int f = 0; f < fields; ++f) {
      if (!values[f]->isnull) {
        // The text is a separate allocation reached only through the value, so it must be freed
        // before the value, and the values before the array that points to them.
        if (values[f]->type == pxfAlpha) doc->free(doc, values[f]->value.str.val);
        else if (values[f]->type == pxfNumber) sum += values[f]->value.dval;
        else if (values[f]->type == pxfLong) sum += static_cast<double>(values[f]->value.lval);
      }
      doc->free(doc, values[f]);
    }
    doc->free(doc, values);
  }
  PX_close(doc);
  PX_delete(doc);
  return sum;
}
#endif

// Opens the table and reads its first record, reps times; seconds per open.
double TimeOpen(const std::string& path, int reps) {
  const auto start = Clock::now();
  for (int i = 0; i < reps; ++i) {
    // The reader lives inside the loop, so each repetition pays for opening, the first read and
    // the destructor.
    engine::TableReader reader(path);
    engine::RecordView record;
    reader.next(&record);
  }
  // reps must be above zero; 2000 repetitions taking 0.1 s give 0.00005 s, printed by main as 50.0
  // us.
  return Seconds(start) / reps;
}

}  // namespace

int main(int argc, char** argv) {
  const bool own = argc < 2;
  const std::string folder = own ? platform::MakeTempDirectory("goodsfix-bench-") : argv[1];
  const std::string big = folder + "/million.db";
  auto start = Clock::now();
  WriteLargeTable(big, 1000000);
  std::printf("wrote 1,000,000 records in %.2f s\n", Seconds(start));

  std::uint64_t ours = 0;
  start = Clock::now();
  const double ourSum = ReadOurs(big, &ours);
  const double ourTime = Seconds(start);
  std::printf("full read, ours:  %llu records in %.3f s\n", static_cast<unsigned long long>(ours), ourTime);
#ifdef GOODSFIX_HAVE_PXLIB
  std::uint64_t theirs = 0;
  start = Clock::now();
  const double pxSum = ReadPxlib(big, &theirs);
  const double pxTime = Seconds(start);
  std::printf("full read, pxlib: %llu records in %.3f s\n", static_cast<unsigned long long>(theirs), pxTime);
  // Above 1 means our engine is faster: 2.0 s against 0.1 s prints 20.0. The sums are compared
  // exactly, without a tolerance.
  std::printf("ratio pxlib / ours: %.1f (goal: at least 20)%s\n", pxTime / ourTime,
              ourSum == pxSum ? "" : "  [checksums differ]");
#else
  (void)ourSum;
  std::printf("pxlib not available: no comparison\n");
#endif

  std::printf("open and read the first record:\n");
  double smallest = 0;
  for (std::uint32_t records : {1000u, 100000u, 1000000u}) {
    const std::string path = folder + "/open" + std::to_string(records) + ".db";
    WriteLargeTable(path, records);
    TimeOpen(path, 50);  // warm the cache
    const double perOpen = TimeOpen(path, 2000);
    // Zero marks the first pass, so the base is the time for the 1,000-record table, not the
    // shortest time. With 20 us there, 25 us for a larger table prints x1.25.
    if (smallest == 0) smallest = perOpen;
    std::printf("  %8u records: %7.1f us  (x%.2f of the smallest)\n", records, perOpen * 1e6, perOpen / smallest);
  }
  // A folder named on the command line is kept, along with the tables written into it.
  if (own) platform::RemoveTree(folder);
  return 0;
}
