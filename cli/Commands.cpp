#include "cli/Commands.h"

#include <charconv>
#include <iostream>
#include <regex>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "boot/BootSequence.h"
#include "cli/DeviceSession.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/host/cards/CardAttacher.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/registry/HostRegistry.h"

namespace cli {

namespace {

using platform::host::HostDevice;

// Where a setting lives. Besides the settings table there are the ROM size
// cache (global) and the remembered message-box answers "DS<id>" (profile).
[[nodiscard]] bool FindScope(const std::string& key, SettingDef::Scope* scope, SettingDef::Kind* kind) {
  if (const SettingDef* def = g_Cfg.FindSetting(key)) {
    *scope = def->scope;
    *kind = def->kind == SettingDef::kString ? SettingDef::kString : SettingDef::kDword;
    return true;
  }
  *kind = SettingDef::kDword;
  if (key == "ROMFileSize") {
    *scope = SettingDef::kGlobal;
    return true;
  }
  if (std::regex_match(key, std::regex("DS[0-9]+"))) {
    *scope = SettingDef::kProfile;
    return true;
  }
  std::cerr << "klemmick-cli: unknown setting '" << key << "'\n";
  return false;
}

// Every scope but the global one leads to the profile key, so a setting given a further scope
// would land there too.
std::string KeyOf(SettingDef::Scope scope) {
  return scope == SettingDef::kGlobal ? std::string(kSettingsRoot) : CCfg::ProfileKey();
}

// Accepts decimal (also negative) and 0x hexadecimal 32-bit numbers.
[[nodiscard]] bool ParseDword(const std::string& text, uint32_t* value) {
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  int64_t number = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, number, hex ? 16 : 10);
  if (ec != std::errc() || ptr != end || begin == end || number < INT32_MIN || number > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

int MakeDevice(const std::string& folder, bool demo) {
  std::string error;
  const bool ok = demo ? platform::host::DeviceFactory::CreateDemo(folder, KLEMMICK_RESOURCES, &error)
                       : platform::host::DeviceFactory::CreateEmpty(folder, KLEMMICK_RESOURCES, &error);
  if (!ok) {
    std::cerr << "klemmick-cli: " << error << "\n";
    return kExitError;
  }
  return kExitOk;
}

int Boot(const std::string& device, bool printLog) {
  // The session is opened with false because the boot sequence is called here, where its result
  // decides the exit code.
  DeviceSession open(device, false);
  if (!open) return kExitError;
  const bool booted = BootApplication();
  // The shutdown also follows a failed boot, and comes before the log is read so that lines
  // written while shutting down are printed too.
  ShutdownApplication();
  if (printLog) {
    platform::File log;
    const std::string path = g_AppLogSettings.strFolder + "\\Klemmick.log";
    if (log.Open(path, platform::File::kRead, platform::File::kOpenExisting)) {
      char buffer[4096];
      size_t done = 0;
      while (log.Read(buffer, sizeof buffer, &done) && done > 0) std::cout.write(buffer, done);
    } else {
      // A missing log is only reported; the exit code still tells how the boot went.
      std::cerr << "klemmick-cli: no log file was written (" << path << ")\n";
    }
  }
  return booted ? kExitOk : kExitBootFailed;
}

int SettingsGet(const std::string& device, const std::string& key) {
  DeviceSession open(device, false);
  SettingDef::Scope scope;
  SettingDef::Kind kind;
  // The device is tested first, so a key is looked up only once the session is open.
  if (!open || !FindScope(key, &scope, &kind)) return kExitError;
  if (kind == SettingDef::kString) {
    std::string text;
    if (!RegReadString(&text, KeyOf(scope), key, platform::kHKeyLocalMachine)) {
      std::cerr << "klemmick-cli: " << key << " is not set\n";
      return kExitError;
    }
    std::cout << text << "\n";
    return kExitOk;
  }
  uint32_t value = 0;
  if (!RegReadDWORD(&value, KeyOf(scope), key, platform::kHKeyLocalMachine)) {
    std::cerr << "klemmick-cli: " << key << " is not set\n";
    return kExitError;
  }
  // Printed as signed, so a value set as 4294967295 reads back as -1.
  std::cout << static_cast<int32_t>(value) << "\n";
  return kExitOk;
}

int SettingsSet(const std::string& device, const std::string& key, const std::string& value) {
  DeviceSession open(device, false);
  SettingDef::Scope scope;
  SettingDef::Kind kind;
  if (!open || !FindScope(key, &scope, &kind)) return kExitError;
  bool written = false;
  if (kind == SettingDef::kString) {
    written = RegWriteString(value, KeyOf(scope), key, platform::kHKeyLocalMachine);
  } else {
    uint32_t number = 0;
    // The number is checked before the registry is touched, so a bad value leaves the old setting
    // in place.
    if (!ParseDword(value, &number)) {
      std::cerr << "klemmick-cli: '" << value << "' is not a 32-bit number\n";
      return kExitError;
    }
    written = RegWriteDWORD(number, KeyOf(scope), key, platform::kHKeyLocalMachine);
  }
  if (!written) {
    std::cerr << "klemmick-cli: cannot write " << key << "\n";
    return kExitError;
  }
  return kExitOk;
}

int RegExport(const std::string& device, const std::string& file) {
  DeviceSession open(device, false);
  std::string error;
  if (!open) return kExitError;
  if (!HostDevice::Current()->Registry().ExportFile(file, &error)) {
    std::cerr << "klemmick-cli: " << error << "\n";
    return kExitError;
  }
  return kExitOk;
}

int RegImport(const std::string& device, const std::string& file) {
  DeviceSession open(device, false);
  std::string error;
  if (!open) return kExitError;
  // Current() is the device of the session above, which therefore has to stay alive during the
  // import.
  if (!HostDevice::Current()->Registry().ImportFile(file, &error)) {
    std::cerr << "klemmick-cli: " << error << "\n";
    return kExitError;
  }
  return kExitOk;
}

int CardAttach(const std::string& device, const std::string& image, const std::string& folder,
               const std::string& rawName) {
  std::string name;
  std::string error;
  const platform::host::DeviceFolder deviceFolder(device);
  if (!platform::host::CardAttacher::Attach(deviceFolder, image, folder, rawName, &name, &error)) {
    std::cerr << "klemmick-cli: " << error << "\n";
    return kExitError;
  }
  // Mounting it once shows at once whether the card holds a usable file system.
  DeviceSession open(device, false);
  if (!open) return kExitError;
  std::cout << "Attached " << deviceFolder.StoredPath(image) << " as " << name << " at \\" << folder << "\n";
  return kExitOk;
}

}  // namespace cli
