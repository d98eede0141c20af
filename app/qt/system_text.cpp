/*
 * Converts text by explicit length in both directions, so a NUL inside it does not cut it short;
 * ToSystem() may lose characters that the system's code page lacks.
 */
#include "app/qt/system_text.h"

#include <QByteArray>

namespace goodsfix::app {

QString FromSystem(const std::string& bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToSystem(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromUtf8(std::u8string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace goodsfix::app
