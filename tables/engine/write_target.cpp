#include "tables/engine/write_target.h"

#include "platform/files.h"
#include "tables/engine/byte_source.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/header_read.h"
#include "tables/engine/held_files.h"
#include "tables/engine/write_errors.h"

namespace goodsfix::engine {

namespace {

constexpr std::uint8_t kWriteProtected = 1;

format::TableHeader ReadHeader(platform::File& file, const std::string& path) {
  FileSource source(&file);
  format::HeaderVerdict verdict = ReadTableHeader(source, source.size());
  if (verdict.encrypted) throw EngineError(code::kNotSufficientTableRights, {TableContext(path)});
  if (!verdict.sound()) throw EngineError(code::kHeaderCorrupt, {TableContext(path)});
  return std::move(verdict.header);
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
