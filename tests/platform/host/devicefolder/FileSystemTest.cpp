// The object store, its side table, the mount table and the file services.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/objectstore/AttributeTable.h"
#include "platform/host/objectstore/MountTable.h"
#include "platform/host/objectstore/ObjectStoreDriver.h"

namespace platform::host {
namespace {

namespace fs = std::filesystem;

// Every mount folder is expected to report exactly these bits, in a root listing, in GetAttributes
// and in GetFileInfo alike. They belong to the mount and not to a host folder, so SetAttributes on
// a mount is refused.
constexpr uint32_t kMountAttrs = kAttrDirectory | kAttrTemporary;
// 1 << 20 is 1048576 bytes. The object store and the card both get this size, so the free-space
// test can expect exact numbers.
constexpr uint64_t kStoreSize = 1 << 20;

// Reads the host file directly, past the driver, so a test sees what really reached the disk. A
// file that cannot be opened gives an empty string, not a failure.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is on the host
// before the next line runs. An existing file is replaced. The driver is not told, which lets a
// test play another program.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a temporary folder of its own with a device folder and a card folder in it. Most
// tests call the mount table in m_mounts directly. The static services work on the current
// HostDevice instead, so a test of those calls OpenDevice first.
class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Armed failures are static state that outlives a fixture. They are cleared here and again in
    // TearDown, so a test that stopped early cannot make the next one fail.
    TestHooks::Reset();
    std::string tmpl = (fs::temp_directory_path() / "klemmick-fs-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters in place. It therefore needs a
    // mutable buffer, and m_base can be set only after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    m_base = tmpl;
    m_device = m_base / "device";
    fs::create_directories(m_device);
    Reopen();
  }

  void TearDown() override {
    // Close is expected to succeed with no device open, because many tests never open one and one
    // test has already closed it.
    EXPECT_TRUE(HostDevice::Close());
    // The mount table goes before the folder it works on is removed.
    m_mounts.reset();
    TestHooks::Reset();
    fs::remove_all(m_base);
  }

  // A new mount table on the same device folder, as a restart would build;
  // the card folder "Storage Card" is another object store on the host.
  void Reopen() {
    // The old table is destroyed before the new one is built, so whatever the new one knows must
    // have come from the disk. The reopening test depends on this order.
    m_mounts.reset();
    std::string error;
    m_mounts = MountTable::Create(m_device.string(), &error, kStoreSize);
    ASSERT_TRUE(m_mounts) << error;
    fs::create_directories(m_base / "card");
    const std::string card = (m_base / "card").string();
    // The card's side table lies next to the card folder and not inside it, so an empty card
    // really lists as empty.
    m_mounts->Mount("Storage Card", std::make_unique<ObjectStoreDriver>(
                                        card, AttributeTable::Load((m_base / "card.tsv").string(), card, &error),
                                        kStoreSize));
  }

  // Opens the folder as the current device, for the static services.
  void OpenDevice() {
    // The registry folder and the description file are put in place before Open is called. An
    // ASSERT here returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    std::string error;
    fs::create_directories(m_device / DeviceFolder::kRegistryFolder);
    ASSERT_TRUE(DeviceDescription().Save((m_device / DeviceFolder::kDescriptionFile).string(), &error)) << error;
    ASSERT_TRUE(HostDevice::Open(m_device.string(), &error)) << error;
  }

  fs::path Store() const { return m_device / "store"; }
  // The side table lies beside the store folder, one level above the device's root. No device path
  // may reach it, which the escape test checks with "\..\store-attributes.tsv".
  fs::path TablePath() const { return m_device / "store-attributes.tsv"; }
  ObjectStoreDriver& Driver() { return m_mounts->ObjectStore(); }

  // kCreateAlways makes the file or empties an existing one, so a test can call this again to
  // refill a file. The default content is 4 bytes long, a size some tests count on. Close is
  // checked as well as Write.
  void MakeFile(std::string_view path, const std::string& content = "data") {
    auto file = m_mounts->Open(path, File::kWrite, File::kCreateAlways);
    ASSERT_TRUE(file) << path << " error " << LastErrorCode();
    ASSERT_TRUE(file->Write(content.data(), content.size(), nullptr));
    ASSERT_TRUE(file->Close());
  }

  // One read of at most 4096 bytes is enough for the small test files. A failed open comes back as
  // text such as "<error 2>", so a failing comparison shows the error code.
  std::string ReadFile(std::string_view path) {
    auto file = m_mounts->Open(path, File::kRead, File::kOpenExisting);
    if (!file) return "<error " + std::to_string(LastErrorCode()) + ">";
    std::string content(4096, '\0');
    size_t done = 0;
    EXPECT_TRUE(file->Read(content.data(), content.size(), &done));
    content.resize(done);
    return content;
  }

  // Names keep the order in which Find returned them, so callers test the sorting too. A failed
  // search gives a single pseudo name such as "<error 3>", which lets one comparison cover both
  // outcomes.
  std::vector<std::string> FindNames(std::string_view pattern) {
    std::vector<FindData> entries;
    std::vector<std::string> names;
    if (!m_mounts->Find(pattern, &entries)) return {"<error " + std::to_string(LastErrorCode()) + ">"};
    for (const auto& entry : entries) names.push_back(entry.strFileName);
    return names;
  }

  // The operation failed with exactly this error.
  static ::testing::AssertionResult FailedWith(bool result, uint32_t error) {
    // The operation has already run as the argument, so the last error is read straight after it,
    // with no other platform call between. Callers turn a handle or an attribute value into a bool
    // where true means success.
    if (result) return ::testing::AssertionFailure() << "succeeded";
    if (LastErrorCode() != error)
      return ::testing::AssertionFailure() << "error " << LastErrorCode() << ", expected " << error;
    return ::testing::AssertionSuccess();
  }

