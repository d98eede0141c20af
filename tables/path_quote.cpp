/*
 * Searches a path for a double quote and throws the message built here if one turns up.
 */
#include "tables/path_quote.h"

#include "tables/error.h"

namespace goodsfix {

std::string QuoteInPathMessage(const std::string& path) {
  return "ОШИБКА! Имя файла содержит недопустимый символ '\"': " + path;
}

void RefuseQuoteInPath(const std::string& path) {
  // An empty path passes, having no quote to find.
  if (path.find('"') != std::string::npos) throw Error(QuoteInPathMessage(path));
}

}  // namespace goodsfix
