#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/cards/Card.h"
#include "platform/host/description/DeviceDescription.h"

namespace platform::host {

class MountTable;

// The storage of the open device besides the object store: its cards and
// its folder volumes (file stores, network volumes), each mounted at its
// folder of the root. A card whose file system does not mount gets an empty
// folder, through which it can be formatted; a volume whose host folder
// cannot be used is left out. Both leave a warning.
class CardSet {
 public:
  CardSet() = default;
  ~CardSet();

  // Opens and mounts everything the description lists.
  void Mount(const DeviceDescription& description, const std::string& deviceFolder, MountTable& mounts);
  // Ends the cards' file systems, writing back what they hold.
  void Unmount();

  // What did not mount, one line each.
  const std::vector<std::string>& Warnings() const { return m_warnings; }

  // The card whose raw device has this name ("DSK1:"), without regard to case.
  Card* FindRaw(std::string_view rawName);
  // The card mounted at this folder of the root.
  Card* FindFolder(std::string_view folder);
  // The folder volume mounted at this folder of the root.
  const FolderVolumeDescription* FindFolderVolume(std::string_view folder) const;

  size_t CardCount() const { return m_cards.size(); }
  Card& CardAt(size_t index) { return *m_cards[index]; }

 private:
  bool FolderTaken(const std::string& folder) const;
  // The card that already serves the same image or device (or a disk and
  // one of its partitions), if any. Asked before a card is opened, since an
  // open claims the medium and a second claim would fail for the wrong reason.
  const Card* AttachedAlready(const std::string& hostPath) const;
  void MountCard(const CardDescription& description, const std::string& deviceFolder, uint32_t oemCodePage,
                 MountTable& mounts);
  void MountFolderVolume(const FolderVolumeDescription& description, const std::string& deviceFolder,
                         MountTable& mounts);

  std::vector<std::unique_ptr<Card>> m_cards;
  std::vector<FolderVolumeDescription> m_folderVolumes;  // the mounted ones
  std::vector<std::string> m_warnings;
};

}  // namespace platform::host