  fs::path m_base;
  fs::path m_device;
  std::unique_ptr<MountTable> m_mounts;
};

TEST_F(FileSystemTest, PathsSplitAndRefuseEscapes) {
  std::vector<std::string> names;
  // All six spellings name the same two parts: a leading separator is optional, repeated and
  // trailing ones are dropped, "/" counts as "\", and a "." part disappears.
  for (const char* path : {"\\a\\b", "\\a\\b\\", "a\\b", "\\\\a\\\\b", "/a/b", "\\a\\.\\b"}) {
    EXPECT_EQ(DevicePath::SplitNames(path, &names), kErrorSuccess) << path;
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"})) << path;
  }
  // The root is a valid path with no names, so an empty list together with success is not an
  // error.
  EXPECT_EQ(DevicePath::SplitNames("\\", &names), kErrorSuccess);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(DevicePath::SplitNames("\\..\\..\\etc\\passwd", &names), kErrorBadPathname);
  // The first ".." undoes "a" and is back at the root. The second would climb above it, so the
  // whole path is refused and not cut off at the root.
  EXPECT_EQ(DevicePath::SplitNames("\\a\\..\\..", &names), kErrorBadPathname);
  EXPECT_EQ(DevicePath::SplitNames("\\a:b", &names), kErrorInvalidName);
  EXPECT_EQ(DevicePath::SplitNames("\\a\\...", &names), kErrorInvalidName);
  EXPECT_EQ(DevicePath::SplitNames("\\a\x01", &names), kErrorInvalidName);
  // The third argument admits wildcards, but in the last name only. Here the star stands in a
  // folder name, so the path is refused even with the flag set.
  EXPECT_EQ(DevicePath::SplitNames("\\a*\\b", &names, true), kErrorInvalidName);
  EXPECT_EQ(DevicePath::SplitNames("\\a\\b*", &names), kErrorInvalidName);
  EXPECT_EQ(DevicePath::SplitNames("\\a\\b*", &names, true), kErrorSuccess);
  // A single name of 256 characters is already too long.
  EXPECT_EQ(DevicePath::SplitNames("\\" + std::string(256, 'x'), &names), kErrorInvalidName);

  // Nothing outside the store is reached, read or made.
  WriteText(m_device / "secret.txt", "secret");
  EXPECT_TRUE(FailedWith(m_mounts->GetAttributes("\\..\\..\\etc\\passwd") != kInvalidFileAttributes,
                         kErrorBadPathname));
  // secret.txt really exists one level above the store. A path that escaped would open it, so the
  // failure does not come from a missing file.
  EXPECT_TRUE(FailedWith(m_mounts->Open("\\..\\secret.txt", File::kRead, File::kOpenExisting) != nullptr,
                         kErrorBadPathname));
  EXPECT_TRUE(FailedWith(m_mounts->CreateDirectory("\\a\\..\\..\\escaped"), kErrorBadPathname));
  EXPECT_TRUE(FailedWith(m_mounts->DeleteFile("\\..\\store-attributes.tsv"), kErrorBadPathname));
  // "\x" does not exist either, yet the error is about the path. The form of both paths is checked
  // before the source is looked up.
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\x", "\\..\\x"), kErrorBadPathname));
  // The driver refuses ".." itself and does not rely on the mount table having checked the path
  // first.
  EXPECT_TRUE(FailedWith(Driver().GetAttributes("..\\secret.txt") != kInvalidFileAttributes, kErrorBadPathname));
  EXPECT_FALSE(fs::exists(m_base / "escaped"));
  EXPECT_TRUE(fs::exists(m_device / "secret.txt"));

  // Symbolic links in the store are not followed.
  fs::create_symlink(m_device / "secret.txt", Store() / "link.txt");
  // A link as the last name counts as a missing file. A link used as a folder, as below, counts as
  // a missing path.
  EXPECT_TRUE(FailedWith(m_mounts->GetAttributes("\\link.txt") != kInvalidFileAttributes, kErrorFileNotFound));
  // Nor are links on the way to an entry, in any spelling.
  fs::create_directory_symlink(m_device, Store() / "linkdir");
  // The host itself would follow linkdir to an existing secret.txt. Both the exact spelling and
  // another case are tried, so that neither way of finding a name slips through the link.
  for (const char* path : {"\\linkdir\\secret.txt", "\\LinkDir\\Secret.txt"}) {
    EXPECT_TRUE(FailedWith(m_mounts->GetAttributes(path) != kInvalidFileAttributes, kErrorPathNotFound)) << path;
    EXPECT_TRUE(FailedWith(m_mounts->Open(path, File::kRead, File::kOpenExisting) != nullptr, kErrorPathNotFound))
        << path;
  }
  // Both links are still in the store folder but absent from the listing, which shows only the
  // mount.
  EXPECT_EQ(FindNames("\\*"), std::vector<std::string>{"Storage Card"});
}

// Another program renames and creates names in a folder between two
// lookups: each lookup in another case finds what is there then.
TEST_F(FileSystemTest, ANameInAnotherCaseFollowsAnotherProgramsChanges) {
  WriteText(Store() / "Notes.txt", "a");
  // This lookup in another case comes before the rename on purpose: if the driver remembered the
  // match, the next lookups would show it.
  EXPECT_NE(m_mounts->GetAttributes("\\NOTES.TXT"), kInvalidFileAttributes);
  fs::rename(Store() / "Notes.txt", Store() / "Other.txt");
  // A remembered match from NOTES.TXT to Notes.txt would go wrong here, as the file now has
  // another name.
  EXPECT_TRUE(FailedWith(m_mounts->GetAttributes("\\NOTES.TXT") != kInvalidFileAttributes, kErrorFileNotFound));
  EXPECT_NE(m_mounts->GetAttributes("\\other.TXT"), kInvalidFileAttributes);
  // The name returns in a third spelling with other content. Reading "b" below proves that the new
  // file was opened and not the renamed one, which holds "a".
  WriteText(Store() / "notes.TXT", "b");
  auto file = m_mounts->Open("\\NOTES.txt", File::kRead, File::kOpenExisting);
  ASSERT_NE(file, nullptr);
  char byte = 0;
  size_t done = 0;
  EXPECT_TRUE(file->Read(&byte, 1, &done) && done == 1 && byte == 'b');
}

TEST_F(FileSystemTest, ResolvesMountsWithoutRegardToCase) {
  VolumeDriver* driver = nullptr;
  std::string relative;
  // The mount name is matched without case and taken off. The rest loses its doubled and trailing
  // separators but keeps the caller's case. The file need not exist, as resolving only works on
  // names.
  ASSERT_TRUE(m_mounts->Resolve("\\STORAGE CARD\\Dir\\\\x.txt\\", &driver, &relative));
  EXPECT_NE(driver, &Driver());
  EXPECT_EQ(relative, "Dir\\x.txt");
  // No mount is called "My Documents", so the path goes whole to the object store, here without
  // its leading separator.
  ASSERT_TRUE(m_mounts->Resolve("My Documents\\a.txt", &driver, &relative));
  EXPECT_EQ(driver, &Driver());
  EXPECT_EQ(relative, "My Documents\\a.txt");
  EXPECT_EQ(m_mounts->MountNames(), std::vector<std::string>{"Storage Card"});
}

TEST_F(FileSystemTest, NamesCompareWithoutRegardToCaseAndKeepTheirCase) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\My Documents"));
  // The folder is found in another case, while the new file takes its name exactly as given. The
  // host path checked next therefore mixes the folder's old spelling with the file's new one.
  MakeFile("\\my documents\\Report.TXT", "hello");
  EXPECT_TRUE(fs::is_regular_file(Store() / "My Documents" / "Report.TXT"));
  EXPECT_EQ(ReadFile("\\MY DOCUMENTS\\report.txt"), "hello");
  EXPECT_EQ(m_mounts->GetAttributes("\\MY DOCUMENTS\\REPORT.TXT"), kAttrArchive);
  EXPECT_TRUE(FailedWith(m_mounts->CreateDirectory("\\MY DOCUMENTS"), kErrorAlreadyExists));
  EXPECT_EQ(FindNames("\\MY DOCUMENTS\\*"), std::vector<std::string>{"Report.TXT"});
  std::string hostPath;
  // The host path is built from the names as they are stored, not as they were asked for, so it
  // can be used on a host that tells case apart.
  ASSERT_TRUE(m_mounts->HostPath("\\my documents\\report.txt", &hostPath));
  EXPECT_EQ(hostPath, (Store() / "My Documents" / "Report.TXT").string());
  // A mount folder itself has no host path to give.
  EXPECT_FALSE(m_mounts->HostPath("\\Storage Card", &hostPath));

  // A rename that only changes the case keeps the file.
  ASSERT_TRUE(m_mounts->MoveFile("\\My Documents\\report.txt", "\\My Documents\\REPORT.txt"));
  // The destination matches the source without regard to case. A plain test for an existing target
  // would find the file itself and refuse the rename with "already exists".
  EXPECT_EQ(FindNames("\\My Documents\\*"), std::vector<std::string>{"REPORT.txt"});
  EXPECT_EQ(ReadFile("\\My Documents\\Report.txt"), "hello");
}

