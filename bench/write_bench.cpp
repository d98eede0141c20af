// DELETE plus INSERT ... SELECT of a table of 1,000,000 records, side by
// side with copying the source file with cp, in one run.
//
//   write_bench [RECORDS] [SAMPLES_DIR]
//
// SAMPLES_DIR defaults to $GOODSFIX_SAMPLES, else ../shared/samples (from
// the checkout's top folder).
//
// Builds the source from the header and records of ORDERS.DB (keyed, 71-byte
// records, 2 KB blocks) with ascending keys, copies ORDERS.DB and ORDERS.PX
// as the target, then times, side by side in each round: cp of the source,
// cp followed by sync of the copy (the statements flush their files to the
// disk before they rename them into place), and the two statements through
// the query object. Prints the medians, their ratios and the process's peak
// memory.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/engine/query.h"
#include "tables/engine/table_reader.h"
#include "tables/format/block_packer.h"
#include "tables/format/field_codec.h"
#include "tables/format/header_counters.h"

namespace {

namespace fmt = goodsfix::format;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes a keyed table of n records with keys 1..n, streaming.
void MakeSource(const std::string& sample, const std::string& path, std::uint32_t n) {
  goodsfix::engine::TableReader reader(sample);
  const fmt::TableHeader& h = reader.header();
  goodsfix::engine::RecordView view;
  reader.next(&view);
  std::vector<std::uint8_t> record(view.bytes.begin(), view.bytes.end());
  goodsfix::platform::File out =
      goodsfix::platform::File::Open(path, goodsfix::platform::OpenMode::kCreate);
  out.write(h.raw.data(), h.headerSize);
  fmt::BlockPacker packer(h.recordSize, h.blockSize(), [&](const fmt::PackedBlock& block) {
    out.write(block.bytes.data(), block.bytes.size());
  });
  for (std::uint32_t i = 1; i <= n; ++i) {
    fmt::EncodeDouble(fmt::MutableBytes(record.data(), 8), static_cast<double>(i));
    packer.add(record);
  }
  packer.finish();
  std::vector<std::uint8_t> header(h.raw.begin(), h.raw.begin() + h.headerSize);
  fmt::DataCounters counters;
  counters.records = n;
  counters.blocks = static_cast<std::uint16_t>(packer.blocksWritten());
  fmt::WriteDataCounters(header, counters);
  out.writeAt(0, header.data(), header.size());
  out.close();
}

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

constexpr int kRounds = 5;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return Seconds(start);
}

void Exec(const std::string& sql) {
  goodsfix::engine::Query query;
  query.setSql(sql);
  query.execSql();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint32_t n = argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 1000000;
  const char* fromEnvironment = std::getenv("GOODSFIX_SAMPLES");
  const std::string samples = argc > 2                               ? argv[2]
                              : fromEnvironment && *fromEnvironment ? fromEnvironment
                                                                    : "../shared/samples";
  const std::string dir = goodsfix::platform::MakeTempDirectory("goodsfix-bench-");
  const std::string source = dir + "/SOURCE.DB";
  const std::string target = dir + "/TARGET.DB";
  try {
    MakeSource(samples + "/paradoxdriver/db/ORDERS.DB", source, n);
    goodsfix::platform::CopyFile(samples + "/paradoxdriver/db/ORDERS.DB", target);
    goodsfix::platform::CopyFile(samples + "/paradoxdriver/db/ORDERS.PX", dir + "/TARGET.PX");
    const long before = PeakKilobytes();
    std::vector<double> cp, cpSync, engine;
    for (int round = 1; round <= kRounds; ++round) {
      cp.push_back(TimeCommand("cp '" + source + "' '" + dir + "/COPY.DB'"));
      cpSync.push_back(TimeCommand("cp '" + source + "' '" + dir + "/COPY2.DB' && sync '" + dir +
                                   "/COPY2.DB'"));
      const auto start = Clock::now();
      const std::clock_t cpuStart = std::clock();
      Exec("DELETE FROM \"" + target + "\"");
      Exec("INSERT INTO \"" + target + "\" SELECT * FROM \"" + source + "\"");
      engine.push_back(Seconds(start));
      const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
      std::printf("round %d: cp %.3f s, cp + sync %.3f s, DELETE + INSERT %.3f s (%.3f s of "
                  "processor time)\n",
                  round, cp.back(), cpSync.back(), engine.back(), cpu);
    }
    const double size = static_cast<double>(
        goodsfix::platform::File::Open(source, goodsfix::platform::OpenMode::kRead).size());
    std::printf("%u records, %.1f MB; medians of %d rounds: cp %.3f s, cp + sync %.3f s, "
                "DELETE + INSERT %.3f s; ratio to cp %.2f, to cp + sync %.2f\n",
                n, size / 1e6, kRounds, Median(cp), Median(cpSync), Median(engine),
                Median(engine) / Median(cp), Median(engine) / Median(cpSync));
    std::printf("peak memory: %ld kB before the statements, %ld kB after\n", before, PeakKilobytes());
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    goodsfix::platform::RemoveTree(dir);
    return 1;
  }
  goodsfix::engine::ShutdownEngine();
  goodsfix::platform::RemoveTree(dir);
  return 0;
}
