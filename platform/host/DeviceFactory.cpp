/*
 * Builds a device folder on the host, either with just the program or with demo files and registry
 * content as well. CreateSkeleton works on the host file system and ends by opening the folder as
 * the current device; InstallProgram and AddDemoContent then work through the device's own file
 * calls and device paths, so they need that open device. CreateEmpty and CreateDemo chain these
 * steps, stop at the first failure and close the device at the end. Each step reports its reason
 * in *error.
 */
#include "platform/host/DeviceFactory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <fmt/format.h>

#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/host/HostDevice.h"
#include "platform/host/AttributeTable.h"
#include "platform/host/HostRegistry.h"
#include "platform/host/MountTable.h"
#include "platform/host/ObjectStoreDriver.h"

namespace platform::host {

namespace fs = std::filesystem;

namespace {

// ROM modules are the demo's executables and libraries and also carry the system bit; static ROM
// files, such as the font and the welcome page, do not.
constexpr uint32_t kRomFile = kAttrInRom | kAttrRomModule | kAttrSystem | kAttrReadOnly;
constexpr uint32_t kRomStaticFile = kAttrInRom | kAttrRomStaticRef | kAttrReadOnly;

// The folders every handheld has.
const char* const kStockFolders[] = {
    "\\Windows",          "\\Windows\\Start Menu", "\\Windows\\Start Menu\\Programs",
    "\\Windows\\Desktop", "\\Windows\\Favorites",  "\\Windows\\Fonts",
    "\\Windows\\Recent",  "\\Windows\\StartUp",    "\\My Documents",
    "\\Program Files",    "\\Temp",
};

struct DemoFile {
  const char* path;
  uint32_t size;       // bytes of generated content, when text is null
  const char* text;    // literal content
  uint32_t attributes; // 0: leave the default
};

// A file without text is seeded with its own size, so equal sizes mean equal bytes: beach.jpg and
// beach (2).jpg, both 145227 bytes, are duplicates on purpose. Giving another generated file a
// size already in the table would make one more duplicate pair.
const DemoFile kDemoFiles[] = {
    {"\\Windows\\coredll.dll", 412672, nullptr, kRomFile},
    {"\\Windows\\gwes.exe", 270336, nullptr, kRomFile},
    {"\\Windows\\pword.exe", 151552, nullptr, kRomFile},
    {"\\Windows\\fexplore.exe", 65536, nullptr, kRomFile},
    {"\\Windows\\tahoma.ttf", 183900, nullptr, kRomStaticFile},
    {"\\Windows\\welcome.htm", 0, "<html><body>Welcome to your Pocket PC.</body></html>\r\n", kRomStaticFile},
    {"\\Program Files\\Notes\\Notes.exe", 98304, nullptr, 0},
    {"\\Program Files\\Notes\\noteshlp.dll", 24576, nullptr, 0},
    {"\\My Documents\\Notes\\todo.txt", 0, "Buy cards\r\nBack up the handheld\r\n", 0},
    {"\\My Documents\\Notes\\Copy of todo.txt", 0, "Buy cards\r\nBack up the handheld\r\n", 0},
    {"\\My Documents\\Personal\\letter.txt", 0, "Dear Sam,\r\nthe pictures are on the card.\r\n", 0},
    {"\\My Documents\\Personal\\readme.txt", 0, "Read me first.\r\n", kAttrReadOnly},
    {"\\My Documents\\Pictures\\beach.jpg", 145227, nullptr, 0},
    {"\\My Documents\\Pictures\\beach (2).jpg", 145227, nullptr, 0},
    {"\\My Documents\\Pictures\\harbour.jpg", 98342, nullptr, 0},
    {"\\My Documents\\Music\\tune.mp3", 2621440, nullptr, 0},
    {"\\My Documents\\Video\\holiday.mpg", 4194304, nullptr, 0},
    {"\\My Documents\\Templates\\memo.psw", 4096, nullptr, kAttrHidden},
    {"\\Temp\\~wrd0001.tmp", 8192, nullptr, 0},
    {"\\Temp\\setup.log", 0, "Setup finished.\r\n", 0},
    {"\\Temp\\cab0002.tmp", 16384, nullptr, kAttrHidden},
};

// No demo file lies in these folders, so they stay empty and have to be created by name.
const char* const kDemoFolders[] = {"\\My Documents\\Empty Folder", "\\Program Files\\Chess"};

// Reads the last error, so call it straight after the device call that failed; host failures put
// the error_code's message in *error instead.
bool Fail(std::string* error, const std::string& what) {
  *error = fmt::format("{}: {}", what, ErrorCodeText(LastErrorCode()));
  return false;
}

bool WriteDeviceFile(const std::string& path, const std::string& content, std::string* error) {
  File file;
  if (!file.Open(path, File::kWrite, File::kCreateAlways) || !file.Write(content.data(), content.size()) ||
      !file.Close())
    return Fail(error, path);
  return true;
}

// Same seed per path and size, so two files of one size with one content
// seed are exact duplicates and the demo is the same on every machine.
std::string GeneratedContent(uint32_t size, uint32_t seed) {
  // The standard fixes the output sequence of mt19937 for a given seed, and only the low byte of
  // each number is used, so the bytes do not depend on the library.
  std::mt19937 generator(seed);
  std::string content(size, '\0');
  for (char& c : content) c = static_cast<char>(generator() & 0xFF);
  return content;
}

// Copies one level only: each entry is read whole as a file and written under the same name. A
// device folder that already exists is accepted, and files of the same name in it are replaced.
bool CopyHostFolder(const fs::path& from, const std::string& to, std::string* error) {
  if (!FileSystem::CreateDirectory(to) && LastErrorCode() != kErrorAlreadyExists) return Fail(error, to);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WriteDeviceFile(to + "\\" + name, content, error)) return false;
  }
  // When the host folder cannot be opened the loop has nothing to visit, so the error shows only
  // here; the device folder has been created by then.
  if (ec) {
    *error = fmt::format("{}: {}", from.string(), ec.message());
    return false;
  }
  return true;
}

