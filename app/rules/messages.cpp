/*
 * Builds the text that refuses a path outside the code page, and turns errors escaping an event
 * handler into a shown message.
 */
#include "app/rules/messages.h"

#include <exception>

namespace goodsfix::app {

std::string PathOutsideCodePageError(const std::string& shownPath, unsigned pageNumber) {
  return "ОШИБКА! Имя файла содержит символы, которых нет в кодовой странице " +
         std::to_string(pageNumber) + " (показаны как \"?\"): " + shownPath;
}

void RunGuarded(const std::function<void()>& handler,
                const std::function<void(const std::string&)>& showError) {
  try {
    handler();
  } catch (const std::exception& e) {
    // An exception thrown by showError itself is not caught here.
    showError(e.what());
  } catch (...) {
    showError(std::string(kUnexpectedError));
  }
}

}  // namespace goodsfix::app
