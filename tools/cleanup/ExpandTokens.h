#pragma once

#include <string>

class ITokenResolver;

// Replaces every token of text (the text between an opening and a closing
// delimiter, or up to the end when no delimiter closes it) by its value
// from the resolver; text outside tokens stays as it is. A token the
// resolver does not know empties the whole text, so a path never loses a
// part and names some other, wider folder. Without a resolver the tokens
// are dropped. Always true.
bool ExpandTokens(std::string* text, ITokenResolver* pResolver, char delimiter);
