// The texts of the lab's one-line messages.
#include "lab/base/lab_errors.h"

#include <cstring>

namespace pendula::lab {

std::string inQuotes(const std::string& value) {
  std::string text = "\"";
  for (char c : value) {
    if (c >= 32 && c <= 126) {
      text += c;
    } else {
      static const char digits[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      text += "\\x";
      text += digits[byte >> 4];
      text += digits[byte & 15];
    }
  }
  return text + "\"";
}

std::string fileProblem(const std::string& path, const std::string& doing, int error) {
  return "cannot " + doing + " " + inQuotes(path) + ": " + std::strerror(error);
}

}  // namespace pendula::lab
