#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tools/cleanup/ITokenResolver.h"

// The tokens a rule set's folders may hold, for the places whose real path
// differs from device to device:
//   HKEY_..., HKLM\..., HKCU\..., HKCR\..., HKU\...  a registry string value,
//       named by its full path ("HKCU\Software\Vendor\Program\CacheFolder");
//   AVANTGO_CACHE, IE_CACHE, IE_HISTORY, IE_COOKIES, NETFRONT_CACHE  browser
//       folders from the registry, with fallbacks below the Windows folder
//       (none for NetFront);
//   WINDOWS, MY_DOCS, PROG_FILES  special folders;
//   CARD1 to CARD4  the folder name (no backslash) of the n-th storage card,
//       "Storage Card", "Storage Card2", ... when there are fewer cards.
// Every value must be a usable piece of a path: a folder token gives a full
// path below the root, and no value is empty or holds a "." or ".." step.
// A value that is not is refused like an unknown token, so that the path
// it stands in names nothing rather than the whole device.
class CPathTokens : public ITokenResolver {
 public:
  static constexpr int kCardTokens = 4;

  [[nodiscard]] bool ResolveToken(std::string_view token, std::string* value) override;
};

// The file masks the rule editors suggest, in the order they are offered.
inline constexpr std::array<const char*, 42> kSuggestedMasks = {
    "*",     "*.~*",  "*.2bp", "*.bak", "*.bin", "*.cab",  "*.chk", "*.cfg", "*.cpl", "*.bmp", "*.dat",
    "*.dll", "*.doc", "*.ebo", "*.exe", "*.gif", "*.htm",  "*.html", "*.ico", "*.inf", "*.ini", "*.jpe",
    "*.jpg", "*.jpeg", "*.lnk", "*.log", "*.mp3", "*.pdf", "*.png", "*.psw", "*.pwd", "*.pwi", "*.pwt",
    "*.pxl", "*.pxt", "*.tmp", "*.txt", "*.wav", "*.xlt", "*.xml", "*.xls", "*.zip",
};
