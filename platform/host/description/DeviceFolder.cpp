/*
 * Makes, checks and addresses the folder that holds an emulated device, with its path as the one
 * piece of state. Create builds a new folder, and Check accepts an existing one by its description
 * file. HostPath and StoredPath translate between the paths kept in the description and those of
 * the host.
 */
#include "platform/host/description/DeviceFolder.h"

#include <filesystem>

#include <fmt/format.h>

#include "platform/host/AtomicFile.h"

namespace platform::host {

namespace fs = std::filesystem;

bool DeviceFolder::Create(const std::string& path, const DeviceDescription* description, std::string* error) {
  std::error_code ec;
  // Files are refused first because is_empty looks at a file's size, so a file of zero bytes would
  // pass the next test.
  if (fs::exists(path, ec) && !fs::is_directory(path, ec)) {
    *error = fmt::format("{}: this is a file; a device is made in a new or an empty folder", path);
    return false;
  }
  if (fs::exists(path, ec) && !fs::is_empty(path, ec)) {
    *error = fmt::format("{}: the folder exists and is not empty", path);
    return false;
  }
  const DeviceFolder folder(path);
  for (const std::string& part : {folder.StoreFolder(), folder.RegistryFolder()}) {
    fs::create_directories(part, ec);
    if (ec) {
      *error = fmt::format("{}: {}", part, ec.message());
      return false;
    }
  }
  // The description file comes last, so a folder whose making stopped earlier does not pass Check.
  if (description) return folder.SaveDescription(*description, error);
  return AtomicFile::Write(folder.DescriptionFile(), "", error);
}

bool DeviceFolder::Check(std::string* error) const {
  std::error_code ec;
  if (!fs::is_directory(m_path, ec)) {
    *error = fmt::format("{}: no such device folder", m_path);
    return false;
  }
  if (!fs::is_regular_file(DescriptionFile(), ec)) {
    *error = fmt::format("{}: not a device folder ({} is missing)", m_path, kDescriptionFile);
    return false;
  }
  return true;
}

bool DeviceFolder::LoadDescription(DeviceDescription* description, std::string* error) const {
  return DeviceDescription::Load(DescriptionFile(), description, error);
}

bool DeviceFolder::SaveDescription(const DeviceDescription& description, std::string* error) const {
  return description.Save(DescriptionFile(), error);
}

std::string DeviceFolder::HostPath(const std::string& stored) const {
  const fs::path path(stored);
  return path.is_absolute() ? stored : (fs::path(m_path) / path).string();
}

std::string DeviceFolder::StoredPath(const std::string& host) const {
  const fs::path absolute = fs::weakly_canonical(fs::absolute(host));
  const fs::path relative = absolute.lexically_relative(fs::weakly_canonical(fs::absolute(m_path)));
  // For a folder /d, the host path /d/cards/a.img gives cards/a.img and is kept relative, while
  // /e/a.img gives ../e/a.img and is kept absolute. The relative path is empty when the two have
  // no common root, such as two Windows drives.
  const bool inside = !relative.empty() && *relative.begin() != "..";
  return inside ? relative.generic_string() : absolute.string();
}

std::string DeviceFolder::Join(const std::string& name) const { return (fs::path(m_path) / name).string(); }

}  // namespace platform::host
