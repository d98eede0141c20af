// salvage_sweep: damages sample tables in every way bench/sweep/damage_cases.h
// lists, repairs each damaged copy in process (with the undamaged table as
// the intact table, and with an emptied copy of it), and prints per kind of
// damage what the repairs changed silently, lost, did not report, invented,
// put out of order, refused wrongly or warned of for nothing, and where
// `pxtool check` disagrees with the repair (bench/sweep/salvage_sweep.h
// defines each figure). Every figure but the flags should be zero.
//
//   salvage_sweep [--sample TABLE]... [--kind KIND]... [--quick] [--max-cases N]
//                 [--all-bits] [--packed-sizes N] [--samples DIR] [--tmp DIR]
//                 [--log FILE | -v] [--per-sample]
//
// TABLE is relative to the samples folder (GOODSFIX_SAMPLES, else
// ../shared/samples beside the checkout); KIND is sector, count, link, bit,
// packed or overwrite. --quick takes at most 12 cases per kind and table.
// The cases' files are written in --tmp (default /dev/shm where it exists).
// --log writes one line per repair with a fault (-v: to standard output).
// Exits with 1 when a figure that should be zero is not.
#ifndef GOODSFIX_HAVE_SWEEP
#include <cstdio>
int main() {
  std::puts("salvage_sweep needs pxlib (pxlib-dev) and a POSIX system");
  return 0;
}
#else
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/sweep/salvage_sweep.h"

namespace {

using namespace goodsfix::sweep;

const char kUsage[] =
    "usage: salvage_sweep [--sample TABLE]... [--kind sector|count|link|bit|packed|overwrite]...\n"
    "                     [--quick] [--max-cases N] [--all-bits] [--packed-sizes N]\n"
    "                     [--samples DIR] [--tmp DIR] [--log FILE | -v] [--per-sample]\n";

int Usage(const std::string& problem) {
  std::cerr << "salvage_sweep: " << problem << "\n" << kUsage;
  return 2;
}

std::string DefaultSamplesDir() {
  if (const char* env = std::getenv("GOODSFIX_SAMPLES"); env != nullptr && *env != '\0') return env;
  return GOODSFIX_DEFAULT_SAMPLES;
}

}  // namespace

int main(int argc, char** argv) {
  SweepOptions options;
  options.samplesDir = DefaultSamplesDir();
  if (std::filesystem::is_directory("/dev/shm")) options.tempRoot = "/dev/shm";
  std::vector<std::string> samples;
  std::vector<DamageKind> kinds;
  std::ofstream logFile;
  bool perSample = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--sample") samples.push_back(value());
      else if (arg == "--kind") {
        const std::string name = value();
        const auto kind = KindByName(name);
        if (!kind) return Usage("no kind of damage " + name);
        kinds.push_back(*kind);
      } else if (arg == "--quick") {
        options.maxCases = 12;
        options.cases.packedSizes = 60;
        options.cases.overwriteSeeds = 1;
      } else if (arg == "--max-cases") options.maxCases = std::stoul(value());
      else if (arg == "--all-bits") options.cases.allBits = true;
      else if (arg == "--packed-sizes") options.cases.packedSizes = std::stoul(value());
      else if (arg == "--samples") options.samplesDir = value();
      else if (arg == "--tmp") options.tempRoot = value();
      else if (arg == "--log") {
        logFile.open(value());
        options.log = &logFile;
      } else if (arg == "-v") options.log = &std::cout;
      else if (arg == "--per-sample") perSample = true;
      else if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
      } else return Usage("unknown argument " + arg);
    } catch (const std::exception& e) {
      return Usage(e.what());
    }
  }
  if (samples.empty()) samples = DefaultSamples();
  if (!kinds.empty()) options.kinds = kinds;

  std::vector<SampleFigures> all;
  bool clean = true;
  for (const std::string& sample : samples) {
    std::cerr << "sweeping " << sample << "\n";
    all.push_back(SweepSample(sample, options));
    for (const auto& [kind, figures] : all.back().byKind) clean = clean && figures.clean();
    if (perSample) PrintFigures(std::cout << "\n" << sample << ":\n", {all.back()});
  }
  if (perSample) std::cout << "\nall tables:\n";
  PrintFigures(std::cout, all);
  return clean ? 0 : 1;
}
#endif
