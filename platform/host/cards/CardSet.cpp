#include "platform/host/cards/CardSet.h"

#include <fmt/format.h>

#include <filesystem>

#include "platform/DeviceIo.h"
#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/Text.h"
#include "platform/host/cards/StorageIdentity.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/objectstore/AttributeTable.h"
#include "platform/host/objectstore/MountTable.h"
#include "platform/host/objectstore/ObjectStoreDriver.h"

namespace platform::host {

namespace fs = std::filesystem;

namespace {

// Attributes and times of a folder volume live beside the device's other
// state, never in the host folder the volume shows.
// A folder of the root: one valid device name.
bool IsFolderName(const std::string& folder) {
  std::vector<std::string> names;
  return DevicePath::SplitNames(folder, &names) == kErrorSuccess && names.size() == 1 && names[0] == folder;
}

}  // namespace

CardSet::~CardSet() = default;

void CardSet::Mount(const DeviceDescription& description, const std::string& deviceFolder, MountTable& mounts) {
  for (const CardDescription& card : description.cards) MountCard(card, deviceFolder, description.dwOemCodePage, mounts);
  for (const FolderVolumeDescription& volume : description.folderVolumes)
    MountFolderVolume(volume, deviceFolder, mounts);
}

void CardSet::Unmount() {
  for (auto& card : m_cards) card->Unmount();
}

bool CardSet::FolderTaken(const std::string& folder) const {
  if (!IsFolderName(folder)) return true;
  for (const auto& card : m_cards)
    if (card->HasFolder() && EqualsNoCase(card->Description().strFolder, folder)) return true;
  for (const auto& volume : m_folderVolumes)
    if (EqualsNoCase(volume.strFolder, folder)) return true;
  return false;
}

void CardSet::MountCard(const CardDescription& description, const std::string& deviceFolder, uint32_t oemCodePage,
                        MountTable& mounts) {
  const std::string name = fmt::format("storage card {} ('{}')", description.strRawName, description.strImage);
  if (FindRaw(description.strRawName)) {
    m_warnings.push_back(fmt::format("{}: the raw device name is taken by another card; card left out", name));
    return;
  }
  if (const Card* other = AttachedAlready(Card::ImagePath(description, deviceFolder))) {
    m_warnings.push_back(fmt::format("{}: the medium is already attached as {}; card left out", name,
                                     other->Description().strRawName));
    return;
  }
  if (!IsRawDeviceName(description.strRawName))
    m_warnings.push_back(fmt::format("{}: the device looks for raw devices DSK0: to DSK4:, SDM0: to SDM4: and SMC0: "
                                     "to SMC4: only, so this card's raw device will not be found",
                                     name));
  std::string error;
  auto card = Card::Open(description, deviceFolder, oemCodePage, &error);
  if (!card) {
    m_warnings.push_back(fmt::format("{}: {}; card left out", name, error));
    return;
  }
  if (FolderTaken(description.strFolder)) {
    m_warnings.push_back(fmt::format("{}: the folder \\{} is taken or not a valid name; the card stays a raw device",
                                     name, description.strFolder));
  } else {
    mounts.Mount(description.strFolder, card->MountFolder(&error));
    if (!error.empty())
      m_warnings.push_back(fmt::format("{}: no file system mounts ({}); \\{} stays empty until the card is formatted",
                                       name, error, description.strFolder));
  }
  m_cards.push_back(std::move(card));
}

const Card* CardSet::AttachedAlready(const std::string& hostPath) const {
  StorageIdentity identity;
  std::string error;
  if (!StorageIdentity::Of(hostPath, &identity, &error)) return nullptr;
  for (const auto& other : m_cards) {
    StorageIdentity otherIdentity;
    if (StorageIdentity::Of(other->HostPath(), &otherIdentity, &error) && identity.Overlaps(otherIdentity))
      return other.get();
  }
  return nullptr;
}

void CardSet::MountFolderVolume(const FolderVolumeDescription& description, const std::string& deviceFolder,
                                MountTable& mounts) {
  const std::string name = fmt::format("volume \\{}", description.strFolder);
  if (FolderTaken(description.strFolder)) {
    m_warnings.push_back(fmt::format("{}: the folder is taken or not a valid name; volume left out", name));
    return;
  }
  const DeviceFolder device(deviceFolder);
  const std::string host = device.HostPath(description.strPath);
  std::error_code ec;
  fs::create_directories(host, ec);
  if (!fs::is_directory(host, ec)) {
    m_warnings.push_back(fmt::format("{}: '{}' is not a usable folder; volume left out", name, host));
    return;
  }
  std::string error;
  auto table = AttributeTable::Load(device.VolumeAttributeFile(description.strFolder), host, &error);
  if (!table) {
    m_warnings.push_back(fmt::format("{}: {}; volume left out", name, error));
    return;
  }
  const uint64_t capacity = fs::space(host, ec).capacity;
  mounts.Mount(description.strFolder, std::make_unique<ObjectStoreDriver>(host, std::move(table), capacity));
  m_folderVolumes.push_back(description);
}

Card* CardSet::FindRaw(std::string_view rawName) {
  for (auto& card : m_cards)
    if (EqualsNoCase(card->Description().strRawName, rawName)) return card.get();
  return nullptr;
}

Card* CardSet::FindFolder(std::string_view folder) {
  for (auto& card : m_cards)
    if (card->HasFolder() && EqualsNoCase(card->Description().strFolder, folder)) return card.get();
  return nullptr;
}

const FolderVolumeDescription* CardSet::FindFolderVolume(std::string_view folder) const {
  for (const auto& volume : m_folderVolumes)
    if (EqualsNoCase(volume.strFolder, folder)) return &volume;
  return nullptr;
}

}  // namespace platform::host
