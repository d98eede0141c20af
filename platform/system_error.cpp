/*
 * Builds the message of a SystemError from the operation, the path and the system's reason,
 * leaving out an empty path or reason with its separator.
 */
#include "platform/files.h"

namespace goodsfix::platform {

namespace {

std::string Describe(int code, const std::string& operation, const std::string& path) {
  std::string text = operation;
  if (!path.empty()) text += " " + path;
  const std::string reason = SystemErrorText(code);
  if (!reason.empty()) text += ": " + reason;
  return text;
}

}  // namespace

SystemError::SystemError(int code, const std::string& operation, const std::string& path)
    : std::runtime_error(Describe(code, operation, path)), code_(code), path_(path) {}

// Looks the reason up again from the stored code, without operation or path.
std::string SystemError::systemText() const { return SystemErrorText(code_); }

}  // namespace goodsfix::platform