TEST_F(FileSystemTest, WildcardsMatchLikeTheDevice) {
  // "*.*" matches every name, even one with no dot in it.
  EXPECT_TRUE(DevicePath::FindPatternMatch("README", "*.*"));
  EXPECT_TRUE(DevicePath::FindPatternMatch(".hidden", "*"));
  EXPECT_TRUE(DevicePath::FindPatternMatch("A.TXT", "*.txt"));
  // The pattern must cover the name to its end, so ".txt" in the middle is not enough.
  EXPECT_FALSE(DevicePath::FindPatternMatch("a.txt.bak", "*.txt"));
  EXPECT_TRUE(DevicePath::FindPatternMatch("abc", "a?c"));
  EXPECT_TRUE(DevicePath::FindPatternMatch("a\xC3\xA4" "c", "a?c"));  // ? is one character, not one byte
  EXPECT_FALSE(DevicePath::FindPatternMatch("ac", "a?c"));
  // A trailing ".*" may also stand for no extension at all.
  EXPECT_TRUE(DevicePath::FindPatternMatch("ReadMe", "readme.*"));
  // The stars take "xx", "YY" and "zz" around "a" and "b". In the next case "a" comes after "b",
  // so nothing is left for the second letter to match.
  EXPECT_TRUE(DevicePath::FindPatternMatch("xxaYYbzz", "*a*b*"));
  EXPECT_FALSE(DevicePath::FindPatternMatch("xxbYYazz", "*a*b*"));
}

TEST_F(FileSystemTest, FindListsOneFolderAndTheMountsInTheRoot) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Windows"));
  MakeFile("\\Windows\\coredll.dll");
  MakeFile("\\Windows\\Shell.DLL");
  MakeFile("\\Windows\\README");
  MakeFile("\\notes.txt");

  std::vector<FindData> root;
  ASSERT_TRUE(m_mounts->Find("\\*.*", &root));
  // The store's two entries come first, sorted without regard to case, so "notes.txt" precedes
  // "Windows" although a byte comparison would put "W" first. The mount follows at the end.
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root[0].strFileName, "notes.txt");
  EXPECT_EQ(root[0].dwFileAttributes, kAttrArchive);
  EXPECT_EQ(root[0].qwFileSize, 4u);
  EXPECT_EQ(root[1].strFileName, "Windows");
  EXPECT_EQ(root[1].dwFileAttributes, kAttrDirectory);
  EXPECT_EQ(root[2].strFileName, "Storage Card");
  EXPECT_EQ(root[2].dwFileAttributes, kMountAttrs);
  EXPECT_EQ(m_mounts->GetAttributes("\\storage card"), kMountAttrs);

  EXPECT_EQ(FindNames("\\Windows\\*.*"), (std::vector<std::string>{"coredll.dll", "README", "Shell.DLL"}));
  EXPECT_EQ(FindNames("\\windows\\*.dll"), (std::vector<std::string>{"coredll.dll", "Shell.DLL"}));
  EXPECT_EQ(FindNames("\\Windows\\SHELL.dll"), std::vector<std::string>{"Shell.DLL"});
  // A pattern without wildcards that names a mount finds the mount folder itself and not what it
  // holds.
  EXPECT_EQ(FindNames("\\Storage Card"), std::vector<std::string>{"Storage Card"});
  // Error 2 means the folder exists but nothing in it matches. Error 3, in the next two cases,
  // means there is no such folder, or that a file stands in its place.
  EXPECT_EQ(FindNames("\\Windows\\*.exe"), std::vector<std::string>{"<error 2>"});
  EXPECT_EQ(FindNames("\\Missing\\*.*"), std::vector<std::string>{"<error 3>"});
  EXPECT_EQ(FindNames("\\notes.txt\\*"), std::vector<std::string>{"<error 3>"});
  // An empty folder matches nothing even with "*", because no "." or ".." entries are returned.
  EXPECT_EQ(FindNames("\\Storage Card\\*"), std::vector<std::string>{"<error 2>"});
}

TEST_F(FileSystemTest, AttributesAndTimesSurviveReopening) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Windows"));
  MakeFile("\\Windows\\boot.ini");
  MakeFile("\\plain.txt");
  MakeFile("\\normal.txt");
  ASSERT_TRUE(m_mounts->SetAttributes("\\Windows\\boot.ini", kAttrHidden | kAttrSystem | kAttrReadOnly));
  // The directory bit may be passed but is not stored: the table below holds only 0x00000002 for
  // this folder, and the bit is there again when the attributes are read.
  ASSERT_TRUE(m_mounts->SetAttributes("\\Windows", kAttrHidden | kAttrDirectory));
  // A file's default is the archive bit, so having no attributes at all differs from the default.
  // It needs an entry of its own, written as 0x00000000.
  ASSERT_TRUE(m_mounts->SetAttributes("\\normal.txt", kAttrNormal));
  // File times count units of 100 nanoseconds from 1601. 130000000000000000 units are 13000000000
  // seconds, or about 412 years, which leads to 2012.
  const FileTime creation = 130000000000000000ull;   // 2012
  const FileTime ancient = 30000000000000000ull;     // 1696: beyond the host's range
  ASSERT_TRUE(m_mounts->SetTimes("\\plain.txt", &creation, &ancient, &ancient));

  Reopen();
  EXPECT_EQ(m_mounts->GetAttributes("\\windows\\BOOT.INI"), kAttrHidden | kAttrSystem | kAttrReadOnly);
  EXPECT_EQ(m_mounts->GetAttributes("\\Windows"), kAttrHidden | kAttrDirectory);
  EXPECT_EQ(m_mounts->GetAttributes("\\normal.txt"), kAttrNormal);
  // Setting times gave this file a table entry, but its attributes must still read as the default.
  EXPECT_EQ(m_mounts->GetAttributes("\\plain.txt"), kAttrArchive);
  FileTime c = 0, a = 0, w = 0;
  ASSERT_TRUE(m_mounts->GetTimes("\\plain.txt", &c, &a, &w));
  EXPECT_EQ(c, creation);
  EXPECT_EQ(a, ancient);
  EXPECT_EQ(w, ancient);

  // Times the host can hold live on the host file.
  const FileTime recent = 133000000000000000ull;  // 2022
  // A null pointer leaves that time as it was. The creation time stays in the table, while access
  // and write times move to the host file and become "-" in the row checked below.
  ASSERT_TRUE(m_mounts->SetTimes("\\plain.txt", nullptr, &recent, &recent));
  ASSERT_TRUE(m_mounts->GetTimes("\\plain.txt", &c, &a, &w));
  EXPECT_EQ(w, recent);

  // Only entries that differ from the defaults are stored.
  const std::string table = ReadText(TablePath());
  // Rows use the path below the store with "/" and its stored case. The value 0x7 is read-only 1,
  // hidden 2 and system 4.
  EXPECT_NE(table.find("Windows/boot.ini\t0x00000007"), std::string::npos) << table;
  EXPECT_NE(table.find("Windows\t0x00000002"), std::string::npos) << table;
  EXPECT_NE(table.find("normal.txt\t0x00000000"), std::string::npos) << table;
  EXPECT_NE(table.find("plain.txt\t0x00000020\t130000000000000000\t-\t-"), std::string::npos) << table;
}

TEST_F(FileSystemTest, WritingAFileSetsItsArchiveBit) {
  MakeFile("\\a.txt");
  // The call replaces the whole set of attributes and does not add to it, so the archive bit from
  // creating the file is gone here. Without this step the later check would prove nothing.
  ASSERT_TRUE(m_mounts->SetAttributes("\\a.txt", kAttrHidden));
  EXPECT_EQ(m_mounts->GetAttributes("\\a.txt"), kAttrHidden);
  auto file = m_mounts->Open("\\a.txt", File::kReadWrite, File::kOpenExisting);
  ASSERT_TRUE(file);
  char buffer[4];
  size_t done = 0;
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &done));
  EXPECT_EQ(m_mounts->GetAttributes("\\a.txt"), kAttrHidden);  // reading changes nothing
  ASSERT_TRUE(file->Write("x", 1, &done));
  // The bit shows while the file is still open, so it does not wait for Close, and the hidden bit
  // next to it is kept.
  EXPECT_EQ(m_mounts->GetAttributes("\\a.txt"), kAttrHidden | kAttrArchive);
}

