#pragma once

#include <string>
#include <string_view>

#include "tools/shortcuts/LinkText.h"

// The device's shortcut files, read and written through the device's file
// system in its code page (see LinkText for their text).
//
// This is the one reader and writer of shortcut files on the device: the
// invalid-shortcut finder, the launcher and the folder picker all go
// through it.

// Reads a shortcut file in the device's code page.
LinkRead ReadLinkText(std::string_view path, std::u16string* pText);
// The target of a shortcut file, empty when it has none (it cannot be
// read, is too small or too large, or is a shell item).
LinkRead ReadLinkTarget(std::string_view path, std::string* pTarget);

// Writes a shortcut's text to path in the device's code page, replacing
// any file there in one step. false when the text would take
// kLinkFileLimit bytes or more, or the write failed (last error set).
[[nodiscard]] bool WriteLinkText(std::string_view path, std::string_view text);
