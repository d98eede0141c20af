#include "tables/engine/write_target.h"

#include <vector>

#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/held_files.h"
#include "tables/engine/write_errors.h"

namespace goodsfix::engine {

namespace {

constexpr std::uint8_t kWriteProtected = 1;

// The fixed part looks like a table's: checked before the key is looked at,
// so that a file that is no table at all is not taken for an encrypted one.
bool PlausibleTable(const format::TableHeader& h) {
  return (h.fileType == format::kFileTypeKeyed || h.fileType == format::kFileTypeUnkeyed) &&
         h.fileVersionID >= format::kMinVersion && h.fileVersionID <= format::kMaxVersion &&
         h.maxTableSize >= 1 && h.maxTableSize <= 32 && h.recordSize > 0 &&
         h.headerSize >= format::kFixedHeaderSize;
}

std::vector<std::uint8_t> ReadStart(platform::File& file, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  bytes.resize(file.readAt(0, bytes.data(), n));
  return bytes;
}

format::TableHeader ReadHeader(platform::File& file, const std::string& path) {
  try {
    const auto fixed = ReadStart(file, format::kFixedHeaderSize + format::kExtensionSize);
    const format::TableHeader peek = format::DecodeFixedHeader(fixed);
    if (!PlausibleTable(peek)) throw format::FormatError("not a table");
    if (peek.encrypted()) throw EngineError(code::kNotSufficientTableRights, {TableContext(path)});
    const auto bytes = ReadStart(file, peek.headerSize);
    format::TableHeader header = format::ParseTableHeader(bytes);
    if (header.raw.size() != header.headerSize) {
      header.raw.assign(bytes.begin(), bytes.begin() + header.headerSize);
    }
    return header;
  } catch (const format::FormatError&) {
    throw EngineError(code::kHeaderCorrupt, {TableContext(path)});
  }
}

}  // namespace

WriteTarget OpenWriteTarget(const std::string& path) {
  if (!platform::FileExists(path)) throw EngineError(code::kNoSuchTable, {TableContext(path)});
  WriteTarget target;
  target.path = path;
  try {
    target.heldBySession = SessionHolds(path);
    if (target.heldBySession) {
      platform::File file = platform::File::Open(path, platform::OpenMode::kRead);
      target.header = ReadHeader(file, path);
    } else {
      target.hold = platform::File::Open(path, platform::OpenMode::kReadWrite,
                                         platform::Sharing::kDenyWrite);
      target.header = ReadHeader(target.hold, path);
    }
  } catch (const platform::SystemError& error) {
    throw OpenForWriteError(error, path);
  }
  if (target.header.writeProtected == kWriteProtected) {
    throw EngineError(code::kTableReadOnly, {TableContext(path)});
  }
  target.family = FindFamily(path);
  return target;
}

}  // namespace goodsfix::engine
