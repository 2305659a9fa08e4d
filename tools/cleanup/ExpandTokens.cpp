/*
 * Rebuilds a text in one pass from left to right, copying plain characters and asking the resolver
 * for each token; resolved values are not scanned again for tokens.
 */
#include "tools/cleanup/ExpandTokens.h"

#include "tools/cleanup/ITokenResolver.h"

bool ExpandTokens(std::string* text, ITokenResolver* pResolver, char delimiter) {
  std::string result;
  size_t position = 0;
  while (position < text->size()) {
    const char c = (*text)[position];
    if (c != delimiter) {
      result += c;
      ++position;
      continue;
    }
    const size_t start = position + 1;
    size_t end = text->find(delimiter, start);
    if (end == std::string::npos) end = text->size();
    std::string value;
    if (pResolver && !pResolver->ResolveToken(std::string_view(*text).substr(start, end - start), &value)) {
      text->clear();
      return true;
    }
    result += value;
    // An unclosed token leaves position at size + 1, which also ends the loop.
    position = end + 1;
  }
  *text = std::move(result);
  return true;
}
