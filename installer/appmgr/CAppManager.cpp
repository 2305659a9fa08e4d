/*
 * Turns a package into files, a shortcut and registry values in a device folder. Open gathers the
 * store folder, the device's ANSI code page and its registry, and gives no manager when one of
 * them cannot be used. Install reads the sources into memory, then passes each device path through
 * HostPath, which maps it to the host and makes the folders on the way, before the bytes are
 * written. The installation record comes last. The first failure ends the run with its message in
 * error and leaves in place what was written so far.
 */
#include "installer/appmgr/CAppManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "installer/desktop/RegValues.h"
#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/host/AtomicFile.h"
#include "platform/host/FileLock.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/objectstore/FolderNames.h"
#include "platform/host/registry/InstalledOnce.h"
#include "tools/shortcuts/LinkText.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFiles = "\\Program Files\\";
constexpr const char* kProgramsMenu = "\\Windows\\Start Menu\\Programs\\";
constexpr const char* kShortcutExtension = ".lnk";
constexpr const char* kAppsKey = "Software\\Apps\\";
constexpr uint32_t kInstalled = 1;

[[nodiscard]] bool ReadHostFile(const fs::path& path, std::string* content, std::string* error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    *error = fmt::format("{}: missing from the package", path.string());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) *error = fmt::format("{}: cannot be read", path.string());
  return !in.bad();
}

// The entry of folder that the device reaches by name: the exact name
// first, else the one the object store finds without regard to case;
// empty when none.
std::string FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is missing still counts as an
  // entry here and reaches the link check in HostPath.
  if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found) return name;
  return platform::host::FolderNames::FindOnce(folder.string(), name);
}

}  // namespace

CAppManager::CAppManager(std::string storeFolder, uint32_t codePage,
                         std::unique_ptr<platform::host::HostRegistry> registry)
    : m_storeFolder(std::move(storeFolder)), m_codePage(codePage), m_registry(std::move(registry)) {}

std::unique_ptr<CAppManager> CAppManager::Open(const std::string& deviceFolder, std::string* error) {
  const platform::host::DeviceFolder device(deviceFolder);
  std::string reason;
  std::error_code ec;
  if (!device.Check(&reason) || !fs::is_directory(device.StoreFolder(), ec)) {
    *error = fmt::format("{}: no device connected (not a device folder)", deviceFolder);
    return nullptr;
  }
  platform::host::DeviceDescription description;
  // The description has to be loaded before the registry, because its code page is needed to load
  // the hives and later to encode shortcuts.
  if (!device.LoadDescription(&description, error)) return nullptr;
  const uint32_t codePage = description.dwAnsiCodePage;
  auto registry = platform::host::HostRegistry::Load(device.RegistryFolder(), error, codePage);
  if (!registry) return nullptr;
  // canonical resolves links in the path of the store folder itself, so the device folder may be
  // reached through a link; HostPath checks only the names below it. The constructor is private,
  // which rules out make_unique.
  return std::unique_ptr<CAppManager>(
      new CAppManager(fs::canonical(device.StoreFolder()).string(), codePage, std::move(registry)));
}

// Walks the names down from the store folder, one host entry at a time. hostPath is set only on
// success, but folders made before a failure stay.
bool CAppManager::HostPath(const std::string& devicePath, Make make, std::string* hostPath, std::string* error) const {
  std::vector<std::string> names;
  if (platform::DevicePath::SplitNames(devicePath, &names) != platform::kErrorSuccess) {
    *error = fmt::format("{}: not a valid path on the device", devicePath);
    return false;
  }
  fs::path host(m_storeFolder);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // For \Program Files\Klemmick\Klemmick.exe with kMakeParents, names 0 and 1 are folders and
    // name 2 is not; with kMakeFolder all three would be.
    const bool bFolder = i + 1 < names.size() || make == kMakeFolder;
    const std::string found = FindEntry(host, name);
    // A folder stored as "program files" is entered under that spelling; a name with no entry
    // keeps the spelling asked for.
    host /= found.empty() ? name : found;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(host, ec);
    if (fs::is_symlink(status)) {
      *error = fmt::format("{}: a link in the object store; refused", host.string());
      return false;
    }
    // The last name of a file path may be missing or of another type; the caller decides what that
    // means. Leaving here also skips the test of ec, which a missing file may have set.
    if (!bFolder) break;
    if (found.empty()) fs::create_directory(host, ec);
    // status was taken before create_directory ran, so it is consulted only for an entry that was
    // already there. A folder that someone else made in between is no error to create_directory.
    if (ec || (!found.empty() && !fs::is_directory(status))) {
      *error = fmt::format("{}: cannot make the folder{}", host.string(), ec ? ": " + ec.message() : "");
      return false;
    }
  }
  *hostPath = host.string();
  return true;
}

