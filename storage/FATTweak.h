#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reports how the system's storage manager is set up to mount cards (its
// plug-and-play delays and thread priority, and each card profile) in the
// application log. It only reads the registry and keeps no state.
class CFATTweak {
 public:
  // Trace lines only; both return true.
  static bool Initialize();
  static bool Finalize();

  // The storage-manager values, then every known card profile.
  static void GetSystemInfo();
  // One profile: keyName "" is the Profiles key itself.
  static void DumpSMProfileSettings(std::string_view keyName, std::string_view displayName);

  // Storage-manager values; kUnreadable when a value cannot be read.
  static constexpr uint32_t kUnreadable = 0xFFFFFFFF;
  static uint32_t GetPNPUnloadDelay();
  static uint32_t GetPnPWaitIoDelay();
  static uint32_t GetPNPThreadPrio256();

  // Values of a profile; kUnreadable, or an empty text, when they cannot
  // be read.
  static std::string GetFriendlyName(std::string_view keyName);
  static std::string GetStoreName(std::string_view keyName);
  static std::string GetFolder(std::string_view keyName);
  static uint32_t GetAutoFormat(std::string_view keyName);
  static uint32_t GetAutoMount(std::string_view keyName);
  static uint32_t GetAutoPart(std::string_view keyName);
  static std::string GetDefaultFileSystem(std::string_view keyName);
  static std::string GetDLL(std::string_view keyName);
};
