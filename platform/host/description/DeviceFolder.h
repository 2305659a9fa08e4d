#pragma once

#include <string>

#include "platform/host/description/DeviceDescription.h"

namespace platform::host {

// The emulated handheld's folder on the host, and the one place that
// knows what lies in it:
//   device.toml            the device description
//   store/                 the object store, "\" of the device
//   store-attributes.tsv   attributes and times the host cannot hold
//   <Folder>-attributes.tsv  the same for a folder volume at "\<Folder>"
//   registry/*.reg         one hive per root, in .reg text form
//   notifications.db       the notification queue (SQLite)
//   databases.db           the object-store databases (SQLite)
//   cards/                 card images made with the device
// Paths that the description keeps (card images, folder volumes) are
// relative to the folder when they lie in it, so the folder can move.
//
// Every program that reads or writes a device folder (the device itself,
// the command line, the application manager, benchmarks and fuzz targets)
// goes through this class. It holds no open files: another program may
// use the same folder at the same time.
class DeviceFolder {
 public:
  static constexpr const char* kDescriptionFile = "device.toml";
  static constexpr const char* kStoreFolder = "store";
  static constexpr const char* kAttributeFile = "store-attributes.tsv";
  static constexpr const char* kVolumeAttributeSuffix = "-attributes.tsv";
  static constexpr const char* kRegistryFolder = "registry";
  static constexpr const char* kNotificationFile = "notifications.db";
  static constexpr const char* kDatabaseFile = "databases.db";
  static constexpr const char* kCardsFolder = "cards";

  explicit DeviceFolder(std::string path) : m_path(std::move(path)) {}

  // Makes a device folder at path, which must not exist or be empty: the
  // object store and registry folders, and the description file written
  // from description, or empty (a stock handheld) when description is
  // null. false with the reason; a folder that is in the way is left as
  // it was.
  [[nodiscard]] static bool Create(const std::string& path, const DeviceDescription* description, std::string* error);

  // Whether the folder is a device folder (it holds a description file);
  // false with the reason.
  [[nodiscard]] bool Check(std::string* error) const;
  [[nodiscard]] bool LoadDescription(DeviceDescription* description, std::string* error) const;
  // Replaces the description file atomically.
  [[nodiscard]] bool SaveDescription(const DeviceDescription& description, std::string* error) const;

  const std::string& Path() const { return m_path; }
  // The host paths of the folder's parts.
  std::string DescriptionFile() const { return Join(kDescriptionFile); }
  std::string StoreFolder() const { return Join(kStoreFolder); }
  std::string AttributeFile() const { return Join(kAttributeFile); }
  std::string VolumeAttributeFile(const std::string& volumeFolder) const {
    return Join(volumeFolder + kVolumeAttributeSuffix);
  }
  std::string RegistryFolder() const { return Join(kRegistryFolder); }
  std::string NotificationFile() const { return Join(kNotificationFile); }
  std::string DatabaseFile() const { return Join(kDatabaseFile); }

  // The host path of a path the description keeps: relative ones lie
  // below the folder.
  std::string HostPath(const std::string& stored) const;
  // The path the description keeps for a host path: relative when it lies
  // in the folder, else absolute; both with links resolved as far as they
  // exist.
  std::string StoredPath(const std::string& host) const;

 private:
  std::string Join(const std::string& name) const;

  std::string m_path;
};

}  // namespace platform::host