TEST_F(FileSystemTest, RomAndReadOnlyFilesAreProtected) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Windows"));
  MakeFile("\\Windows\\rom.dll", "rom");
  MakeFile("\\ro.txt", "ro");
  // The ROM bit is set through the driver. From then on the public SetAttributes refuses this
  // file, even when asked to clear everything.
  ASSERT_TRUE(Driver().SetStoredAttributes("Windows\\rom.dll", kAttrInRom | kAttrSystem));
  ASSERT_TRUE(m_mounts->SetAttributes("\\ro.txt", kAttrReadOnly | kAttrArchive));

  for (const char* path : {"\\Windows\\rom.dll", "\\ro.txt"}) {
    // Two of these dispositions would empty the file. The refusal has to come before the content
    // is touched, which the two reads after the loop confirm.
    for (auto disposition : {File::kOpenExisting, File::kCreateAlways, File::kTruncateExisting, File::kOpenAlways})
      EXPECT_TRUE(FailedWith(m_mounts->Open(path, File::kWrite, disposition) != nullptr, kErrorAccessDenied))
          << path << " " << disposition;
    EXPECT_TRUE(FailedWith(m_mounts->DeleteFile(path), kErrorAccessDenied)) << path;
    EXPECT_TRUE(m_mounts->Open(path, File::kRead, File::kOpenExisting)) << path;
  }
  EXPECT_EQ(ReadFile("\\Windows\\rom.dll"), "rom");
  EXPECT_EQ(ReadFile("\\ro.txt"), "ro");
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\Windows\\rom.dll", "\\rom.dll"), kErrorAccessDenied));
  // "\Windows" has no ROM bit of its own, so the refusal must come from looking at what lies below
  // it.
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\Windows", "\\Win"), kErrorAccessDenied));  // holds ROM files
  EXPECT_TRUE(FailedWith(m_mounts->SetAttributes("\\Windows\\rom.dll", 0), kErrorAccessDenied));
  EXPECT_EQ(m_mounts->GetAttributes("\\Windows\\rom.dll"), kAttrInRom | kAttrSystem);

  // A read-only file can be renamed, and made writable again.
  ASSERT_TRUE(m_mounts->MoveFile("\\ro.txt", "\\Windows\\ro2.txt"));
  // The read-only bit stops writing and deleting but not renaming, and the table entry moves along
  // to the new path.
  EXPECT_EQ(m_mounts->GetAttributes("\\Windows\\ro2.txt"), kAttrReadOnly | kAttrArchive);
  ASSERT_TRUE(m_mounts->SetAttributes("\\Windows\\ro2.txt", kAttrArchive));
  EXPECT_TRUE(m_mounts->DeleteFile("\\Windows\\ro2.txt"));
}

