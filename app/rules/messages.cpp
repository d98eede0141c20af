#include "app/rules/messages.h"

namespace goodsfix::app {

std::string PathOutsideCodePageError(const std::string& shownPath, unsigned pageNumber) {
  return "ОШИБКА! Имя файла содержит символы, которых нет в кодовой странице " +
         std::to_string(pageNumber) + " (показаны как \"?\"): " + shownPath;
}

}  // namespace goodsfix::app
