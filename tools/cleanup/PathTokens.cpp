#include "tools/cleanup/PathTokens.h"

#include "app/FormatText.h"
#include "app/RegHelpers.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"

namespace {

constexpr std::string_view kRegistryPrefixes[] = {"HKEY", "HKLM", "HKCU", "HKCR"};
constexpr std::string_view kUsersPrefix = "HKU\\";
constexpr size_t kPrefixLength = 4;

constexpr const char* kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kAvantGoKey = "Software\\AvantGo";
constexpr const char* kAvantGoValue = "DatabaseLocation";
// NetFront 3.2 first, then 3.1.
constexpr const char* kNetFrontKeys[] = {"Software\\ACCESS\\NetFront32\\BrowserPref",
                                         "Software\\ACCESS\\NetFront31\\BrowserPref"};
constexpr const char* kNetFrontValue = "L2CacheDir";
constexpr std::string_view kCardToken = "CARD";

// A browser folder kept in the registry, with the folder below the
// Windows folder it is in when the registry does not say.
struct RegistryFolder {
  std::string_view token;
  const char* key;
  const char* value;
  const char* fallback;  // "%s\Name" with the Windows folder
};

constexpr RegistryFolder kRegistryFolders[] = {
    {"AVANTGO_CACHE", kAvantGoKey, kAvantGoValue, "%s\\AvantGo"},
    {"IE_CACHE", kShellFoldersKey, "Cache", "%s\\Temporary Internet Files"},
    {"IE_HISTORY", kShellFoldersKey, "History", "%s\\History"},
    {"IE_COOKIES", kShellFoldersKey, "Cookies", "%s\\Cookies"},
};

struct SpecialFolder {
  std::string_view token;
  int folder;
};

constexpr SpecialFolder kSpecialFolders[] = {
    {"WINDOWS", CSystem::kFolderWindows},
    {"MY_DOCS", CSystem::kFolderPersonal},
    {"PROG_FILES", CSystem::kFolderProgramFiles},
};

// A value may stand in a path when it is not empty and no step of it is
// "." or ".."; a folder must moreover be a full path below the root.
bool IsUsableValue(std::string_view value, bool bFolder) {
  if (bFolder && (value.size() < 2 || value[0] != '\\')) return false;
  bool bNamed = false;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find('\\', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view step = value.substr(start, end - start);
    if (step == "." || step == "..") return false;
    bNamed = bNamed || !step.empty();
    start = end + 1;
  }
  return bNamed;
}

bool IsRegistryToken(std::string_view token) {
  if (token.size() < kPrefixLength) return false;
  const std::string_view prefix = token.substr(0, kPrefixLength);
  for (std::string_view root : kRegistryPrefixes)
    if (platform::EqualsNoCase(prefix, root)) return true;
  return platform::EqualsNoCase(prefix, kUsersPrefix);
}

[[nodiscard]] bool ReadRegistryToken(std::string_view token, std::string* value) {
  platform::RegKey root = platform::kRegKeyNone;
  std::string keyPath;
  std::string valueName;
  if (!RegTextToKey(token, &root, &keyPath, &valueName) || root == platform::kRegKeyNone) return false;
  return RegReadString(value, keyPath, valueName, root);
}

// A folder value read from the registry, if it is a usable folder.
[[nodiscard]] bool ReadRegistryFolder(const char* key, const char* name, std::string* value) {
  return RegReadString(value, key, name, platform::kHKeyCurrentUser) && IsUsableValue(*value, true);
}

// n of CARDn, 0 for any other token.
int CardNumber(std::string_view token) {
  if (token.size() != kCardToken.size() + 1 || !platform::EqualsNoCase(token.substr(0, kCardToken.size()), kCardToken))
    return 0;
  const int n = token.back() - '0';
  return n >= 1 && n <= CPathTokens::kCardTokens ? n : 0;
}

// The folder name of the n-th storage card; file stores and network
// volumes do not count.
std::string CardFolder(int n) {
  int nCards = 0;
  for (int i = 0; i < CFSUtil::GetVolumeCount(); ++i) {
    const FATINFO* volume = CFSUtil::GetVolumeFI(i);
    if (volume && volume->bStorageCard && ++nCards == n) return volume->strFolder;
  }
  return n == 1 ? LoadStringText(kStrStorageCard) : FormatText(LoadStringText(kStrStorageCardNumbered), n);
}

[[nodiscard]] bool Resolve(std::string_view token, std::string* value) {
  if (IsRegistryToken(token)) return ReadRegistryToken(token, value) && IsUsableValue(*value, false);
  for (const RegistryFolder& folder : kRegistryFolders) {
    if (!platform::EqualsNoCase(token, folder.token)) continue;
    if (ReadRegistryFolder(folder.key, folder.value, value)) return true;
    const std::string windows = CSystem::GetSpecialFolder(CSystem::kFolderWindows);
    *value = FormatText(folder.fallback, windows);
    return IsUsableValue(windows, true);
  }
  for (const SpecialFolder& folder : kSpecialFolders) {
    if (!platform::EqualsNoCase(token, folder.token)) continue;
    *value = CSystem::GetSpecialFolder(folder.folder);
    return IsUsableValue(*value, true);
  }
  if (const int n = CardNumber(token)) {
    *value = CardFolder(n);
    return IsUsableValue(*value, false) && value->find('\\') == std::string::npos;
  }
  if (platform::EqualsNoCase(token, "NETFRONT_CACHE")) {
    for (const char* key : kNetFrontKeys)
      if (ReadRegistryFolder(key, kNetFrontValue, value)) return true;
  }
  return false;
}

}  // namespace

bool CPathTokens::ResolveToken(std::string_view token, std::string* value) {
  value->clear();
  if (Resolve(token, value)) return true;
  value->clear();
  return false;
}
