/*
 * Builds the user's text for a failed file operation, adding advice only when the error says
 * another program holds the file.
 */
#include "tables/held_file.h"

namespace goodsfix {

std::string HeldFileAdvice() {
  return "Файл занят другой программой: закройте Тарвел и другие программы, открывшие этот файл, "
         "и повторите попытку.";
}

std::string WithHeldFileAdvice(const std::string& message, const platform::SystemError& error) {
  return error.heldByAnother() ? message + "\r\n" + HeldFileAdvice() : message;
}

}  // namespace goodsfix