TEST_F(FileSystemTest, DeleteRemoveAndMoveFailWithTheDeviceErrors) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Dir"));
  MakeFile("\\Dir\\f.txt");
  EXPECT_TRUE(FailedWith(m_mounts->DeleteFile("\\Dir"), kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(m_mounts->RemoveDirectory("\\Dir"), kErrorDirNotEmpty));
  EXPECT_TRUE(FailedWith(m_mounts->CreateDirectory("\\Dir"), kErrorAlreadyExists));
  // A file holding the name blocks a new folder just as another folder does.
  EXPECT_TRUE(FailedWith(m_mounts->CreateDirectory("\\Dir\\f.txt"), kErrorAlreadyExists));
  EXPECT_TRUE(FailedWith(m_mounts->CreateDirectory("\\Nope\\Sub"), kErrorPathNotFound));
  EXPECT_TRUE(FailedWith(m_mounts->GetAttributes("\\Dir\\missing.txt") != kInvalidFileAttributes,
                         kErrorFileNotFound));
  // The two errors tell which part is missing: the last name in an existing folder gives "file not
  // found", a missing folder on the way gives "path not found".
  EXPECT_TRUE(FailedWith(m_mounts->GetAttributes("\\Nope\\missing.txt") != kInvalidFileAttributes,
                         kErrorPathNotFound));
  // A file in the middle of a path counts as a missing folder.
  EXPECT_TRUE(FailedWith(m_mounts->GetAttributes("\\Dir\\f.txt\\x") != kInvalidFileAttributes, kErrorPathNotFound));
  EXPECT_TRUE(FailedWith(m_mounts->DeleteFile("\\Dir\\missing.txt"), kErrorFileNotFound));
  EXPECT_TRUE(FailedWith(m_mounts->RemoveDirectory("\\Dir\\f.txt"), kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\Dir\\missing", "\\x"), kErrorFileNotFound));
  MakeFile("\\other.txt");
  // F.TXT and the existing f.txt are the same name to the device, so the move may not create a
  // second file beside it, even where the host would allow both.
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\other.txt", "\\Dir\\F.TXT"), kErrorAlreadyExists));
  // A folder cannot become its own child.
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\Dir", "\\Dir\\Sub"), kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(m_mounts->RemoveDirectory("\\"), kErrorAccessDenied));

  // The mount folders themselves cannot be changed.
  EXPECT_TRUE(FailedWith(m_mounts->DeleteFile("\\Storage Card"), kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(m_mounts->RemoveDirectory("\\storage card"), kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\Storage Card", "\\Card"), kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(m_mounts->SetAttributes("\\Storage Card", kAttrHidden), kErrorAccessDenied));

  ASSERT_TRUE(m_mounts->DeleteFile("\\Dir\\f.txt"));
  // The folder can go only now: the same call failed above with kErrorDirNotEmpty while the file
  // was in it.
  ASSERT_TRUE(m_mounts->RemoveDirectory("\\Dir"));
  EXPECT_FALSE(fs::exists(Store() / "Dir"));
}

TEST_F(FileSystemTest, SideTableFollowsDeletesAndMoves) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\A"));
  ASSERT_TRUE(m_mounts->CreateDirectory("\\A\\B"));
  MakeFile("\\A\\B\\deep.txt");
  // This name begins with the same letter as folder "A". Moving the folder must match whole path
  // parts, or this entry would be carried off too.
  MakeFile("\\A.txt");
  ASSERT_TRUE(m_mounts->SetAttributes("\\A\\B\\deep.txt", kAttrHidden));
  ASSERT_TRUE(m_mounts->SetAttributes("\\A.txt", kAttrSystem));
  ASSERT_TRUE(m_mounts->SetAttributes("\\A\\B", kAttrHidden));

  // The source is given as "\a" although the folder is stored as "A", so the entries below it must
  // also be found without regard to case.
  ASSERT_TRUE(m_mounts->MoveFile("\\a", "\\Moved"));
  EXPECT_EQ(m_mounts->GetAttributes("\\Moved\\B\\deep.txt"), kAttrHidden);
  EXPECT_EQ(m_mounts->GetAttributes("\\Moved\\B"), kAttrHidden | kAttrDirectory);
  EXPECT_EQ(m_mounts->GetAttributes("\\A.txt"), kAttrSystem);  // a neighbour, not below "A"

  // The archive bit alone is a file's default, so this drops the entry and the next line creates
  // it again. The delete after that must remove the renewed entry.
  ASSERT_TRUE(m_mounts->SetAttributes("\\Moved\\B\\deep.txt", kAttrArchive));
  ASSERT_TRUE(m_mounts->SetAttributes("\\Moved\\B\\deep.txt", kAttrHidden));
  ASSERT_TRUE(m_mounts->DeleteFile("\\Moved\\B\\deep.txt"));
  ASSERT_TRUE(m_mounts->RemoveDirectory("\\Moved\\B"));
  // A new file or folder of an old name starts with the defaults.
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Moved\\B"));
  MakeFile("\\Moved\\B\\deep.txt");
  EXPECT_EQ(m_mounts->GetAttributes("\\Moved\\B"), kAttrDirectory);
  EXPECT_EQ(m_mounts->GetAttributes("\\Moved\\B\\deep.txt"), kAttrArchive);
  // Only the entry of A.txt is left. Everything below "Moved" is either deleted or back at its
  // defaults and takes no row.
  EXPECT_EQ(Driver().Attributes().Size(), 1u);
  EXPECT_EQ(ReadText(TablePath()).find("Moved"), std::string::npos);
}

TEST_F(FileSystemTest, SideTableIsWrittenAtomically) {
  MakeFile("\\a.txt");
  ASSERT_TRUE(m_mounts->SetAttributes("\\a.txt", kAttrHidden));
  const std::string before = ReadText(TablePath());

  TestHooks::FailRequest("AtomicFile::Write", kErrorDiskFull);
  // The disk-full error of the table's write reaches the caller as a write fault.
  EXPECT_TRUE(FailedWith(m_mounts->SetAttributes("\\a.txt", kAttrReadOnly), kErrorWriteFault));
  EXPECT_EQ(m_mounts->GetAttributes("\\a.txt"), kAttrHidden);  // the change was undone
  EXPECT_EQ(ReadText(TablePath()), before);

  // Nothing but the table itself is left in the device folder.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(m_device)) files.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"store", "store-attributes.tsv"}));

  // A batch writes once, at its end.
  {
    // The batch writes when it is destroyed, which is why it has its own block. Inside the block
    // the file must still equal the earlier text.
    AttributeTable::Batch batch(Driver().Attributes());
    ASSERT_TRUE(m_mounts->SetAttributes("\\a.txt", kAttrSystem));
    EXPECT_EQ(ReadText(TablePath()), before);
  }
  EXPECT_NE(ReadText(TablePath()).find("a.txt\t0x00000004"), std::string::npos);
}

// A side table that cannot be written when a name is made again (its old
// entry left by a removal on the host) refuses the new file or folder, so
// that the old entry never reaches it, and leaves nothing behind.
TEST_F(FileSystemTest, ANameMadeAgainWithoutItsSideTableIsRefused) {
  // Files and folders are made by different calls, and both must deal with an old entry, so the
  // same steps run once for each.
  const std::function<bool(std::string_view)> makers[] = {
      [this](std::string_view path) { return m_mounts->Open(path, File::kWrite, File::kCreateNew) != nullptr; },
      [this](std::string_view path) { return m_mounts->CreateDirectory(path); },
  };
  for (const auto& make : makers) {
    MakeFile("\\again");
    ASSERT_TRUE(m_mounts->SetAttributes("\\again", kAttrHidden));
    // Removing the file through the host leaves its hidden entry in the table. DeleteFile would
    // have removed both.
    fs::remove(m_device / "store" / "again");  // gone behind the driver's back, its entry left
    TestHooks::FailRequest("AtomicFile::Write", kErrorDiskFull);
    // Making the name again has to drop the old entry first, and that needs a table write. As the
    // write fails, the whole call fails.
    EXPECT_TRUE(FailedWith(make("\\again"), kErrorWriteFault));
    EXPECT_FALSE(fs::exists(m_device / "store" / "again"));
    TestHooks::Reset();
    ASSERT_TRUE(make("\\again"));
    // With the table writable again, the new file or folder must not inherit the hidden bit of the
    // removed one.
    EXPECT_EQ(m_mounts->GetAttributes("\\again") & kAttrHidden, 0u);
    // The second maker leaves a folder, so the cleanup picks the call that fits. The name must be
    // free before the next round.
    ASSERT_TRUE(m_mounts->GetAttributes("\\again") & kAttrDirectory ? m_mounts->RemoveDirectory("\\again")
                                                                     : m_mounts->DeleteFile("\\again"));
  }
}

// Two programs on one device: each write puts the entries that program
// changed onto the table as it is then. A killed writer's temporary table
// goes when the store next opens.
TEST_F(FileSystemTest, TwoProgramsShareTheSideTable) {
  MakeFile("\\mine.txt");
  MakeFile("\\theirs.txt");
  MakeFile("\\both.txt");
  ASSERT_TRUE(m_mounts->SetAttributes("\\both.txt", kAttrHidden));
  // This is the shape of a temporary table: a dot, the table's name and a random ending. Create is
  // expected to sweep it away.
  WriteText(m_device / ".store-attributes.tsv.Zq81xk", "half a table");
  std::string error;
  // The second program loads the table now, when it holds only both.txt as hidden. What either
  // program changes later reaches the other only through the file.
  auto other = MountTable::Create(m_device.string(), &error, kStoreSize);
  ASSERT_TRUE(other) << error;
  EXPECT_FALSE(fs::exists(m_device / ".store-attributes.tsv.Zq81xk"));

  ASSERT_TRUE(other->SetAttributes("\\theirs.txt", kAttrSystem));
  ASSERT_TRUE(other->SetAttributes("\\both.txt", kAttrReadOnly));
  // This program loaded both.txt as hidden, but the other has since made it read-only. Writing its
  // whole memory here would undo that, so only the entry for mine.txt may be put onto the current
  // table.
  ASSERT_TRUE(m_mounts->SetAttributes("\\mine.txt", kAttrHidden));
  ASSERT_TRUE(other->DeleteFile("\\theirs.txt"));
  // The other program has just removed the entry for theirs.txt, and this write must not bring it
  // back.
  ASSERT_TRUE(m_mounts->SetAttributes("\\mine.txt", kAttrHidden | kAttrReadOnly));
  // In the end both.txt has 0x1 from the other program and mine.txt has 0x3, hidden 2 plus
  // read-only 1. The rows come sorted under the two header lines.
  EXPECT_EQ(ReadText(TablePath()),
            "# Klemmick object-store attributes and times that the host cannot hold.\n"
            "# path (below store/)\tattributes\tcreation\taccess\twrite\n"
            "both.txt\t0x00000001\n"
            "mine.txt\t0x00000003\n");
}

TEST_F(FileSystemTest, MalformedSideTableIsRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"# ok\nwin/a.txt\t0x21\n\nbad line\n", ":4: expected 2 to 5"},
      {"a.txt\tzz\n", ":1: invalid attributes 'zz'"},
      {"a.txt\t0x10\n", ":1: attribute bits 0x10"},
      {"../a.txt\t0x1\n", ":1: invalid path"},
      {"a.txt\t0x1\t12x\n", ":1: invalid time"},
      {"a.txt\t0x1\nA.TXT\t0x2\n", ":2: duplicate entry"},
  };
  for (const auto& [text, reason] : cases) {
    WriteText(TablePath(), text);
    std::string error;
    // One bad row refuses the whole table, and with it the mount table, instead of being skipped.
    EXPECT_FALSE(MountTable::Create(m_device.string(), &error)) << text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the message begins with the table's path, the line number and the reason.
    EXPECT_EQ(error.rfind(TablePath().string() + reason, 0), 0u) << error;
  }
  // The time columns may be left off at the end, and "-" stands for a time that is not stored.
  // This row has a creation time and no write column.
  WriteText(TablePath(), "a.txt\t0x23\t1\t-\n");
  std::string error;
  EXPECT_TRUE(MountTable::Create(m_device.string(), &error)) << error;
}

TEST_F(FileSystemTest, OpenDispositionsAndTruncation) {
  EXPECT_TRUE(FailedWith(m_mounts->Open("\\new.txt", File::kRead, File::kOpenExisting) != nullptr,
                         kErrorFileNotFound));
  EXPECT_TRUE(FailedWith(m_mounts->Open("\\new.txt", File::kWrite, File::kTruncateExisting) != nullptr,
                         kErrorFileNotFound));
  EXPECT_TRUE(FailedWith(m_mounts->Open("\\Nope\\new.txt", File::kWrite, File::kCreateAlways) != nullptr,
                         kErrorPathNotFound));
  // The root and the mounts are folders, and opening a folder as a file is denied.
  EXPECT_TRUE(FailedWith(m_mounts->Open("\\", File::kRead, File::kOpenExisting) != nullptr, kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(m_mounts->Open("\\Storage Card", File::kRead, File::kOpenExisting) != nullptr,
                         kErrorAccessDenied));

  {
    auto file = m_mounts->Open("\\new.txt", File::kReadWrite, File::kCreateNew);
    ASSERT_TRUE(file);
    // A successful open also sets the last error. It is zero for a new file, while kOpenAlways and
    // kCreateAlways report below that the file was already there.
    EXPECT_EQ(LastErrorCode(), kErrorSuccess);
    ASSERT_TRUE(file->Write("0123456789", 10, nullptr));
    uint64_t position = 0;
    ASSERT_TRUE(file->Seek(4, File::kBegin, &position));
    EXPECT_EQ(position, 4u);
    // The end is set at the current position, so the ten bytes shrink to "0123". Two back from the
    // end is position 2, and the read with an 8-byte buffer returns just "23".
    ASSERT_TRUE(file->SetEnd());
    uint64_t size = 0;
    ASSERT_TRUE(file->GetSize(&size));
    EXPECT_EQ(size, 4u);
    ASSERT_TRUE(file->Seek(-2, File::kEnd, &position));
    EXPECT_EQ(position, 2u);
    char buffer[8];
    size_t done = 0;
    ASSERT_TRUE(file->Read(buffer, sizeof buffer, &done));
    EXPECT_EQ(std::string(buffer, done), "23");
    // Reading at the end succeeds with zero bytes and is not an error.
    ASSERT_TRUE(file->Read(buffer, sizeof buffer, &done));
    EXPECT_EQ(done, 0u);
    EXPECT_TRUE(FailedWith(file->Seek(-1, File::kBegin, nullptr), kErrorInvalidParameter));
  }
  EXPECT_TRUE(FailedWith(m_mounts->Open("\\NEW.txt", File::kWrite, File::kCreateNew) != nullptr, kErrorFileExists));

  auto reader = m_mounts->Open("\\new.txt", File::kRead, File::kOpenAlways);
  ASSERT_TRUE(reader);
  // The open succeeded although the last error is not zero. Callers must judge success by the
  // returned file, not by this code.
  EXPECT_EQ(LastErrorCode(), kErrorAlreadyExists);
  EXPECT_TRUE(FailedWith(reader->Write("x", 1, nullptr), kErrorAccessDenied));
  EXPECT_TRUE(FailedWith(reader->SetEnd(), kErrorAccessDenied));

  auto writer = m_mounts->Open("\\new.txt", File::kWrite, File::kOpenExisting);
  ASSERT_TRUE(writer);
  char c;
  EXPECT_TRUE(FailedWith(writer->Read(&c, 1, nullptr), kErrorAccessDenied));
  writer.reset();

  // The returned file is a temporary and closes at once. Opening alone must empty the file, with
  // no write needed.
  ASSERT_TRUE(m_mounts->Open("\\new.txt", File::kWrite, File::kTruncateExisting));
  EXPECT_EQ(fs::file_size(Store() / "new.txt"), 0u);
  // The file is filled again so that kCreateAlways has something to empty.
  MakeFile("\\new.txt", "abc");
  ASSERT_TRUE(m_mounts->Open("\\new.txt", File::kWrite, File::kCreateAlways));
  EXPECT_EQ(LastErrorCode(), kErrorAlreadyExists);
  EXPECT_EQ(fs::file_size(Store() / "new.txt"), 0u);
  // kOpenAlways creates a missing file even when only read access is asked for.
  EXPECT_TRUE(m_mounts->Open("\\fresh.txt", File::kRead, File::kOpenAlways));
  EXPECT_TRUE(fs::exists(Store() / "fresh.txt"));
}

TEST_F(FileSystemTest, FreeSpaceCountsTheFilesOfTheStore) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Dir"));
  MakeFile("\\Dir\\a.bin", std::string(1000, 'a'));
  MakeFile("\\b.bin", std::string(24, 'b'));
  uint64_t used = 0;
  ASSERT_TRUE(Driver().StoreUsage(&used));
  // 1000 and 24 bytes make 1024. Files in subfolders count, and the folder itself adds nothing.
  EXPECT_EQ(used, 1024u);
  uint64_t toCaller = 0, total = 0, free = 0;
  ASSERT_TRUE(m_mounts->GetDiskFreeSpace("\\Dir", &toCaller, &total, &free));
  EXPECT_EQ(total, kStoreSize);
  // 1048576 minus 1024 leaves 1047552 bytes free.
  EXPECT_EQ(free, kStoreSize - 1024);
  EXPECT_EQ(toCaller, free);
  EXPECT_TRUE(FailedWith(m_mounts->GetDiskFreeSpace("\\Missing", &toCaller, &total, &free), kErrorPathNotFound));
  ASSERT_TRUE(m_mounts->GetDiskFreeSpace("\\Storage Card", &toCaller, &total, &free));
  // The card is measured on its own, so the files in the object store take nothing from it.
  EXPECT_EQ(free, kStoreSize);

  std::string error;
  auto table = MountTable::Create(m_device.string(), &error);
  ASSERT_TRUE(table);
  // Without a size argument Create falls back to the default object store size.
  EXPECT_EQ(table->ObjectStore().TotalBytes(), MountTable::kDefaultObjectStoreSize);
}

TEST_F(FileSystemTest, MovesFilesAcrossVolumes) {
  MakeFile("\\doc.txt", "content");
  ASSERT_TRUE(m_mounts->SetAttributes("\\doc.txt", kAttrHidden | kAttrArchive));
  // The move takes the attributes along as well as the content, and the source is gone afterwards.
  ASSERT_TRUE(m_mounts->MoveFile("\\doc.txt", "\\Storage Card\\Doc.txt"));
  EXPECT_EQ(ReadFile("\\storage card\\doc.txt"), "content");
  EXPECT_EQ(m_mounts->GetAttributes("\\Storage Card\\doc.txt"), kAttrHidden | kAttrArchive);
  EXPECT_TRUE(FailedWith(m_mounts->GetAttributes("\\doc.txt") != kInvalidFileAttributes, kErrorFileNotFound));
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Dir"));
  // Only files can move to another volume. A folder is refused.
  EXPECT_TRUE(FailedWith(m_mounts->MoveFile("\\Dir", "\\Storage Card\\Dir"), kErrorAccessDenied));
}

TEST_F(FileSystemTest, LooksUpOneEntryAsTheListingShowsIt) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Docs"));
  MakeFile("\\Docs\\Report.TXT", "12345");
  ASSERT_TRUE(m_mounts->SetAttributes("\\Docs\\Report.TXT", kAttrHidden));
  std::vector<FindData> listed;
  ASSERT_TRUE(m_mounts->List("\\Docs", &listed));
  ASSERT_EQ(listed.size(), 1u);
  FindData one;
  ASSERT_TRUE(m_mounts->GetFileInfo("\\docs\\REPORT.txt", &one));
  // The name comes back as it is stored, not as it was asked for, just as a listing would show it.
  EXPECT_EQ(one.strFileName, "Report.TXT");
  EXPECT_EQ(one.dwFileAttributes, listed[0].dwFileAttributes);
  EXPECT_EQ(one.qwFileSize, 5u);
  EXPECT_EQ(one.ftLastWriteTime, listed[0].ftLastWriteTime);

  // Five GiB are 5368709120 bytes, more than 32 bits can hold, so a size cut to 32 bits anywhere
  // on the way would show up as 1 GiB.
  constexpr uint64_t kFiveGiB = 5ull << 30;
  std::ofstream(Store() / "huge.bin").close();
  fs::resize_file(Store() / "huge.bin", kFiveGiB);  // sparse
  ASSERT_TRUE(m_mounts->GetFileInfo("\\huge.bin", &one));
  EXPECT_EQ(one.qwFileSize, kFiveGiB);

  ASSERT_TRUE(m_mounts->GetFileInfo("\\storage card", &one));
  EXPECT_EQ(one.strFileName, "Storage Card");
  EXPECT_EQ(one.dwFileAttributes, kMountAttrs);
  EXPECT_TRUE(FailedWith(m_mounts->GetFileInfo("\\Docs\\missing.txt", &one), kErrorFileNotFound));
  EXPECT_TRUE(FailedWith(m_mounts->GetFileInfo("\\Nowhere\\a.txt", &one), kErrorPathNotFound));
}

// Wants the details of the entries whose names match a mask.
class DetailsOf : public FindDetail {
 public:
  explicit DetailsOf(std::string mask) : m_mask(std::move(mask)) {}
  // Decides by the name alone, because size, times and identity are the very details that a yes
  // asks for.
  bool WantsDetails(const FindData& brief) const override { return DevicePath::FindPatternMatch(brief.strFileName, m_mask); }

 private:
  std::string m_mask;
};

// A listing is the same whatever its caller wants looked up, but for the
// details of the entries it did not want; what the store does not show
// stays unseen either way.
TEST_F(FileSystemTest, AListingLooksUpOnlyTheEntriesItsCallerWants) {
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Mix"));
  ASSERT_TRUE(m_mounts->CreateDirectory("\\Mix\\Sub"));
  MakeFile("\\Mix\\b.LNK", "shortcut");
  MakeFile("\\Mix\\A.dat", "12345");
  // Enough wanted entries in one folder for the lookups to be shared out.
  for (int n = 0; n < 100; ++n) MakeFile(fmt::format("\\Mix\\f{:03}.lnk", n), std::string(n, 'x'));
  ASSERT_TRUE(m_mounts->SetAttributes("\\Mix\\A.dat", kAttrHidden | kAttrArchive));
  fs::create_symlink(Store() / "Mix" / "A.dat", Store() / "Mix" / "link.lnk");
  // The pipe and the link above end in .lnk, so the "*.lnk" mask would match them. They must stay
  // out of the listing even so, as must the next file, whose name holds a wildcard.
  ASSERT_EQ(::mkfifo((Store() / "Mix" / "pipe.lnk").c_str(), 0644), 0);
  WriteText(Store() / "Mix" / "star*.lnk", "no device name");

  std::vector<FindData> full;
  // With no detail object the listing looks up everything. It serves as the reference for the
  // three listings below.
  ASSERT_TRUE(Driver().List("Mix", &full, nullptr));
  // The count is 100 numbered files plus A.dat, b.LNK and Sub. Sorted without regard to case, the
  // numbered files fill places 2 to 101 and Sub comes last at 102.
  ASSERT_EQ(full.size(), 103u);
  EXPECT_EQ(full[0].strFileName, "A.dat");
  EXPECT_EQ(full[1].strFileName, "b.LNK");
  EXPECT_EQ(full[102].strFileName, "Sub");
  // The first mask wants b.LNK and the 100 numbered files, the second wants nothing and the third
  // wants everything.
  for (const char* mask : {"*.lnk", "*.none", "*"}) {
    const DetailsOf detail(mask);
    std::vector<FindData> listed;
    ASSERT_TRUE(Driver().List("Mix", &listed, &detail)) << mask;
    ASSERT_EQ(listed.size(), full.size()) << mask;
    for (size_t i = 0; i < full.size(); ++i) {
      const FindData& a = full[i];
      const FindData& b = listed[i];
      EXPECT_EQ(b.strFileName, a.strFileName) << mask;
      // Name and attributes must be right for each entry, wanted or not. The details below stay
      // zero, or a default identity, when they were not asked for.
      EXPECT_EQ(b.dwFileAttributes, a.dwFileAttributes) << a.strFileName;
      const bool wanted = DevicePath::FindPatternMatch(a.strFileName, mask);
      EXPECT_EQ(b.qwFileSize, wanted ? a.qwFileSize : 0) << a.strFileName << " " << mask;
      EXPECT_EQ(b.ftLastWriteTime, wanted ? a.ftLastWriteTime : 0) << a.strFileName << " " << mask;
      EXPECT_EQ(b.ftCreationTime, wanted ? a.ftCreationTime : 0) << a.strFileName << " " << mask;
      EXPECT_EQ(b.identity, wanted ? a.identity : FileIdentity()) << a.strFileName << " " << mask;
    }
  }
  // The reference listing is checked against known values too, since two listings that were wrong
  // in the same way would still agree.
  EXPECT_EQ(full[1].qwFileSize, 8u);
  EXPECT_EQ(full[0].dwFileAttributes, kAttrHidden | kAttrArchive);
  // A search looks up only the entries its pattern matches.
  const DetailsOf everything("*");
  std::vector<FindData> found;
  ASSERT_TRUE(m_mounts->Find("\\mix\\*.DAT", &found, &everything));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].qwFileSize, 5u);
}

