#pragma once

#include <string_view>

// The system's own areas of the registry, whose keys it relies on. The
// empty-key scan passes over everything in them under HKEY_LOCAL_MACHINE
// (a plain prefix of characters, as the system compares them); the
// orphaned-settings search never offers one of these keys, under any root.
inline constexpr std::string_view kSystemKeyAreas[] = {"TAPI", "Software\\Microsoft", "Comm\\ConMgr\\Providers"};
