#include "platform/host/devicefolder/DeviceFactory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Mbr.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatFormatter.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/objectstore/AttributeTable.h"
#include "platform/host/objectstore/MountTable.h"
#include "platform/host/objectstore/ObjectStoreDriver.h"
#include "platform/host/registry/HostRegistry.h"
#include "platform/host/registry/InstalledOnce.h"
#include "platform/host/stores/DemoStores.h"

namespace platform::host {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRomFile = kAttrInRom | kAttrRomModule | kAttrSystem | kAttrReadOnly;
constexpr const char* kRulesFolder = "FSCRules";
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
  uint32_t seed = 0;   // of generated content; 0: the size (same size, same bytes)
};

constexpr const char* kLetter = "Dear Sam,\r\nthe pictures are on the card.\r\n";

// Shortcut files: a character count, '#' and the command line, in the
// device's code page.
constexpr const char* kNotesCommand = "30#\\Program Files\\Notes\\Notes.exe";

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
    {"\\My Documents\\Personal\\letter.txt", 0, kLetter, 0},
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
    // Duplicates: a group of three under two names, a hidden pair, files of
    // one size that differ, empty files (never duplicates) and files too
    // small to be compared.
    {"\\My Documents\\Personal\\Backup\\letter.txt", 0, kLetter, 0},
    {"\\Temp\\letter.bak", 0, kLetter, 0},
    {"\\My Documents\\Templates\\memo copy.psw", 4096, nullptr, kAttrHidden},
    {"\\My Documents\\Pictures\\Scans\\receipt.jpg", 98342, nullptr, 0, 7},
    {"\\My Documents\\Pictures\\Scans\\receipt (2).jpg", 98342, nullptr, 0, 8},
    {"\\My Documents\\empty one.txt", 0, "", 0},
    {"\\My Documents\\empty two.txt", 0, "", 0},
    {"\\My Documents\\Notes\\a.txt", 0, "x", 0},
    {"\\My Documents\\Notes\\b.txt", 0, "x", 0},
    // Large items: a deep folder, and the message queue file no finder lists.
    {"\\My Documents\\Projects\\2004\\Handheld\\Design\\Drafts\\Old\\Very old draft.doc", 40960, nullptr, 0},
    {"\\Windows\\MsgQueueDataFileMicrosoftSMS.dat", 1048576, nullptr, kAttrSystem},
    // Shortcuts: valid, broken, fixable (cut at a space), too small, too large.
    {"\\Windows\\Start Menu\\Programs\\Notes.lnk", 0, "32#\"\\Program Files\\Notes\\Notes.exe\"", 0},
    {"\\Windows\\Start Menu\\Programs\\Pocket Word.lnk", 0, "9#pword.exe", 0},
    {"\\Windows\\Start Menu\\Programs\\File Explorer.lnk", 0, "21#\\Windows\\fexplore.exe", 0},
    {"\\Windows\\Start Menu\\Settings.lnk", 0, "10#:MSCONTROL", 0},
    {"\\Windows\\Start Menu\\Programs\\Notes (old).lnk", 0, kNotesCommand, 0},
    {"\\Windows\\Start Menu\\Programs\\Chess Trainer.lnk", 0, "42#\"\\Program Files\\Chess Trainer\\trainer.exe\"", 0},
    {"\\Windows\\Start Menu\\Programs\\Calculator.lnk", 0, "8#calc.exe", 0},
    {"\\My Documents\\Solitaire.lnk", 0, "33#\\Program Files\\Games\\solitare.exe", 0},
    {"\\My Documents\\Letter to Sam.lnk", 0,
     "54#\\Windows\\pword.exe \"\\My Documents\\Personal\\letter.txt\"", 0},
    {"\\My Documents\\Notes shortcut.lnk", 0, kNotesCommand, kAttrHidden},
    {"\\My Documents\\Broken.lnk", 0, "1#", 0},
    {"\\My Documents\\Not a shortcut.lnk", 600, nullptr, 0},
    // Cleanup candidates: browser cache, cookies and history, temporary
    // and log files, left-over setup files of removed programs.
    {"\\Windows\\Temporary Internet Files\\Content.IE5\\K3J2H1G0\\index[1].htm", 5120, nullptr, 0},
    {"\\Windows\\Temporary Internet Files\\Content.IE5\\K3J2H1G0\\logo[1].gif", 2048, nullptr, 0},
    {"\\Windows\\Cookies\\pat@contoso[1].txt", 0, "session\n42\ncontoso.example/\n", 0},
    {"\\Windows\\History\\History.IE5\\index.dat", 16384, nullptr, kAttrHidden | kAttrSystem},
    {"\\My Documents\\Notes\\draft.tmp", 1024, nullptr, 0},
    {"\\Program Files\\Notes\\install.log", 0, "Installed Contoso Notes.\r\n", 0},
    {"\\Windows\\AppMgr\\Northwind Tool Pro.dat", 2048, nullptr, 0},
    {"\\Windows\\AppMgr\\Fabrikam Chess.dat", 1536, nullptr, 0},
};