TEST_F(FileSystemTest, ReplaceFileTakesTheNewFileUnderTheOldName) {
  MakeFile("\\Rules.fsc", "old");
  ASSERT_TRUE(m_mounts->SetAttributes("\\Rules.fsc", kAttrHidden | kAttrArchive));
  MakeFile("\\~kl0.tmp", "new");
  // The content comes from the temporary file, but the target keeps its stored spelling
  // "Rules.fsc" although it is given in another case.
  ASSERT_TRUE(m_mounts->ReplaceFile("\\~kl0.tmp", "\\rules.FSC"));
  EXPECT_EQ(ReadFile("\\Rules.fsc"), "new");
  EXPECT_EQ(FindNames("\\*"), (std::vector<std::string>{"Rules.fsc", "Storage Card"}));
  // The hidden bit belonged to the old file and goes with it.
  EXPECT_EQ(m_mounts->GetAttributes("\\Rules.fsc"), kAttrArchive);

  MakeFile("\\a.tmp", "a");
  // A missing target is no error: the file simply takes the new name.
  ASSERT_TRUE(m_mounts->ReplaceFile("\\a.tmp", "\\Fresh.txt"));
  EXPECT_EQ(ReadFile("\\Fresh.txt"), "a");

  MakeFile("\\b.tmp", "b");
  ASSERT_TRUE(m_mounts->SetAttributes("\\Fresh.txt", kAttrReadOnly));
  EXPECT_TRUE(FailedWith(m_mounts->ReplaceFile("\\b.tmp", "\\Fresh.txt"), kErrorAccessDenied));
  EXPECT_EQ(ReadFile("\\Fresh.txt"), "a");
  // Unlike MoveFile, a replacement does not cross volumes.
  EXPECT_TRUE(FailedWith(m_mounts->ReplaceFile("\\b.tmp", "\\Storage Card\\b.txt"), kErrorNotSameDevice));
  EXPECT_TRUE(FailedWith(m_mounts->ReplaceFile("\\b.tmp", "\\Storage Card"), kErrorAccessDenied));
  // After each of the three refusals the new file still exists with its content, so a caller can
  // try again.
  EXPECT_EQ(ReadFile("\\b.tmp"), "b");
}

