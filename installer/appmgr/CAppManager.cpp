#include "installer/appmgr/CAppManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "installer/desktop/RegValues.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/host/AtomicFile.h"
#include "platform/host/FileLock.h"
#include "platform/host/registry/InstalledOnce.h"

namespace fs = std::filesystem;

namespace {

// The parts of a device folder.
constexpr const char* kDescriptionFile = "device.toml";
constexpr const char* kStoreFolder = "store";
constexpr const char* kRegistryFolder = "registry";
constexpr uint32_t kDefaultCodePage = 1252;

constexpr const char* kProgramFiles = "\\Program Files\\";
constexpr const char* kProgramsMenu = "\\Windows\\Start Menu\\Programs\\";
constexpr const char* kShortcutExtension = ".lnk";
constexpr const char* kAppsKey = "Software\\Apps\\";
constexpr uint32_t kInstalled = 1;

// The device's ANSI code page from its description.
bool ReadCodePage(const fs::path& description, uint32_t* codePage, std::string* error) {
  toml::table root;
  try {
    root = toml::parse_file(description.string());
  } catch (const toml::parse_error& e) {
    *error = fmt::format("{}: {}", description.string(), e.description());
    return false;
  }
  // Integers only, as the device reads it: toml++'s float-to-integer conversion overflows on 1E52.
  const toml::value<int64_t>* value = root["device"]["ansi_code_page"].as_integer();
  *codePage = value && value->get() > 0 && value->get() <= UINT16_MAX ? static_cast<uint32_t>(value->get())
                                                                       : kDefaultCodePage;
  return true;
}

bool ReadHostFile(const fs::path& path, std::string* content, std::string* error) {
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

// A device path's names.
std::vector<std::string> SplitDevicePath(std::string_view path) {
  std::vector<std::string> names;
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The entry of folder named like name (exact case first); empty when none.
std::string FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::symlink_status(folder / name, ec).type() != fs::file_type::not_found) return name;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string candidate = entry.path().filename().string();
    if (platform::EqualsNoCase(candidate, name)) return candidate;
  }
  return {};
}

// The text of a shortcut file: the command line's length, "#" and the
// command line, which starts the program given in double quotes.
std::string ShortcutText(const std::string& program) {
  const std::string command = "\"" + program + "\"";
  return fmt::format("{}#{}", platform::Utf16Length(command), command);
}

}  // namespace

CAppManager::CAppManager(std::string storeFolder, uint32_t codePage,
                         std::unique_ptr<platform::host::HostRegistry> registry)
    : m_storeFolder(std::move(storeFolder)), m_codePage(codePage), m_registry(std::move(registry)) {}

std::unique_ptr<CAppManager> CAppManager::Open(const std::string& deviceFolder, std::string* error) {
  const fs::path folder(deviceFolder);
  std::error_code ec;
  if (!fs::is_regular_file(folder / kDescriptionFile, ec) || !fs::is_directory(folder / kStoreFolder, ec)) {
    *error = fmt::format("{}: no device connected (not a device folder)", deviceFolder);
    return nullptr;
  }
  uint32_t codePage = kDefaultCodePage;
  if (!ReadCodePage(folder / kDescriptionFile, &codePage, error)) return nullptr;
  auto registry = platform::host::HostRegistry::Load((folder / kRegistryFolder).string(), error, codePage);
  if (!registry) return nullptr;
  return std::unique_ptr<CAppManager>(
      new CAppManager(fs::canonical(folder / kStoreFolder).string(), codePage, std::move(registry)));
}

bool CAppManager::HostPath(const std::string& devicePath, Make make, std::string* hostPath, std::string* error) const {
  const std::vector<std::string> names = SplitDevicePath(devicePath);
  fs::path host(m_storeFolder);
  for (size_t i = 0; i < names.size(); ++i) {
    const bool bFolder = i + 1 < names.size() || make == kMakeFolder;
    const std::string found = FindEntry(host, names[i]);
    host /= found.empty() ? names[i] : found;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(host, ec);
    if (fs::is_symlink(status)) {
      *error = fmt::format("{}: a link in the object store; refused", host.string());
      return false;
    }
    if (!bFolder) break;
    if (found.empty()) fs::create_directory(host, ec);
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
  if (fs::is_directory(host, ec)) {
    *error = fmt::format("{}: a folder of that name is in the way", devicePath);
    return false;
  }
  return platform::host::AtomicFile::Write(host, content, error);
}

bool CAppManager::WriteRecord(const CAppPackage& package, const std::string& installDir, std::string* error) {
  platform::RegKey key = platform::kRegKeyNone;
  uint32_t result = m_registry->CreateKey(platform::kHKeyLocalMachine, kAppsKey + package.strName, &key);
  if (result == platform::kErrorSuccess) result = WriteRegDword(*m_registry, key, "Instl", kInstalled);
  if (result == platform::kErrorSuccess) result = WriteRegString(*m_registry, key, "InstallDir", installDir);
  if (result == platform::kErrorSuccess && !package.strProgram.empty())
    result = WriteRegString(*m_registry, key, "CmdFile", installDir + "\\" + package.strProgram);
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
  if (!HostPath(devicePath, kMakeParents, &host, error)) return false;
  platform::host::FileLock lock;
  if (!lock.Acquire(fs::path(host).parent_path().string(), error)) return false;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(host, ec))) return true;
  return platform::host::AtomicFile::Write(host, content, error);
}

bool CAppManager::Install(const CAppPackage& package, std::string* error) {
  std::vector<std::string> contents(package.files.size());
  std::vector<std::string> onceContents(package.onceFiles.size());
  const auto read = [&](const std::vector<std::string>& files, std::vector<std::string>* out) {
    for (size_t i = 0; i < files.size(); ++i) {
      std::string relative = files[i];
      std::replace(relative.begin(), relative.end(), '\\', '/');
      if (!ReadHostFile(fs::path(package.strSource) / relative, &(*out)[i], error)) return false;
    }
    return true;
  };
  if (!read(package.files, &contents) || !read(package.onceFiles, &onceContents)) return false;
  const std::string installDir = kProgramFiles + package.strFolder;
  std::string host;
  for (const std::string& folder : package.folders)
    if (!HostPath(installDir + "\\" + folder, kMakeFolder, &host, error)) return false;
  for (size_t i = 0; i < package.files.size(); ++i)
    if (!WriteFile(installDir + "\\" + package.files[i], contents[i], error)) return false;
  if (!package.strProgram.empty()) {
    const std::string shortcut = ShortcutText(installDir + "\\" + package.strProgram);
    if (!WriteFile(kProgramsMenu + package.strShortcut + kShortcutExtension, platform::Utf8ToAnsi(shortcut, m_codePage),
                   error))
      return false;
  }
  // What the record names was installed before: the owner has changed,
  // renamed or deleted it since, or kept it.
  platform::host::InstalledOnce once(*m_registry, package.strOnceKey);
  for (size_t i = 0; i < package.onceFiles.size(); ++i) {
    const std::string& file = package.onceFiles[i];
    if (once.Names(file)) continue;
    if (!WriteFileOnce(installDir + "\\" + file, onceContents[i], error)) return false;
    if (!once.Add(file)) {
      *error = fmt::format("HKEY_LOCAL_MACHINE\\{}: cannot record {}", package.strOnceKey, file);
      return false;
    }
  }
  return WriteRecord(package, installDir, error);
}