const char* const kDemoFolders[] = {"\\My Documents\\Empty Folder", "\\Program Files\\Chess", "\\Temp\\Empty",
                                    "\\My Documents\\Projects\\Empty"};

// The demo's storage cards: sparse images in the device folder. partition
// 0 means a file system over the whole card, else a partition table with
// one partition starting at that sector.
struct DemoCard {
  const char* image;  // in the device folder's cards folder
  const char* folder;
  const char* rawName;
  const char* manufacturer;
  const char* serial;
  uint32_t fatType;
  uint64_t megabytes;
  uint32_t partitionStart;
  uint32_t sectorsPerCluster;  // 0: the formatter's choice
};

constexpr uint32_t kDemoSectorSize = 512;
constexpr uint32_t kClassicFirstPartition = 63;  // the first sector of track 1

const DemoCard kDemoCards[] = {
    {"card1.img", "Storage Card", "DSK1:", "KLEMMICK", "KC0412-00001", 16, 32, kClassicFirstPartition, 0},
    {"card2.img", "Storage Card2", "DSK2:", "KLEMMICK", "KS0412-00002", 32, 64, 0, 1},
};

const char* const kBuiltInStorageFolder = "Built-in Storage";
const char* const kBuiltInStoragePath = "builtin";

// Files written to a demo card in rounds of kDemoAppendBytes, one file
// after the other, so that their clusters interleave (fragmented files).
// Files marked drop are deleted afterwards to leave holes that the
// following filler files take up, again in pieces.
struct DemoCardFile {
  const char* path;  // below the card's folder
  uint32_t size;
  uint32_t attributes;  // 0: leave the default
  bool drop;
};

constexpr uint32_t kDemoAppendBytes = 3000;

const DemoCardFile kCardFiles[] = {
    {"\\DCIM\\100KLMCK\\IMG_0001.JPG", 48211, 0, false},
    {"\\DCIM\\100KLMCK\\IMG_0002.JPG", 51877, 0, true},
    {"\\DCIM\\100KLMCK\\IMG_0003.JPG", 39502, 0, false},
    {"\\DCIM\\100KLMCK\\IMG_0004.JPG", 61240, 0, true},
    {"\\DCIM\\100KLMCK\\IMG_0005.JPG", 45003, kAttrReadOnly, false},
    {"\\My Documents\\Holiday pictures from the seaside\\Day one - arrival at the harbour.jpg", 72310, 0, false},
    {"\\My Documents\\Holiday pictures from the seaside\\Day two - walk along the cliffs.jpg", 66018, 0, true},
    {"\\My Documents\\Letters\\Letter to the insurance company about the broken window.doc", 18944, 0, false},
    {"\\Archive\\2004\\Projects\\Handheld\\Documents\\Design\\Notes\\Very deep note.txt", 2321, 0, false},
    {"\\Archive\\readme.txt", 812, kAttrReadOnly, false},
    {"\\Archive\\desktop.ini", 94, kAttrHidden | kAttrSystem, false},
    {"\\CARDINFO.SYS", 512, kAttrSystem | kAttrHidden | kAttrReadOnly, false},
    {"\\Temp\\~cache0001.tmp", 20480, kAttrHidden, true},
};