// The static services, on the current device.
TEST_F(FileSystemTest, ServicesWithoutADeviceAreNotReady) {
  // No test device is open at this point, and closing once more makes sure of it. Each kind of
  // service must then fail cleanly with "not ready".
  ASSERT_TRUE(HostDevice::Close());
  EXPECT_EQ(FileSystem::GetAttributes("\\"), kInvalidFileAttributes);
  EXPECT_EQ(LastErrorCode(), kErrorNotReady);
  File file;
  EXPECT_TRUE(FailedWith(file.Open("\\a.txt", File::kRead, File::kOpenExisting), kErrorNotReady));
  FindFile find;
  FindData data;
  EXPECT_TRUE(FailedWith(find.First("\\*", &data), kErrorNotReady));
}

TEST_F(FileSystemTest, ServicesWorkOnTheOpenDevice) {
  ASSERT_NO_FATAL_FAILURE(OpenDevice());

  ASSERT_TRUE(FileSystem::CreateDirectory("\\Temp"));
  File file;
  ASSERT_TRUE(file.Open("\\Temp\\a.txt", File::kWrite, File::kCreateNew));
  ASSERT_TRUE(file.Write("abc", 3));
  ASSERT_TRUE(file.Close());
  // A closed File object rejects writes but can be opened again, as happens further down.
  EXPECT_TRUE(FailedWith(file.Write("abc", 3), kErrorInvalidHandle));
  ASSERT_TRUE(FileSystem::SetAttributes("\\temp\\A.TXT", kAttrHidden));
  EXPECT_EQ(FileSystem::GetAttributes("\\Temp\\a.txt"), kAttrHidden);

  FindFile find;
  FindData data;
  ASSERT_TRUE(find.First("\\Temp\\*.*", &data));
  EXPECT_EQ(data.strFileName, "a.txt");
  EXPECT_EQ(data.qwFileSize, 3u);
  // The single match was already returned by First, so Next reports the end of the search with its
  // own error code. That code differs from the one First gives when nothing matches at all.
  EXPECT_TRUE(FailedWith(find.Next(&data), kErrorNoMoreFiles));
  EXPECT_TRUE(FailedWith(find.First("\\Temp\\*.exe", &data), kErrorFileNotFound));

  // Test hooks make a named request fail before it reaches the store.
  TestHooks::FailRequest("File::Open", kErrorSharingViolation);
  EXPECT_TRUE(FailedWith(file.Open("\\Temp\\a.txt", File::kRead, File::kOpenExisting), kErrorSharingViolation));
  // An armed failure is spent on the first request it hits, so the same open works the second
  // time.
  EXPECT_TRUE(file.Open("\\Temp\\a.txt", File::kRead, File::kOpenExisting));
  TestHooks::FailRequest("FileSystem::DeleteFile", kErrorAccessDenied);
  EXPECT_TRUE(FailedWith(FileSystem::DeleteFile("\\Temp\\a.txt"), kErrorAccessDenied));
  TestHooks::FailRequest("FindFile::First", kErrorNotReady);
  EXPECT_TRUE(FailedWith(find.First("\\*", &data), kErrorNotReady));
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(FileSystem::DeleteFile("\\Temp\\a.txt"));
  EXPECT_TRUE(FileSystem::RemoveDirectory("\\Temp"));
}

