#pragma once

#include <string>
#include <string_view>

// The file a shortcut (.lnk) starts: the quoted path of its command line,
// or the text up to the first space when it is not quoted. false when the
// shortcut cannot be read or names no file (a shell item).
bool ReadShortcutTarget(std::string_view path, std::string* target);