const DemoCardFile kCardFillers[] = {
    {"\\Video\\Harbour at night (long clip).mpg", 180000, 0, false},
    {"\\Music\\Some Artist\\First Album\\01 - Opening track.mp3", 96000, 0, false},
};

// Two folders that grow in turns, one entry each round, so that their
// directory clusters interleave (fragmented folders).
const char* const kMailFolders[] = {"\\Mail\\Inbox", "\\Mail\\Sent Items"};
constexpr int kMailMessages = 40;

bool Fail(std::string* error, const std::string& what) {
  *error = fmt::format("{}: {}", what, ErrorCodeText(LastErrorCode()));
  return false;
}

[[nodiscard]] bool WriteDeviceFile(const std::string& path, const std::string& content, std::string* error) {
  File file;
  if (!file.Open(path, File::kWrite, File::kCreateAlways) || !file.Write(content.data(), content.size()) ||
      !file.Close())
    return Fail(error, path);
  return true;
}

// Same seed per path and size, so two files of one size with one content
// seed are exact duplicates and the demo is the same on every machine.
std::string GeneratedContent(uint32_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string content(size, '\0');
  for (char& c : content) c = static_cast<char>(generator() & 0xFF);
  return content;
}

[[nodiscard]] bool CopyHostFolder(const fs::path& from, const std::string& to, std::string* error) {
  if (!FileSystem::CreateDirectory(to) && LastErrorCode() != kErrorAlreadyExists) return Fail(error, to);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(from, ec)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WriteDeviceFile(to + "\\" + name, content, error)) return false;
  }
  if (ec) {
    *error = fmt::format("{}: {}", from.string(), ec.message());
    return false;
  }
  return true;
}

// The shipped rule sets are recorded as installed, as the application
// manager records them, so that installing the program's package on this
// device leaves them to the owner.
[[nodiscard]] bool RecordShippedRuleSets(const fs::path& from, std::string* error) {
  HostRegistry& registry = HostDevice::Current()->Registry();
  InstalledOnce once(registry, InstalledOnce::kKlemmickKey);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(from, ec))
    if (!once.Add(fmt::format("{}\\{}", kRulesFolder, entry.path().filename().string())))
      return Fail(error, InstalledOnce::kKlemmickKey);
  return registry.Flush(kHKeyLocalMachine, error);
}

