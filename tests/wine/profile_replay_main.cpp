// profile_replay.exe FILE: runs the profile sequence through the system's
// private-profile functions and prints its transcript.
#include <cstdio>

#include "tests/wine/profile_sequence.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: profile_replay FILE\n");
    return 2;
  }
  const std::string transcript = goodsfix::testing::RunProfileSequence(argv[1]);
  std::fwrite(transcript.data(), 1, transcript.size(), stdout);
  return 0;
}