TEST_F(FileSystemTest, WritesAFileAtomicallyOrNotAtAll) {
  ASSERT_NO_FATAL_FAILURE(OpenDevice());
  ASSERT_TRUE(FileSystem::CreateDirectory("\\Links"));
  const auto write = [](const std::string& text) {
    return FileSystem::WriteFileAtomically("\\Links\\Notes.lnk", text.data(), text.size());
  };
  // First and Next share one loop, which stops at the first failure. An empty or failed search
  // therefore gives an empty list.
  const auto names = [] {
    std::vector<std::string> found;
    FindFile find;
    FindData data;
    for (bool ok = find.First("\\Links\\*", &data); ok; ok = find.Next(&data)) found.push_back(data.strFileName);
    return found;
  };
  const auto content = [] {
    File file;
    std::string text(100, '\0');
    size_t done = 0;
    EXPECT_TRUE(file.Open("\\Links\\Notes.lnk", File::kRead, File::kOpenExisting) &&
                file.Read(text.data(), text.size(), &done));
    return text.substr(0, done);
  };

  ASSERT_TRUE(write("21#\\Windows\\notes.exe"));
  // The second write goes over an existing file, so it takes the replacing path and not the
  // creating one.
  ASSERT_TRUE(write("29#\"\\Program Files\\Notes.exe\""));
  EXPECT_EQ(content(), "29#\"\\Program Files\\Notes.exe\"");
  // No temporary file may remain beside the result.
  EXPECT_EQ(names(), std::vector<std::string>{"Notes.lnk"});

  // A temporary file left by an earlier crash is not touched.
  File file;
  // The stale file occupies a name of the temporary kind, so the following writes have to get by
  // without that name and must leave it alone.
  ASSERT_TRUE(file.Open("\\Links\\~kl0.tmp", File::kWrite, File::kCreateNew) && file.Write("stale", 5) &&
              file.Close());
  // The three requests are the stages of an atomic write: filling the temporary file, flushing it
  // and putting it in place. Whichever fails, the old content stays, the error is passed on
  // unchanged and the new temporary file is removed.
  for (const char* request : {"File::Write", "File::Flush", "FileSystem::ReplaceFile"}) {
    SCOPED_TRACE(request);
    TestHooks::FailRequest(request, kErrorDiskFull);
    EXPECT_TRUE(FailedWith(write("lost"), kErrorDiskFull));
    EXPECT_EQ(content(), "29#\"\\Program Files\\Notes.exe\"");
    EXPECT_EQ(names(), (std::vector<std::string>{"Notes.lnk", "~kl0.tmp"}));
  }
  // The new text is much shorter than the old one, so any leftover bytes of the old content would
  // show.
  ASSERT_TRUE(write("x"));
  EXPECT_EQ(content(), "x");

  // A hook armed for one path fails that path only, without regard to case.
  TestHooks::FailRequestOn("FileSystem::DeleteFile", "\\LINKS\\notes.LNK", kErrorAccessDenied);
  // Deleting another path neither fails nor uses up the hook, which still hits the next delete.
  // After that one failure it is spent, and the last delete succeeds.
  EXPECT_TRUE(FileSystem::DeleteFile("\\Links\\~kl0.tmp"));
  EXPECT_TRUE(FailedWith(FileSystem::DeleteFile("\\Links\\Notes.lnk"), kErrorAccessDenied));
  EXPECT_TRUE(FileSystem::DeleteFile("\\Links\\Notes.lnk"));
}

}  // namespace
}  // namespace platform::host