[[nodiscard]] bool CreateFolders(const std::string& path, std::string* error) {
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

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

[[nodiscard]] bool AppendToFile(const std::string& path, const std::string& bytes, std::string* error) {
  File file;
  if (!file.Open(path, File::kWrite, File::kOpenAlways) || !file.Seek(0, File::kEnd) ||
      !file.Write(bytes.data(), bytes.size()) || !file.Close())
    return Fail(error, path);
  return true;
}

// Writes the files in turns of kDemoAppendBytes until each has its size.
[[nodiscard]] bool WriteInterleaved(const std::string& root, const DemoCardFile* files, size_t count,
                                    std::string* error) {
  std::vector<std::string> contents;
  for (size_t i = 0; i < count; ++i) {
    if (!CreateFolders(FolderOf(root + files[i].path), error)) return false;
    contents.push_back(GeneratedContent(files[i].size, files[i].size));
  }
  for (uint32_t offset = 0;; offset += kDemoAppendBytes) {
    bool wrote = false;
    for (size_t i = 0; i < count; ++i) {
      if (offset >= files[i].size) continue;
      const uint32_t piece = std::min(kDemoAppendBytes, files[i].size - offset);
      if (!AppendToFile(root + files[i].path, contents[i].substr(offset, piece), error)) return false;
      wrote = true;
    }
    if (!wrote) return true;
  }
}

[[nodiscard]] bool FillDemoCard(const std::string& folder, std::string* error) {
  const std::string root = "\\" + folder;
  if (!WriteInterleaved(root, kCardFiles, std::size(kCardFiles), error)) return false;
  for (const char* mail : kMailFolders)
    if (!CreateFolders(root + mail, error)) return false;
  for (int n = 1; n <= kMailMessages; ++n) {
    for (const char* mail : kMailFolders) {
      const std::string path = fmt::format("{}{}\\Message number {:03} from the mail server.eml", root, mail, n);
      if (!WriteDeviceFile(path, fmt::format("Subject: message {}\r\n\r\nHello.\r\n", n), error)) return false;
    }
  }
  for (const DemoCardFile& file : kCardFiles)
    if (file.drop && !FileSystem::DeleteFile(root + file.path)) return Fail(error, root + file.path);
  if (!WriteInterleaved(root, kCardFillers, std::size(kCardFillers), error)) return false;
  for (const DemoCardFile& file : kCardFiles)
    if (!file.drop && file.attributes && !FileSystem::SetAttributes(root + file.path, file.attributes | kAttrArchive))
      return Fail(error, root + file.path);
  return true;
}

// Makes a sparse card image and formats it, behind a partition table when
// the card has a partition start.
[[nodiscard]] bool MakeDemoCardImage(const DemoCard& card, const std::string& path, std::string* error) {
  const uint64_t sectors = (card.megabytes << 20) / kDemoSectorSize;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  { std::ofstream create(path, std::ios::binary); }
  fs::resize_file(path, sectors * kDemoSectorSize, ec);
  if (ec) {
    *error = fmt::format("{}: {}", path, ec.message());
    return false;
  }
  const uint64_t volumeSectors = sectors - card.partitionStart;
  if (card.partitionStart != 0) {
    auto whole = BlockDevice::Open(path, kDemoSectorSize, 0, 0, false, error);
    uint8_t mbr[kDemoSectorSize] = {};
    Mbr::WriteSingle(mbr, Mbr::TypeFor(card.fatType, static_cast<uint32_t>(volumeSectors), false),
                     card.partitionStart, static_cast<uint32_t>(volumeSectors));
    if (!whole || !whole->Write(0, 1, mbr) || !whole->Flush()) return Fail(error, path);
  }
  auto volume = BlockDevice::Open(path, kDemoSectorSize, uint64_t{card.partitionStart} * kDemoSectorSize,
                                  volumeSectors, false, error);
  if (!volume) return false;
  FormatOptions options;
  options.fatType = card.fatType;
  options.sectorsPerCluster = card.sectorsPerCluster;
  options.volumeSectors = volumeSectors;
  options.hiddenSectors = card.partitionStart;
  return FatFormatter::Format(*volume, options, error);
}

// Two FAT cards (FAT16 behind a partition table, FAT32) and a file store,
// added to the open device, which is opened again to mount them.
[[nodiscard]] bool AddDemoStorage(std::string* error) {
  const DeviceFolder folder = HostDevice::Current()->Layout();
  DeviceDescription description = HostDevice::Current()->Description();
  for (const DemoCard& card : kDemoCards) {
    const std::string image = fmt::format("{}/{}", DeviceFolder::kCardsFolder, card.image);
    if (!MakeDemoCardImage(card, folder.HostPath(image), error)) return false;
    CardDescription entry;
    entry.strImage = image;
    entry.strFolder = card.folder;
    entry.strRawName = card.rawName;
    entry.strManufacturer = card.manufacturer;
    entry.strSerialNumber = card.serial;
    description.cards.push_back(entry);
  }
  description.folderVolumes.push_back(
      {kBuiltInStorageFolder, kBuiltInStoragePath, FolderVolumeDescription::kFileStore});
  // The cards mount when the device opens with its new description.
  if (!folder.SaveDescription(description, error) || !HostDevice::Open(folder.Path(), error))
    return false;
  for (const DemoCard& card : kDemoCards)
    if (!FillDemoCard(card.folder, error)) return false;
  return WriteDeviceFile(fmt::format("\\{}\\Manual.txt", kBuiltInStorageFolder), "Read me on any volume.\r\n",
                         error);
}

// Closes the device being made: one whose registry or attributes did not
// reach its folder is not made. The first error is the one told.
[[nodiscard]] bool CloseMade(bool ok, std::string* error) {
  std::string closeError;
  if (HostDevice::Close(&closeError) || !ok) return ok;
  if (error) *error = closeError;
  return false;
}

}  // namespace