// Creates the missing folders of a device path from the top down, as a parent must exist before
// its child. For "\Windows\Start Menu" the search starts behind the leading backslash, finds the
// next one at 8 and handles "\Windows", then start becomes 9 and the whole path follows. Folders
// that exist are skipped, so repeated calls do no harm, and an empty path succeeds at once.
bool CreateFolders(const std::string& path, std::string* error) {
  std::string prefix;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    prefix = path.substr(0, end);
    if (FileSystem::GetAttributes(prefix) == kInvalidFileAttributes && !FileSystem::CreateDirectory(prefix))
      return Fail(error, prefix);
    start = end + 1;
  }
  return true;
}

// A file directly in the root gives an empty string, which CreateFolders accepts.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

}  // namespace

bool DeviceFactory::CreateSkeleton(const std::string& folder, std::string* error) {
  std::error_code ec;
  // A missing folder or an empty one is accepted; one with content is refused before anything is
  // written, so an existing device is not overwritten.
  if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) {
    *error = fmt::format("{}: the folder exists and is not empty", folder);
    return false;
  }
  fs::create_directories(fs::path(folder) / HostDevice::kStoreFolder, ec);
  fs::create_directories(fs::path(folder) / HostDevice::kRegistryFolder, ec);
  if (ec) {
    *error = fmt::format("{}: {}", folder, ec.message());
    return false;
  }
  const DeviceDescription description;
  // The description is saved before Open runs on the folder, and on success the device stays open
  // for the steps that follow.
  return description.Save((fs::path(folder) / HostDevice::kDescriptionFile).string(), error) &&
         HostDevice::Open(folder, error);
}

bool DeviceFactory::InstallProgram(const std::string& resources, std::string* error) {
  for (const char* path : kStockFolders)
    if (!CreateFolders(path, error)) return false;
  // The device itself says where the program lies, and its sounds, help and rules folders go
  // beside it. The program file is a placeholder of 204800 generated bytes.
  const std::string program = Device::ModulePath("");
  const std::string programFolder = FolderOf(program);
  if (!CreateFolders(programFolder, error) || !WriteDeviceFile(program, GeneratedContent(204800, 1), error))
    return false;
  const fs::path files = fs::path(resources) / "device";
  return CopyHostFolder(files / "Sounds", programFolder + "\\Sounds", error) &&
         CopyHostFolder(files / "Help", programFolder + "\\Help", error) &&
         CreateFolders(programFolder + "\\FSCRules", error);
}

bool DeviceFactory::AddDemoContent(const std::string& resources, std::string* error) {
  ObjectStoreDriver& store = HostDevice::Current()->Mounts().ObjectStore();
  // The batch holds back the attribute table's file, which would otherwise be rewritten at each
  // change in the loop.
  AttributeTable::Batch batch(store.Attributes());
  for (const DemoFile& file : kDemoFiles) {
    const std::string content = file.text ? std::string(file.text) : GeneratedContent(file.size, file.size);
    if (!CreateFolders(FolderOf(file.path), error) || !WriteDeviceFile(file.path, content, error)) return false;
    // The ROM bits are the device's to give, so they go straight to the store.
    const std::string relative = std::string(file.path).substr(1);
    // Files with 0 in the table are left out and keep the attributes that writing them gave; the
    // others get the archive bit added to the listed ones.
    if (file.attributes && !store.SetStoredAttributes(relative, file.attributes | kAttrArchive))
      return Fail(error, file.path);
  }
  for (const char* path : kDemoFolders)
    if (!CreateFolders(path, error)) return false;
  // Finish is called here, not left to the destructor, because only its result can report a failed
  // write of the table.
  if (!batch.Finish()) return Fail(error, "store attributes");
  const std::string registry = (fs::path(resources) / "demo" / "registry.reg").string();
  return HostDevice::Current()->Registry().ImportFile(registry, error);
}

bool DeviceFactory::CreateEmpty(const std::string& folder, const std::string& resources, std::string* error) {
  const bool ok = CreateSkeleton(folder, error) && InstallProgram(resources, error);
  // Close runs after a failure too, so no device stays open; the result is taken first because
  // *error belongs to it.
  HostDevice::Close();
  return ok;
}

bool DeviceFactory::CreateDemo(const std::string& folder, const std::string& resources, std::string* error) {
  const bool ok = CreateSkeleton(folder, error) && InstallProgram(resources, error) &&
                  AddDemoContent(resources, error);
  HostDevice::Close();
  return ok;
}

}  // namespace platform::host
