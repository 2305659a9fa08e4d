/*
 * Reads the storage manager's settings from the local-machine registry and writes them to the log;
 * it changes none of them. GetSystemInfo drives the report: first the global delays and thread
 * priority, then one block for each entry of the profile table. The getters keep no state, so each
 * call reads the registry afresh. A number that cannot be read comes back as kUnreadable and a
 * text as an empty string, and the report shows these as "N/A" in the profile blocks.
 */
#include "storage/FATTweak.h"

#include "app/AppLog.h"
#include "app/RegHelpers.h"

namespace {

constexpr const char* kStorageManagerKey = "System\\StorageManager";
constexpr const char* kProfilesKey = "System\\StorageManager\\Profiles";
constexpr const char* kNotAvailable = "N/A";

// Pairs the registry subkey of a profile with the name used for it in the log.
struct ProfileName {
  const char* pchKeyName;
  const char* pchDisplayName;
};

// The profiles reported, in report order.
constexpr ProfileName kProfiles[] = {
    {"", "Default"},
    {"PCMCIA", "Compact Flash/PCMCIA"},
    {"SDMemory", "SD Card"},
    {"MMC", "MMC Card"},
    {"HDProfile", "Hard disk"},
    {"SDMMC", "SD/MMC card"},
};

// "SDMemory" gives System\StorageManager\Profiles\SDMemory. An empty name gives the Profiles key
// itself, without a trailing backslash.
std::string ProfileKey(std::string_view keyName) {
  if (keyName.empty()) return kProfilesKey;
  return FormatText("%s\\%s", kProfilesKey, keyName);
}

// RegReadDWORD leaves 0 behind for a missing value, which is a real
// setting here; only its result tells a missing value apart.
uint32_t ReadNumber(std::string_view key, std::string_view name) {
  uint32_t value = 0;
  if (!RegReadDWORD(&value, key, name, platform::kHKeyLocalMachine)) return CFATTweak::kUnreadable;
  return value;
}

// The read result is ignored, so a missing value and one stored as empty text look the same to
// callers.
std::string ReadText(std::string_view key, std::string_view name) {
  std::string text;
  RegReadString(&text, key, name, platform::kHKeyLocalMachine);
  return text;
}

std::string TextOrNotAvailable(const std::string& text) { return text.empty() ? kNotAvailable : text; }

// The unreadable marker has to be tested first, or a missing switch would be shown as if it had
// been set. Any other value that is not 0 counts as TRUE.
std::string SwitchText(uint32_t value) {
  if (value == CFATTweak::kUnreadable) return kNotAvailable;
  return value ? "TRUE" : "FALSE";
}

}  // namespace

// There is nothing to set up, so the getters do not depend on this call.
bool CFATTweak::Initialize() {
  LogInfo("CFATTweak::Initialize()...");
  LogInfo("CFATTweak::Initialize()");
  return true;
}

bool CFATTweak::Finalize() {
  LogInfo("CFATTweak::Finalize()...");
  LogInfo("CFATTweak::Finalize()");
  return true;
}

void CFATTweak::GetSystemInfo() {
  LogInfo("CFATTweak::GetSystemInfo()...");
  // Kept in a variable because the PnPWaitIoDelay line below falls back on it when that setting
  // cannot be read.
  const uint32_t dwUnloadDelay = GetPNPUnloadDelay();
  if (dwUnloadDelay == kUnreadable) {
    LogNotice("  PNPUnloadDelay: N/A");
  } else {
    LogNotice("  PNPUnloadDelay: %d milliseconds", dwUnloadDelay);
  }
  const uint32_t dwWaitDelay = GetPnPWaitIoDelay();
  if (dwWaitDelay == kUnreadable) {
    LogNotice("  PnPWaitIoDelay: %d milliseconds (assuming same as PNPUnloadDelay)", dwUnloadDelay);
  } else {
    LogNotice("  PnPWaitIoDelay: %d milliseconds", dwWaitDelay);
  }
  const uint32_t dwThreadPriority = GetPNPThreadPrio256();
  if (dwThreadPriority == kUnreadable) {
    LogNotice("  FSDMGR PNP thread priority: N/A");
  } else {
    LogNotice("  FSDMGR PNP thread priority: %d", dwThreadPriority);
  }
  // Profiles are not checked for existence first; one that is absent from the registry still gets
  // its block, filled with "N/A".
  for (const ProfileName& profile : kProfiles) DumpSMProfileSettings(profile.pchKeyName, profile.pchDisplayName);
  LogInfo("CFATTweak::GetSystemInfo()");
}

// keyName selects the registry key, while displayName appears only in the opening log line.
void CFATTweak::DumpSMProfileSettings(std::string_view keyName, std::string_view displayName) {
  LogInfo("CFATTweak::DumpSMProfileSettings('%s')...", displayName);
  LogNotice("  Friendly file system name: %s", TextOrNotAvailable(GetFriendlyName(keyName)));
  LogNotice("  Store name: %s", TextOrNotAvailable(GetStoreName(keyName)));
  LogNotice("  Base mount name: %s", TextOrNotAvailable(GetFolder(keyName)));
  LogNotice("  Auto-format: %s", SwitchText(GetAutoFormat(keyName)));
  LogNotice("  Auto-mount: %s", SwitchText(GetAutoMount(keyName)));
  LogNotice("  Auto-partition: %s", SwitchText(GetAutoPart(keyName)));
  LogNotice("  Default file system: %s", TextOrNotAvailable(GetDefaultFileSystem(keyName)));
  LogNotice("  File system module: %s", TextOrNotAvailable(GetDLL(keyName)));
  LogInfo("CFATTweak::DumpSMProfileSettings()");
}

// Compare the result with kUnreadable before using it as a number of milliseconds; 0 is a valid
// setting.
uint32_t CFATTweak::GetPNPUnloadDelay() { return ReadNumber(kStorageManagerKey, "PNPUnloadDelay"); }

uint32_t CFATTweak::GetPnPWaitIoDelay() { return ReadNumber(kStorageManagerKey, "GetPnPWaitIoDelay"); }

uint32_t CFATTweak::GetPNPThreadPrio256() { return ReadNumber(kStorageManagerKey, "PNPThreadPrio256"); }

// Like the other profile getters, looks only in the profile's own key. A value missing there is
// not looked up in the parent Profiles key.
std::string CFATTweak::GetFriendlyName(std::string_view keyName) {
  return ReadText(ProfileKey(keyName), "FriendlyName");
}

std::string CFATTweak::GetStoreName(std::string_view keyName) { return ReadText(ProfileKey(keyName), "Name"); }

std::string CFATTweak::GetFolder(std::string_view keyName) { return ReadText(ProfileKey(keyName), "Folder"); }

// Returns the raw number rather than a bool, so that callers can tell a switch set to 0 from one
// that is missing.
uint32_t CFATTweak::GetAutoFormat(std::string_view keyName) {
  return ReadNumber(ProfileKey(keyName), "AutoFormat");
}

uint32_t CFATTweak::GetAutoMount(std::string_view keyName) { return ReadNumber(ProfileKey(keyName), "AutoMount"); }

uint32_t CFATTweak::GetAutoPart(std::string_view keyName) { return ReadNumber(ProfileKey(keyName), "AutoPart"); }

std::string CFATTweak::GetDefaultFileSystem(std::string_view keyName) {
  return ReadText(ProfileKey(keyName), "DefaultFileSystem");
}

std::string CFATTweak::GetDLL(std::string_view keyName) { return ReadText(ProfileKey(keyName), "DLL"); }