bool DeviceFactory::CreateSkeleton(const std::string& folder, std::string* error) {
  const DeviceDescription description;
  return DeviceFolder::Create(folder, &description, error) && HostDevice::Open(folder, error);
}

bool DeviceFactory::InstallProgram(const std::string& resources, std::string* error) {
  for (const char* path : kStockFolders)
    if (!CreateFolders(path, error)) return false;
  const std::string program = Device::ModulePath("");
  const std::string programFolder = FolderOf(program);
  if (!CreateFolders(programFolder, error) || !WriteDeviceFile(program, GeneratedContent(204800, 1), error))
    return false;
  const fs::path files = fs::path(resources) / "device";
  return CopyHostFolder(files / "Sounds", programFolder + "\\Sounds", error) &&
         CopyHostFolder(files / "Help", programFolder + "\\Help", error) &&
         CopyHostFolder(files / kRulesFolder, programFolder + "\\" + kRulesFolder, error) &&
         RecordShippedRuleSets(files / kRulesFolder, error);
}

bool DeviceFactory::AddDemoContent(const std::string& resources, std::string* error) {
  ObjectStoreDriver& store = HostDevice::Current()->Mounts().ObjectStore();
  AttributeTable::Batch batch(store.Attributes());
  for (const DemoFile& file : kDemoFiles) {
    const std::string content =
        file.text ? std::string(file.text) : GeneratedContent(file.size, file.seed ? file.seed : file.size);
    if (!CreateFolders(FolderOf(file.path), error) || !WriteDeviceFile(file.path, content, error)) return false;
    // The ROM bits are the device's to give, so they go straight to the store.
    const std::string relative = std::string(file.path).substr(1);
    if (file.attributes && !store.SetStoredAttributes(relative, file.attributes | kAttrArchive))
      return Fail(error, file.path);
  }
  for (const char* path : kDemoFolders)
    if (!CreateFolders(path, error)) return false;
  if (!batch.Finish()) return Fail(error, "store attributes");
  const std::string registry = (fs::path(resources) / "demo" / "registry.reg").string();
  HostDevice* device = HostDevice::Current();
  return device->Registry().ImportFile(registry, error) &&
         DemoStores::AddNotifications(device->Notifications(), error) &&
         DemoStores::AddDatabases(device->Databases(), error);
}

bool DeviceFactory::CreateEmpty(const std::string& folder, const std::string& resources, std::string* error) {
  const bool ok = CreateSkeleton(folder, error) && InstallProgram(resources, error);
  return CloseMade(ok, error);
}

bool DeviceFactory::CreateDemo(const std::string& folder, const std::string& resources, std::string* error) {
  const bool ok = CreateSkeleton(folder, error) && InstallProgram(resources, error) &&
                  AddDemoContent(resources, error) && AddDemoStorage(error);
  return CloseMade(ok, error);
}

}  // namespace platform::host
