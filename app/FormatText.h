#pragma once

#include <fmt/printf.h>

#include <string>
#include <string_view>

// printf-style formatting of the program's texts. The "%I64d" family of
// 64-bit conversions is rewritten to its standard form here, once, so the
// texts can be used as they stand. A format that does not fit its
// arguments yields the format itself rather than stopping the program.
std::string NormalizePrintfFormat(std::string_view format);

// A flag as the log writes it.
inline const char* BoolText(bool b) { return b ? "TRUE" : "FALSE"; }

template <typename... Args>
std::string FormatText(std::string_view format, const Args&... args) {
  try {
    return fmt::sprintf(NormalizePrintfFormat(format), args...);
  } catch (const fmt::format_error&) {
    return std::string(format);
  }
}
