// Files the engine's session holds locked between statements on behalf of
// the operation running on the calling thread (the repair holds the result
// it builds from the moment it creates it). Another program, or another run, meets them locked; a
// statement of this session writes such a file as its own: it does not
// lock it again, and the new file that replaces it is held in its place.
#pragma once

#include <optional>
#include <string>

#include "platform/files.h"

namespace goodsfix::engine {

// The session holds file (open and locked) until it is handed back.
void HoldFile(platform::File file);

// True when the file path names now is one the session holds.
bool SessionHolds(const std::string& path);

// Hands back the held file that path names now; nothing when the session
// holds no such file.
std::optional<platform::File> ReleaseHeldFile(const std::string& path);

}  // namespace goodsfix::engine
