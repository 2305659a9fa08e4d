#include "platform/host/cards/CardAttacher.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/Text.h"
#include "platform/host/cards/Card.h"
#include "platform/host/cards/StorageIdentity.h"

namespace platform::host {

namespace {

namespace fs = std::filesystem;

// The raw device names the storage layer looks for, in its order.
std::vector<std::string> RawDeviceNames() {
  std::vector<std::string> names;
  for (const char* prefix : kRawDevicePrefixes)
    for (int index = 0; index < kRawDeviceIndexes; ++index) names.push_back(prefix + std::to_string(index) + ":");
  // DSK1: is the usual name of the first card.
  std::rotate(names.begin(), names.begin() + 1, names.begin() + 5);
  return names;
}

// The first raw device name no card of the description uses; "" when all are taken.
std::string FreeRawName(const DeviceDescription& description) {
  for (const std::string& candidate : RawDeviceNames()) {
    const auto& cards = description.cards;
    if (std::none_of(cards.begin(), cards.end(),
                     [&](const CardDescription& card) { return EqualsNoCase(card.strRawName, candidate); }))
      return candidate;
  }
  return {};
}

// Refuses a medium that a card of the device already uses.
[[nodiscard]] bool CheckMedium(const DeviceDescription& description, const DeviceFolder& device,
                               const std::string& image, std::string* error) {
  StorageIdentity identity;
  if (!StorageIdentity::Of(image, &identity, error)) return false;
  for (const CardDescription& card : description.cards) {
    StorageIdentity other;
    if (StorageIdentity::Of(device.HostPath(card.strImage), &other, error) && identity.Overlaps(other)) {
      *error = image + " is already attached as " + card.strRawName + " at \\" + card.strFolder;
      return false;
    }
  }
  error->clear();
  return true;
}

[[nodiscard]] bool CheckCard(const DeviceDescription& description, const std::string& folder,
                             const std::string& rawName, std::string* error) {
  std::vector<std::string> names;
  if (DevicePath::SplitNames(folder, &names) != kErrorSuccess || names.size() != 1 || names[0] != folder) {
    *error = "'" + folder + "' is not a valid folder name";
    return false;
  }
  if (!IsRawDeviceName(rawName)) {
    *error = "'" + rawName +
             "' is not a raw device name the device looks for (DSK0: to DSK4:, SDM0: to SDM4:, SMC0: to SMC4:)";
    return false;
  }
  for (const CardDescription& card : description.cards) {
    if (EqualsNoCase(card.strFolder, folder)) *error = "a card is already mounted at \\" + folder;
    if (EqualsNoCase(card.strRawName, rawName)) *error = "a card already uses the raw device " + rawName;
  }
  for (const FolderVolumeDescription& volume : description.folderVolumes)
    if (EqualsNoCase(volume.strFolder, folder)) *error = "a volume is already mounted at \\" + folder;
  return error->empty();
}

}  // namespace

bool CardAttacher::Attach(const DeviceFolder& device, const std::string& image, const std::string& folder,
                          const std::string& rawName, std::string* pRawName, std::string* error) {
  DeviceDescription description;
  if (!device.LoadDescription(&description, error)) return false;
  std::error_code ec;
  const auto status = fs::status(image, ec);
  if (!fs::is_regular_file(status) && !fs::is_block_file(status)) {
    *error = image + ": not an image file or block device";
    return false;
  }
  // A card the device would leave out when it opens is refused now, before
  // the description names it.
  CardDescription probe;
  probe.strImage = fs::absolute(image).string();
  if (!Card::Open(probe, device.Path(), description.dwOemCodePage, error)) return false;
  std::string name = rawName;
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  if (name.empty()) name = FreeRawName(description);
  if (name.empty()) {
    *error = "every raw device name is in use";
    return false;
  }
  if (!CheckMedium(description, device, image, error) || !CheckCard(description, folder, name, error)) return false;
  CardDescription card;
  card.strImage = device.StoredPath(image);
  card.strFolder = folder;
  card.strRawName = name;
  description.cards.push_back(card);
  if (!device.SaveDescription(description, error)) return false;
  *pRawName = name;
  return true;
}

}  // namespace platform::host