bool CAppManager::WriteFile(const std::string& devicePath, std::string_view content, std::string* error) const {
  std::string host;
  if (!HostPath(devicePath, kMakeParents, &host, error)) return false;
  std::error_code ec;
  // HostPath does not check the type of a file path's last name, so an existing folder has to be
  // caught here.
  if (fs::is_directory(host, ec)) {
    *error = fmt::format("{}: a folder of that name is in the way", devicePath);
    return false;
  }
  return platform::host::AtomicFile::Write(host, content, error);
}

// Each step runs only while result is still success, so the first error code survives to the test
// at the end. A package without a program gets no "CmdFile".
bool CAppManager::WriteRecord(const CAppPackage& package, const std::string& installDir, std::string* error) {
  platform::RegKey key = platform::kRegKeyNone;
  uint32_t result = m_registry->CreateKey(platform::kHKeyLocalMachine, kAppsKey + package.strName, &key);
  if (result == platform::kErrorSuccess) result = WriteRegDword(*m_registry, key, "Instl", kInstalled);
  if (result == platform::kErrorSuccess) result = WriteRegString(*m_registry, key, "InstallDir", installDir);
  if (result == platform::kErrorSuccess && !package.strProgram.empty())
    result = WriteRegString(*m_registry, key, "CmdFile", installDir + "\\" + package.strProgram);
  // The key is closed before the result is judged, so a failed value write does not leave it open.
  if (key != platform::kRegKeyNone) m_registry->CloseKey(key);
  if (result != platform::kErrorSuccess) {
    *error = fmt::format("HKEY_LOCAL_MACHINE\\{}{}: cannot write the installation record", kAppsKey, package.strName);
    return false;
  }
  return m_registry->Flush(platform::kHKeyLocalMachine, error);
}

// A file installed once is written only where the owner has no file of
// that name, under the lock of its folder (the program changes rule sets
// under the same lock).
bool CAppManager::WriteFileOnce(const std::string& devicePath, std::string_view content, std::string* error) const {
  std::string host;
  // This has to come before the lock: it makes the parent folder that the lock is taken on.
  if (!HostPath(devicePath, kMakeParents, &host, error)) return false;
  platform::host::FileLock lock;
  if (!lock.Acquire(fs::path(host).parent_path().string(), error)) return false;
  std::error_code ec;
  // An entry of any type counts as the owner's, and finding one is a success, so Install goes on
  // to record the name.
  if (fs::exists(fs::symlink_status(host, ec))) return true;
  return platform::host::AtomicFile::Write(host, content, error);
}

bool CAppManager::Install(const CAppPackage& package, std::string* error) {
  // Both vectors are sized beforehand because read stores each file's bytes at the index of its
  // name.
  std::vector<std::string> contents(package.files.size());
  std::vector<std::string> onceContents(package.onceFiles.size());
  const auto read = [&](const std::vector<std::string>& files, std::vector<std::string>* out) {
    for (size_t i = 0; i < files.size(); ++i) {
      std::string relative = files[i];
      // Package paths use backslashes, the host slashes: Sounds\Launch.wav is read from
      // Sounds/Launch.wav below the source folder.
      std::replace(relative.begin(), relative.end(), '\\', '/');
      if (!ReadHostFile(fs::path(package.strSource) / relative, &(*out)[i], error)) return false;
    }
    return true;
  };
  if (!read(package.files, &contents) || !read(package.onceFiles, &onceContents)) return false;
  const std::string installDir = kProgramFiles + package.strFolder;
  std::string host;
  // Files bring their own parent folders, so this list matters for folders that would otherwise
  // hold nothing. The host path returned is not used.
  for (const std::string& folder : package.folders)
    if (!HostPath(installDir + "\\" + folder, kMakeFolder, &host, error)) return false;
  for (size_t i = 0; i < package.files.size(); ++i)
    if (!WriteFile(installDir + "\\" + package.files[i], contents[i], error)) return false;
  if (!package.strProgram.empty()) {
    const std::string shortcut = kProgramsMenu + package.strShortcut + kShortcutExtension;
    std::string bytes;
    if (!EncodeLinkText(MakeLinkText(installDir + "\\" + package.strProgram), m_codePage, &bytes)) {
      *error = fmt::format("{}: the program's path is too long for a shortcut", shortcut);
      return false;
    }
    if (!WriteFile(shortcut, bytes, error)) return false;
  }
  // What the record names was installed before: the owner has changed,
  // renamed or deleted it since, or kept it.
  platform::host::InstalledOnce once(*m_registry, package.strOnceKey);
  for (size_t i = 0; i < package.onceFiles.size(); ++i) {
    const std::string& file = package.onceFiles[i];
    if (once.Names(file)) continue;
    // The file is written before its name is recorded. If the run stops between the two, the next
    // installation finds the file present, leaves it alone and records it then.
    if (!WriteFileOnce(installDir + "\\" + file, onceContents[i], error)) return false;
    if (!once.Add(file)) {
      *error = fmt::format("HKEY_LOCAL_MACHINE\\{}: cannot record {}", package.strOnceKey, file);
      return false;
    }
  }
  return WriteRecord(package, installDir, error);
}
