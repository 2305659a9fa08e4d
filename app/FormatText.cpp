/*
 * Copies a printf format while turning the "I64" length prefix into "ll", so "%5I64d" becomes
 * "%5lld".
 */
#include "app/FormatText.h"

std::string NormalizePrintfFormat(std::string_view format) {
  static constexpr std::string_view kMicrosoft64 = "I64";
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    out += format[i];
    if (format[i] != '%') continue;
    // Copied as a pair, so the second percent sign cannot start a conversion: "%%I64d" stays as it
    // is.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += format[++i];
      continue;
    }
    // Copy flags, width and precision, then swap "I64" for "ll".
    size_t j = i + 1;
    while (j < format.size() && std::string_view("-+ #0123456789.*").find(format[j]) != std::string_view::npos) ++j;
    out.append(format.substr(i + 1, j - i - 1));
    if (format.substr(j, kMicrosoft64.size()) == kMicrosoft64) {
      out += "ll";
      j += kMicrosoft64.size();
    }
    // j is the first character not yet copied; the loop's ++i lands on it.
    i = j - 1;
  }
  return out;
}
