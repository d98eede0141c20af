// The records of a table as pxlib, an independent reader, reads them: the
// header's record count, in the order of the block chain, each record's raw
// bytes. The sweep's oracle for the undamaged tables and for the repairs'
// results. pxlib is never given a .MB (Debian's build crashes on them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace goodsfix::sweep {

struct PxlibRead {
  bool opened = false;
  std::size_t recordSize = 0;
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::string> errors;  // what pxlib complained of
};

PxlibRead PxlibRecords(const std::string& path);

}  // namespace goodsfix::sweep
