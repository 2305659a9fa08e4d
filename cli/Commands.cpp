#include "cli/Commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <regex>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "boot/BootSequence.h"
#include "cli/DeviceSession.h"
#include "platform/DeviceIo.h"
#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/host/cards/Card.h"
#include "platform/host/cards/StorageIdentity.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/registry/HostRegistry.h"

namespace cli {

namespace {

namespace fs = std::filesystem;
using platform::host::HostDevice;

// Where a setting lives. Besides the settings table there are the ROM size
// cache (global) and the remembered message-box answers "DS<id>" (profile).
bool FindScope(const std::string& key, SettingDef::Scope* scope, SettingDef::Kind* kind) {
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

std::string KeyOf(SettingDef::Scope scope) {
  return scope == SettingDef::kGlobal ? std::string(kSettingsRoot) : CCfg::ProfileKey();
}

// Accepts decimal (also negative) and 0x hexadecimal 32-bit numbers.
bool ParseDword(const std::string& text, uint32_t* value) {
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  int64_t number = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, number, hex ? 16 : 10);
  if (ec != std::errc() || ptr != end || begin == end || number < INT32_MIN || number > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

// The raw device names the storage layer looks for, in its order.
std::vector<std::string> RawDeviceNames() {
  std::vector<std::string> names;
  for (const char* prefix : platform::kRawDevicePrefixes)
    for (int index = 0; index < platform::kRawDeviceIndexes; ++index)
      names.push_back(prefix + std::to_string(index) + ":");
  // DSK1: is the usual name of the first card.
  std::rotate(names.begin(), names.begin() + 1, names.begin() + 5);
  return names;
}

// The image path as the description keeps it: relative when it lies in
// the device folder (so the folder can move), else absolute.
std::string StoredImagePath(const std::string& device, const std::string& image) {
  const fs::path absolute = fs::weakly_canonical(fs::absolute(image));
  const fs::path relative = absolute.lexically_relative(fs::weakly_canonical(fs::absolute(device)));
  const bool inside = !relative.empty() && *relative.begin() != "..";
  return inside ? relative.generic_string() : absolute.string();
}

// Refuses a medium that a card of the device already uses: its files
// would be reached under two folders.
bool CheckMedium(const platform::host::DeviceDescription& description, const std::string& device,
                 const std::string& image, std::string* error) {
  using platform::host::StorageIdentity;
  StorageIdentity identity;
  if (!StorageIdentity::Of(image, &identity, error)) return false;
  for (const auto& card : description.cards) {
    fs::path path(card.strImage);
    if (path.is_relative()) path = fs::path(device) / path;
    StorageIdentity other;
    if (StorageIdentity::Of(path.string(), &other, error) && identity.Overlaps(other)) {
      *error = image + " is already attached as " + card.strRawName + " at \\" + card.strFolder;
      return false;
    }
  }
  error->clear();
  return true;
}

bool CheckCard(const platform::host::DeviceDescription& description, const std::string& folder,
               const std::string& rawName, std::string* error) {
  std::vector<std::string> names;
  if (platform::DevicePath::SplitNames(folder, &names) != platform::kErrorSuccess || names.size() != 1 ||
      names[0] != folder) {
    *error = "'" + folder + "' is not a valid folder name";
    return false;
  }
  if (!platform::IsRawDeviceName(rawName)) {
    *error = "'" + rawName +
             "' is not a raw device name the device looks for (DSK0: to DSK4:, SDM0: to SDM4:, SMC0: to SMC4:)";
    return false;
  }
  for (const auto& card : description.cards) {
    if (platform::EqualsNoCase(card.strFolder, folder)) *error = "a card is already mounted at \\" + folder;
    if (platform::EqualsNoCase(card.strRawName, rawName)) *error = "a card already uses the raw device " + rawName;
  }
  for (const auto& volume : description.folderVolumes)
    if (platform::EqualsNoCase(volume.strFolder, folder)) *error = "a volume is already mounted at \\" + folder;
  return error->empty();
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
  DeviceSession open(device, false);
  if (!open) return kExitError;
  const bool booted = BootApplication();
  ShutdownApplication();
  if (printLog) {
    platform::File log;
    const std::string path = g_AppLogSettings.strFolder + "\\Klemmick.log";
    if (log.Open(path, platform::File::kRead, platform::File::kOpenExisting)) {
      char buffer[4096];
      size_t done = 0;
      while (log.Read(buffer, sizeof buffer, &done) && done > 0) std::cout.write(buffer, done);
    } else {
      std::cerr << "klemmick-cli: no log file was written (" << path << ")\n";
    }
  }
  return booted ? kExitOk : kExitBootFailed;
}

int SettingsGet(const std::string& device, const std::string& key) {
  DeviceSession open(device, false);
  SettingDef::Scope scope;
  SettingDef::Kind kind;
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
  if (!HostDevice::Current()->Registry().ImportFile(file, &error)) {
    std::cerr << "klemmick-cli: " << error << "\n";
    return kExitError;
  }
  return kExitOk;
}

bool AttachCard(const std::string& device, const std::string& image, const std::string& folder,
                const std::string& rawName, std::string* pRawName, std::string* error) {
  using platform::host::DeviceDescription;
  const std::string descriptionPath = (fs::path(device) / HostDevice::kDescriptionFile).string();
  DeviceDescription description;
  if (!DeviceDescription::Load(descriptionPath, &description, error)) return false;
  std::error_code ec;
  const auto status = fs::status(image, ec);
  if (!fs::is_regular_file(status) && !fs::is_block_file(status)) {
    *error = image + ": not an image file or block device";
    return false;
  }
  // A card the device would leave out when it opens (too small, unreadable,
  // held by another program) is refused now, before the description names it.
  platform::host::CardDescription probe;
  probe.strImage = fs::absolute(image).string();
  if (!platform::host::Card::Open(probe, device, error)) return false;
  std::string name = rawName;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  if (name.empty()) {
    for (const std::string& candidate : RawDeviceNames()) {
      const auto& cards = description.cards;
      if (std::none_of(cards.begin(), cards.end(),
                       [&](const auto& card) { return platform::EqualsNoCase(card.strRawName, candidate); })) {
        name = candidate;
        break;
      }
    }
  }
  if (name.empty()) {
    *error = "every raw device name is in use";
    return false;
  }
  if (!CheckMedium(description, device, image, error) || !CheckCard(description, folder, name, error)) return false;
  platform::host::CardDescription card;
  card.strImage = StoredImagePath(device, image);
  card.strFolder = folder;
  card.strRawName = name;
  description.cards.push_back(card);
  if (!description.Save(descriptionPath, error)) return false;
  *pRawName = name;
  return true;
}

int CardAttach(const std::string& device, const std::string& image, const std::string& folder,
               const std::string& rawName) {
  std::string name;
  std::string error;
  if (!AttachCard(device, image, folder, rawName, &name, &error)) {
    std::cerr << "klemmick-cli: " << error << "\n";
    return kExitError;
  }
  // Mounting it once shows at once whether the card holds a usable file system.
  DeviceSession open(device, false);
  if (!open) return kExitError;
  std::cout << "Attached " << StoredImagePath(device, image) << " as " << name << " at \\" << folder << "\n";
  return kExitOk;
}

}  // namespace cli
