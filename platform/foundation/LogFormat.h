// printf-style formatting of log texts that carry numbers ("%ld words"). Any thread.
//
//   log.debug(logFormat("Script loaded — %ld words, %ld lines", words, lines));
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace cw {

__attribute__((format(printf, 1, 2))) inline std::string logFormat(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace cw
