/*
 * Builds FAT images with host tools, mounts them through the driver and checks that both sides
 * agree on names, sizes, times, attributes and contents. Small helpers wrap opening, reading and
 * walking, and two fixtures supply a fresh image for each test: one runs over several layouts, the
 * other starts from a small FAT16 card and can patch raw bytes in it. Damage and stale data are
 * written straight into the image file, so a driver has to be mounted, or told to drop its caches,
 * afterwards to see them. Failures and crashes are injected at chosen sector writes through
 * process-wide hooks that must be reset between tests.
 */
#include "platform/host/cardfat/FatFileSystem.h"
#include "platform/host/description/DeviceDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "tests/FatImageTools.h"

namespace {

using namespace platform;
using namespace platform::host;

constexpr uint64_t kMB = 1 << 20;
// The exit code BlockDevice::StopAtSectorWrite ends the process with.

std::unique_ptr<FatFileSystem> MountImage(const std::string& image, std::string* error = nullptr,
                                          bool readOnly = false) {
  // An image that cannot be opened fails the test here, while a volume the driver refuses only
  // gives null and a message. Tests that expect a refusal rely on this difference.
  std::string message;
  auto device = BlockDevice::Open(image, 512, 0, 0, readOnly, &message);
  if (!device) {
    ADD_FAILURE() << message;
    return nullptr;
  }
  // The driver takes over the device, so releasing the driver is also what ends access to the
  // image. Names are decoded with the code page of a default device description.
  auto fs = FatFileSystem::Mount(std::move(device), DeviceDescription().dwOemCodePage, &message);
  if (error) *error = message;
  return fs;
}

// True only when the open, the whole write and the close all succeed; a short write counts as a
// failure. The default disposition replaces an old file, and kOpenExisting writes over the
// clusters the file already has.
bool WriteFile(VolumeDriver& fs, const std::string& path, const std::string& content,
               File::Disposition disposition = File::kCreateAlways) {
  auto file = fs.Open(path, File::kReadWrite, disposition);
  size_t done = 0;
  return file && file->Write(content.data(), content.size(), &done) && done == content.size() && file->Close();
}

// Gives nullopt only when the file cannot be opened. A read that fails later ends the loop just as
// the end of the file does, so the caller sees shorter content and its comparison fails.
std::optional<std::string> ReadFile(VolumeDriver& fs, const std::string& path) {
  auto file = fs.Open(path, File::kRead, File::kOpenExisting);
  if (!file) return std::nullopt;
  std::string content;
  char buffer[3000];  // not a sector multiple, so reads cross sector and cluster edges
  size_t done = 0;
  while (file->Read(buffer, sizeof buffer, &done) && done > 0) content.append(buffer, done);
  return content;
}

// Bytes that differ at every position, so misplaced sectors show.
std::string Pattern(size_t size, uint32_t seed) {
  // A linear congruential generator whose unsigned arithmetic wraps by definition, so a seed gives
  // the same bytes on every run. Bits 16 to 23 are used because the low bits repeat quickly. Seed
  // 1 becomes 0x41C67EA6, whose byte is 0xC6.
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245 + 12345;
    text[i] = static_cast<char>(seed >> 16);
  }
  return text;
}

std::string Slashed(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Every entry under a folder, by '/'-separated path.
void Walk(VolumeDriver& fs, const std::string& folder, std::map<std::string, FindData>* out) {
  // The recursion follows whatever folders the driver lists, so it ends only if no folder leads
  // back to one above it. A failed listing leaves this level with the test already marked as
  // failed, and the map then holds just what was found so far.
  std::vector<FindData> entries;
  ASSERT_TRUE(fs.List(folder, &entries, nullptr)) << folder << ": " << LastErrorCode();
  for (const FindData& entry : entries) {
    // The root is the empty path and its entries get no leading separator. The driver is asked
    // with backslashes, while the map key uses slashes: "Photos\Day" is stored as "Photos/Day".
    const std::string path = folder.empty() ? entry.strFileName : folder + "\\" + entry.strFileName;
    (*out)[Slashed(path)] = entry;
    if (entry.dwFileAttributes & kAttrDirectory) Walk(fs, path, out);
  }
}

// The order A, S, H, R has to match the strings of the mtools listing, since the two are compared
// as text. Read-only and hidden together give "HR".
std::string AttributeLetters(uint32_t attributes) {
  std::string letters;
  if (attributes & kAttrArchive) letters += 'A';
  if (attributes & kAttrSystem) letters += 'S';
  if (attributes & kAttrHidden) letters += 'H';
  if (attributes & kAttrReadOnly) letters += 'R';
  return letters;
}

// Our listing, sizes, times, attributes and contents against mtools'.
void ExpectSameAsMtools(VolumeDriver& fs, const std::string& image) {
  // The counts are compared first and then each of mtools' entries is looked up in ours. Together
  // this shows that neither side has an entry the other lacks, without a second loop.
  std::map<std::string, FindData> ours;
  Walk(fs, "", &ours);
  const auto listed = fatimage::ListTree(image);
  const auto attributes = fatimage::ListAttributes(image);
  ASSERT_EQ(ours.size(), listed.size());
  for (const fatimage::ListedEntry& theirs : listed) {
    const std::string path = theirs.folder.empty() ? theirs.name : theirs.folder + "/" + theirs.name;
    SCOPED_TRACE(path);
    ASSERT_TRUE(ours.count(path));
    // The indexing would insert an empty entry for an unknown path, so the check for the path has
    // to come first.
    const FindData& entry = ours[path];
    EXPECT_EQ(theirs.directory, (entry.dwFileAttributes & kAttrDirectory) != 0);
    EXPECT_EQ(theirs.size, entry.qwFileSize);
    SystemTime written;
    ASSERT_TRUE(Clock::FileTimeToSystemTime(entry.ftLastWriteTime, &written));
    // The mtools listing carries no seconds, so times are compared to the minute.
    EXPECT_EQ(std::vector<int>({theirs.year, theirs.month, theirs.day, theirs.hour, theirs.minute}),
              std::vector<int>({written.wYear, written.wMonth, written.wDay, written.wHour, written.wMinute}));
    EXPECT_EQ(attributes.at(path), AttributeLetters(entry.dwFileAttributes));
    if (!theirs.directory) {
      const auto content = fatimage::ReadFile(image, path);
      ASSERT_TRUE(content.has_value());
      std::string devicePath = path;
      std::replace(devicePath.begin(), devicePath.end(), '/', '\\');
      // An unreadable file becomes a visible placeholder, so it fails the comparison with a
      // message and the remaining entries are still checked.
      EXPECT_EQ(*content, ReadFile(fs, devicePath).value_or("<unreadable>"));
    }
  }
}

// Callers release their driver before this, so fsck judges the card as the driver left it behind.
void ExpectClean(const std::string& image) {
  const auto check = fatimage::Check(image);
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

// One card layout: the suffix of the test name, the options for making the volume, and the image
// size in bytes.
struct ImageCase {
  const char* name;
  const char* mkfs;
  uint64_t bytes;
};

// googletest accepts only letters, digits and underscores in these names and needs each to be
// unique, which the names in the table below must keep to.
std::string CaseName(const testing::TestParamInfo<ImageCase>& info) { return info.param.name; }

// The sizes have to give a cluster count that fits the FAT type asked for. FAT32 needs more than
// 65524 clusters: 40 MB in 512-byte clusters is 81920, but with 4096-byte clusters it takes 300 MB
// to reach 76800, before the FATs are taken off.
const ImageCase kImages[] = {
    {"Fat12", "-F 12", 2 * kMB},
    {"Fat12Sector2048", "-F 12 -S 2048 -s 1", 4 * kMB},
    {"Fat16OneFat", "-F 16 -s 1 -f 1", 8 * kMB},
    {"Fat16Sector1024", "-F 16 -S 1024 -s 1", 8 * kMB},
    {"Fat32", "-F 32 -s 1", 40 * kMB},
    {"Fat32Sector4096", "-F 32 -S 4096 -s 1", 300 * kMB},
};

// Runs each of its tests once per layout, on a newly made image, so a test must not assume a
// sector size, a cluster size or a FAT width.
class FatFileSystemImageTest : public testing::TestWithParam<ImageCase> {
 protected:
  // A fatal failure here keeps googletest from running the test body, so no test works on a
  // half-made image.
  void SetUp() override {
    const auto made = fatimage::MakeImage(m_image, GetParam().bytes, GetParam().mkfs);
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  // Runs even after a test has returned early from a failed assertion, so an armed failure cannot
  // reach the next test.
  void TearDown() override { TestHooks::Reset(); }

  // Must stay declared before the image path, whose initializer calls it. Members are built in
  // this order and destroyed in reverse.
  fatimage::TempFolder m_folder;
  std::string m_image = m_folder.File("card.img");
};

TEST_P(FatFileSystemImageTest, ReadsWhatMtoolsWrote) {
  const std::string& img = m_image;
  // FAT keeps the label as an entry of the root folder, which puts something that is neither file
  // nor folder among the entries the driver lists.
  ASSERT_EQ(fatimage::SetLabel(img, "CARDLABEL").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(img, "Long File Name.txt", "long name\n").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(img, "abc.txt", "short lower").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(img, "UP.TXT", "short upper").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(img, "empty", "").exitCode, 0);
  // A long name is stored 13 characters to an entry, so this one spans several. With 512-byte
  // clusters the 20000 bytes take a chain of 40.
  ASSERT_EQ(fatimage::PutFile(img, "a name that is rather long to need two slots.data", Pattern(20000, 1)).exitCode,
            0);
  ASSERT_EQ(fatimage::MakeFolder(img, "Deep").exitCode, 0);
  ASSERT_EQ(fatimage::MakeFolder(img, "Deep/Level Two").exitCode, 0);
  ASSERT_EQ(fatimage::MakeFolder(img, "Deep/Level Two/three").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(img, "Deep/Level Two/three/inner file.bin", Pattern(5000, 2)).exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(img, "Deep/ro.txt", "read only").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(img, "Deep/hidden.sys", "hidden system").exitCode, 0);
  ASSERT_EQ(fatimage::SetAttributes(img, "Deep/ro.txt", "+r").exitCode, 0);
  // Taking the archive bit away as well shows that the driver reports the stored attributes and
  // does not add a default one.
  ASSERT_EQ(fatimage::SetAttributes(img, "Deep/hidden.sys", "+h +s -a").exitCode, 0);
  ASSERT_EQ(fatimage::SetAttributes(img, "Deep/Level Two", "+h").exitCode, 0);

  auto fs = MountImage(img);
  ASSERT_TRUE(fs);
  ExpectSameAsMtools(*fs, img);
  // Long and short names both find an entry, in any case.
  EXPECT_EQ(ReadFile(*fs, "LONGFI~1.TXT"), "long name\n");
  EXPECT_EQ(ReadFile(*fs, "long FILE name.TXT"), "long name\n");
  // The comparison is for equality, so a stray archive bit on the folder would fail it too.
  EXPECT_EQ(fs->GetAttributes("deep\\LEVEL TWO"), kAttrDirectory | kAttrHidden);
  // The root has no directory entry of its own to read attributes from, yet the empty path must
  // still answer as a plain folder.
  EXPECT_EQ(fs->GetAttributes(""), kAttrDirectory);
}

TEST_P(FatFileSystemImageTest, ChangesPassFsckAndReadBackWithMtools) {
  const std::string& img = m_image;
  // What the card should hold, by slash-separated path. Each successful change to the card is
  // mirrored here, and the map is compared through mtools once the driver is gone.
  std::map<std::string, std::string> expected;
  {
    auto fs = MountImage(img);
    ASSERT_TRUE(fs);
    // Sizes below are multiples of this, so the same steps hit cluster edges on every layout.
    const uint32_t clusterBytes = fs->BootSector().ClusterBytes();
    ASSERT_TRUE(fs->CreateDirectory("Photos"));
    ASSERT_TRUE(fs->CreateDirectory("Photos\\Holiday 2004"));
    ASSERT_TRUE(fs->CreateDirectory("Photos\\Holiday 2004\\Day one"));
    ASSERT_TRUE(fs->CreateDirectory("gone"));

    // Many long names: the folder grows past its first cluster.
    for (int i = 0; i < 40; ++i) {
      // Such a name takes two long-name entries and one short one. Forty files with "." and ".."
      // make 122 entries of 32 bytes, 3904 bytes in all, which is eight clusters of 512 bytes.
      const std::string name = "Picture number " + std::to_string(i) + ".jpeg";
      ASSERT_TRUE(WriteFile(*fs, "Photos\\Holiday 2004\\" + name, Pattern(100 + i * 37, i)));
      expected["Photos/Holiday 2004/" + name] = Pattern(100 + i * 37, i);
    }
    // Five full clusters and a partial sixth, so both the links of the chain and the length of the
    // last piece matter.
    const std::string big = Pattern(clusterBytes * 5 + 123, 99);
    ASSERT_TRUE(WriteFile(*fs, "Photos\\Holiday 2004\\Day one\\big.raw", big));
    expected["Photos/Holiday 2004/Day one/big.raw"] = big;
    ASSERT_TRUE(WriteFile(*fs, "empty.txt", ""));
    expected["empty.txt"] = "";
    ASSERT_TRUE(WriteFile(*fs, "README.TXT", "plain short name"));
    expected["README.TXT"] = "plain short name";

    // Overwrite in the middle, extend by seeking past the end, cut back.
    {
      auto file = fs->Open("grow.bin", File::kReadWrite, File::kCreateNew);
      ASSERT_TRUE(file);
      // This string follows the same edits as the file, and its final state is what mtools must
      // read back.
      std::string content = Pattern(clusterBytes + 10, 5);
      ASSERT_TRUE(file->Write(content.data(), content.size(), nullptr));
      ASSERT_TRUE(file->Seek(7, File::kBegin, nullptr));
      ASSERT_TRUE(file->Write("XYZ", 3, nullptr));
      content.replace(7, 3, "XYZ");
      // Seeking past the end leaves a gap that has to read as zeros, not as old cluster contents.
      // With 512-byte clusters the file ends at 522, the gap runs to 1536 and the size becomes
      // 1539.
      ASSERT_TRUE(file->Seek(clusterBytes * 3, File::kBegin, nullptr));
      ASSERT_TRUE(file->Write("end", 3, nullptr));
      content.resize(clusterBytes * 3, '\0');
      content += "end";
      uint64_t size = 0;
      ASSERT_TRUE(file->GetSize(&size));
      EXPECT_EQ(size, content.size());
      ASSERT_TRUE(file->Close());
      expected["grow.bin"] = content;
    }
    {
      auto file = fs->Open("grow.bin", File::kReadWrite, File::kOpenExisting);
      ASSERT_TRUE(file);
      // The end is set at the current position, so the seek decides the new size. The chain
      // shrinks from four clusters to one, and fsck would report any of the other three left
      // allocated.
      ASSERT_TRUE(file->Seek(clusterBytes / 2, File::kBegin, nullptr));
      ASSERT_TRUE(file->SetEnd());
      ASSERT_TRUE(file->Close());
      expected["grow.bin"].resize(clusterBytes / 2);
    }
    ASSERT_TRUE(WriteFile(*fs, "truncated.txt", Pattern(3 * clusterBytes, 8)));
    // The opened file is a temporary that is destroyed at the end of this statement, so the
    // truncation also has to hold without an explicit close.
    ASSERT_TRUE(fs->Open("truncated.txt", File::kWrite, File::kTruncateExisting));
    expected["truncated.txt"] = "";

    // Renames in place, across folders, and of a folder with contents.
    ASSERT_TRUE(WriteFile(*fs, "old name.txt", "moved"));
    ASSERT_TRUE(fs->MoveFile("old name.txt", "Photos\\New Name.txt"));
    expected["Photos/New Name.txt"] = "moved";
    // Names match without regard to case, so the new name finds the file itself. The driver must
    // take this as a rename and not refuse it because the target exists.
    ASSERT_TRUE(fs->MoveFile("README.TXT", "ReadMe.txt"));
    expected["ReadMe.txt"] = expected["README.TXT"];
    expected.erase("README.TXT");
    // Moving a folder to another parent also means its ".." entry must name the new parent, which
    // fsck checks below.
    ASSERT_TRUE(fs->MoveFile("Photos\\Holiday 2004\\Day one", "Day one moved"));
    expected["Day one moved/big.raw"] = big;
    expected.erase("Photos/Holiday 2004/Day one/big.raw");

    // Deletions.
    ASSERT_TRUE(WriteFile(*fs, "gone\\victim.bin", Pattern(2 * clusterBytes, 3)));
    // The folder can be removed only once it is empty, and the two clusters of this file give the
    // deletion a chain to free.
    ASSERT_TRUE(fs->DeleteFile("gone\\victim.bin"));
    ASSERT_TRUE(fs->RemoveDirectory("gone"));
    ASSERT_TRUE(fs->DeleteFile("Photos\\Holiday 2004\\Picture number 3.jpeg"));
    expected.erase("Photos/Holiday 2004/Picture number 3.jpeg");

    // The given attributes replace the old set as a whole: the archive bit is gone afterwards, and
    // mtools shows "HR".
    ASSERT_TRUE(fs->SetAttributes("empty.txt", kAttrReadOnly | kAttrHidden));
  }
  ExpectClean(img);
  for (const auto& [path, content] : expected) EXPECT_EQ(fatimage::ReadFile(img, path), content) << path;
  const auto attributes = fatimage::ListAttributes(img);
  EXPECT_EQ(attributes.at("empty.txt"), "HR");
  EXPECT_FALSE(attributes.count("gone"));

  // Free space agrees with fsck's count of used clusters.
  auto fs = MountImage(img);
  ASSERT_TRUE(fs);
  ExpectSameAsMtools(*fs, img);
  uint64_t total = 0, free = 0;
  ASSERT_TRUE(fs->GetFreeSpace(&total, &free));
  unsigned used = 0, clusters = 0;
  const std::string summary = fatimage::Check(img).output;
  // The summary ends in a form such as "45 files, 130/16000 clusters". The search string is eight
  // characters long, so adding 8 lands on the first number, and the last occurrence is used in
  // case other output contains the same text.
  ASSERT_EQ(std::sscanf(summary.substr(summary.rfind(" files, ") + 8).c_str(), "%u/%u", &used, &clusters), 2);
  EXPECT_EQ(total / fs->BootSector().ClusterBytes(), clusters);
  // Free space is reported in whole clusters, so the division leaves no remainder and the used
  // count can be compared exactly.
  EXPECT_EQ((total - free) / fs->BootSector().ClusterBytes(), used);
}

INSTANTIATE_TEST_SUITE_P(Images, FatFileSystemImageTest, testing::ValuesIn(kImages), CaseName);

// Starts each test on a FAT16 card with one 512-byte sector per cluster. Clusters that small hold
// 16 directory entries, so folders and files grow into chains quickly. The helpers read and patch
// the image file itself, unseen by a driver that is already mounted.
class FatFileSystemTest : public testing::Test {
 protected:
  void SetUp() override { Make("-F 16 -s 1", 8 * kMB); }
  void TearDown() override { TestHooks::Reset(); }

  // Makes the image anew, so a test can call it again for another layout, as long as it does so
  // before mounting.
  void Make(const std::string& options, uint64_t bytes) {
    const auto made = fatimage::MakeImage(m_image, bytes, options);
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  FatBootSector BootSectorOfImage() {
    // Mounts only for this call and returns a copy of the layout, so no driver stays behind while
    // the caller patches the image.
    auto fs = MountImage(m_image);
    return fs->BootSector();
  }

  // Where the entry shortName11 lies in the image bytes, searched from
  // `start` for `length` bytes of directory entries; 0 when it is not there.
  static size_t EntryOffset(const std::string& bytes, size_t start, size_t length, const std::string& shortName11) {
    // Directory entries are 32 bytes and begin with the 11-byte short name, padded with spaces and
    // without the dot: "LOOP.BIN" is stored as "LOOP    BIN". Offset 0 can stand for "not found"
    // because the boot sector lies there.
    for (size_t at = start; at < start + length; at += 32)
      if (bytes.compare(at, 11, shortName11) == 0) return at;
    ADD_FAILURE() << "no entry " << shortName11;
    return 0;
  }

  void Put16(size_t offset, uint16_t value) {
    // Opening for both input and output keeps the rest of the image; output alone would truncate
    // it. The two bytes go in low byte first, as FAT stores its numbers.
    std::fstream file(m_image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    file.write(bytes, 2);
  }

  // The first cluster of a root entry, read from the image.
  uint32_t FirstClusterOf(const std::string& shortName11) {
    const FatBootSector boot = BootSectorOfImage();
    const std::string bytes = fatimage::ReadHostFile(m_image);
    // A FAT16 root is a fixed area of rootEntries entries outside the clusters, so one contiguous
    // search covers it. On FAT32 the root is a cluster chain and this does not apply.
    const size_t at =
        EntryOffset(bytes, size_t{boot.FirstRootSector()} * boot.bytesPerSector, boot.rootEntries * 32, shortName11);
    if (at == 0) return 0;
    // Byte 26 of an entry holds the low half of the first cluster number, which is the whole
    // number on FAT16.
    return fatlayout::Get16(reinterpret_cast<const uint8_t*>(&bytes[at + 26]));
  }

  // Sets FAT entry `cluster` in every copy of a FAT16 image.
  void PatchFat16(uint32_t cluster, uint16_t value) {
    // A FAT16 entry is two bytes, so cluster 5 lies 10 bytes into each FAT. All copies get the
    // same value, so the result does not depend on which copy is read.
    const FatBootSector boot = BootSectorOfImage();
    for (uint32_t copy = 0; copy < boot.numFats; ++copy)
      Put16((boot.FirstFatSector() + copy * boot.fatSectors) * boot.bytesPerSector + cluster * 2, value);
  }

  // FAT entry `cluster` of a FAT16 image.
  uint16_t Fat16(uint32_t cluster) {
    const FatBootSector boot = BootSectorOfImage();
    const std::string bytes = fatimage::ReadHostFile(m_image);
    return fatlayout::Get16(
        reinterpret_cast<const uint8_t*>(&bytes[boot.FirstFatSector() * boot.bytesPerSector + cluster * 2]));
  }

  // The first cluster of a folder, as the driver reads it.
  uint32_t FolderCluster(const std::string& path) {
    // The driver reports a folder's first cluster as dwOID. This uses a mount of its own, so the
    // answer comes from the image as it is now.
    FindData data;
    auto fs = MountImage(m_image);
    EXPECT_TRUE(fs->GetFileInfo(path, &data)) << path;
    return data.dwOID;
  }

  // Points the entry shortName11 in the folder at folderCluster (its first
  // cluster only) at another first cluster.
  void PatchFolderEntry(uint32_t folderCluster, const std::string& shortName11, uint16_t first) {
    const FatBootSector boot = BootSectorOfImage();
    // The search covers a single cluster, which is 16 entries on the default card, so the entry
    // must be among the folder's first ones.
    const size_t at = EntryOffset(fatimage::ReadHostFile(m_image), boot.ClusterSector(folderCluster) * boot.bytesPerSector,
                                  boot.ClusterBytes(), shortName11);
    if (at != 0) Put16(at + 26, first);
  }

  fatimage::TempFolder m_folder;
  std::string m_image = m_folder.File("card.img");
};

TEST_F(FatFileSystemTest, GeneratesShortNamesAsMtoolsReadsThem) {
  {
    auto fs = MountImage(m_image);
    for (const char* name : {"Long File Name.txt", "Long File Other.txt", "ReadMe.txt", "abc.txt", "a+b.txt",
                             ".profile", "many.dots.in.name", "Mixed.TXT", "lower.TXT"})
      ASSERT_TRUE(WriteFile(*fs, name, name)) << name;
  }
  ExpectClean(m_image);
  std::map<std::string, std::string> shortNames;
  for (const auto& entry : fatimage::ListTree(m_image)) shortNames[entry.name] = entry.shortName;
  // A name that does not fit 8.3 is cut to six characters and numbered; spaces are dropped, "+"
  // becomes "_", a leading dot goes, and the part after the last dot gives the extension. Names
  // differing from 8.3 only by case get no number. Where base and extension are each in one case,
  // as in "abc.txt" and "lower.TXT", the short name is shown in that case.
  const std::map<std::string, std::string> expected = {
      {"Long File Name.txt", "LONGFI~1.TXT"}, {"Long File Other.txt", "LONGFI~2.TXT"},
      {"ReadMe.txt", "README.TXT"},           {"abc.txt", "abc.txt"},
      {"a+b.txt", "A_B~1.TXT"},               {".profile", "PROFIL~1"},
      {"many.dots.in.name", "MANYDO~1.NAM"},  {"Mixed.TXT", "MIXED.TXT"},
      {"lower.TXT", "lower.TXT"}};
  EXPECT_EQ(shortNames, expected);
}

TEST_F(FatFileSystemTest, FullFixedRootAndFullDiskFailCleanly) {
  // Replaces the fixture's image with one whose root has just 16 entries. Unlike other folders, a
  // FAT16 root cannot grow.
  Make("-F 16 -s 1 -r 16", 8 * kMB);
  auto fs = MountImage(m_image);
  int created = 0;
  while (WriteFile(*fs, "file" + std::to_string(created), "x")) ++created;
  // Read right after the loop, since it is the failed last creation that set the code.
  EXPECT_EQ(LastErrorCode(), kErrorDiskFull);
  EXPECT_EQ(created, 16);  // one short entry each in a root of 16 entries
  // Frees one root entry, so the next file can be created and only its data can run out of space.
  ASSERT_TRUE(fs->DeleteFile("file0"));

  uint64_t total = 0, freeBefore = 0, freeAfter = 0;
  ASSERT_TRUE(fs->GetFreeSpace(&total, &freeBefore));
  auto file = fs->Open("file0", File::kWrite, File::kCreateNew);
  ASSERT_TRUE(file);
  // Free space is a multiple of the cluster size, so a single byte more needs one cluster that the
  // card does not have.
  const std::string tooBig(freeBefore + 1, 'z');
  EXPECT_FALSE(file->Write(tooBig.data(), tooBig.size(), nullptr));
  EXPECT_EQ(LastErrorCode(), kErrorDiskFull);
  ASSERT_TRUE(fs->GetFreeSpace(&total, &freeAfter));
  // The failed write must not keep any clusters it took on the way.
  EXPECT_EQ(freeAfter, freeBefore);
  // The open file goes before the driver it belongs to, and both go before fsck looks at the card.
  file.reset();
  fs.reset();
  ExpectClean(m_image);
}

TEST_F(FatFileSystemTest, RefusesWithTheDeviceErrorCodes) {
  auto fs = MountImage(m_image);
  ASSERT_TRUE(fs->CreateDirectory("dir"));
  ASSERT_TRUE(WriteFile(*fs, "dir\\file.txt", "x"));
  ASSERT_TRUE(WriteFile(*fs, "locked.txt", "x"));
  ASSERT_TRUE(fs->SetAttributes("locked.txt", kAttrReadOnly));
  // Held open through the whole table, because the sharing violation below depends on it.
  auto open = fs->Open("dir\\file.txt", File::kRead, File::kOpenExisting);
  ASSERT_TRUE(open);

  // One refused operation, wrapped so that all of them run through the same check, and the error
  // code it must leave.
  struct Refusal {
    const char* what;
    std::function<bool()> call;
    uint32_t error;
  };
  // The calls capture the driver by reference and run in order on one card. A refusal that changed
  // something after all would disturb the rows after it or the fsck at the end.
  const Refusal refusals[] = {
      {"remove a folder that is not empty", [&] { return fs->RemoveDirectory("dir"); }, kErrorDirNotEmpty},
      {"delete a read-only file", [&] { return fs->DeleteFile("locked.txt"); }, kErrorAccessDenied},
      {"write a read-only file", [&] { return !!fs->Open("locked.txt", File::kWrite, File::kOpenExisting); },
       kErrorAccessDenied},
      {"delete an open file", [&] { return fs->DeleteFile("dir\\file.txt"); }, kErrorSharingViolation},
      {"open a missing file", [&] { return !!fs->Open("nope.txt", File::kRead, File::kOpenExisting); },
       kErrorFileNotFound},
      {"create over a file", [&] { return !!fs->Open("locked.txt", File::kRead, File::kCreateNew); },
       kErrorFileExists},
      {"open in a missing folder", [&] { return !!fs->Open("none\\a.txt", File::kWrite, File::kCreateAlways); },
       kErrorPathNotFound},
      {"create an existing folder", [&] { return fs->CreateDirectory("DIR"); }, kErrorAlreadyExists},
      {"move a folder into itself", [&] { return fs->MoveFile("dir", "dir\\inner"); }, kErrorAccessDenied},
      {"move onto another file", [&] { return fs->MoveFile("locked.txt", "dir\\file.txt"); }, kErrorAlreadyExists},
      {"delete a folder as a file", [&] { return fs->DeleteFile("dir"); }, kErrorAccessDenied},
      {"a name with a wildcard", [&] { return fs->CreateDirectory("a*b"); }, kErrorInvalidName},
      {"a time before 1980", [&] {
         // File times count from 1601, while a FAT date starts at 1980, so this time has no stored
         // form.
         const FileTime early = 1;
         return fs->SetTimes("dir", nullptr, nullptr, &early);
       }, kErrorInvalidParameter},
  };
  for (const Refusal& refusal : refusals) {
    // Clears the code of the previous row, so a call that fails without setting one is noticed.
    SetLastErrorCode(kErrorSuccess);
    EXPECT_FALSE(refusal.call()) << refusal.what;
    EXPECT_EQ(LastErrorCode(), refusal.error) << refusal.what;
  }
  open.reset();
  fs.reset();
  ExpectClean(m_image);
}

TEST_F(FatFileSystemTest, StampsLocalTimeAndKeepsSetTimes) {
  // The third field is the day of the week and is left at 0; the 14 after it is the day of the
  // month.
  TestHooks::SetLocalTime(SystemTime{2004, 7, 0, 14, 9, 41, 32, 500});
  auto fs = MountImage(m_image);
  ASSERT_TRUE(WriteFile(*fs, "stamped.txt", "x"));
  FileTime creation = 0, access = 0, write = 0;
  ASSERT_TRUE(fs->GetTimes("stamped.txt", &creation, &access, &write));
  SystemTime t;
  ASSERT_TRUE(Clock::FileTimeToSystemTime(creation, &t));
  // FAT keeps creation times in steps of 10 milliseconds, so the half second survives.
  EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}),
            std::vector<int>({2004, 7, 14, 9, 41, 32, 500}));
  ASSERT_TRUE(Clock::FileTimeToSystemTime(write, &t));
  // Write times are stored in steps of two seconds. The 32 is even and comes back unchanged.
  EXPECT_EQ(std::vector<int>({t.wHour, t.wMinute, t.wSecond}), std::vector<int>({9, 41, 32}));
  ASSERT_TRUE(Clock::FileTimeToSystemTime(access, &t));
  // FAT stores only a date for the last access, so the hour reads as 0.
  EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour}), std::vector<int>({2004, 7, 14, 0}));

  FileTime newWrite = 0;
  // An even second again, so the time read back can be compared for equality with the one that was
  // set.
  ASSERT_TRUE(Clock::SystemTimeToFileTime(SystemTime{2010, 12, 0, 31, 23, 59, 58, 0}, &newWrite));
  ASSERT_TRUE(fs->SetTimes("stamped.txt", nullptr, nullptr, &newWrite));
  ASSERT_TRUE(fs->GetTimes("stamped.txt", nullptr, nullptr, &write));
  EXPECT_EQ(write, newWrite);
  fs.reset();
  const auto listed = fatimage::ListTree(m_image);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(std::vector<int>({listed[0].year, listed[0].month, listed[0].day, listed[0].hour, listed[0].minute}),
            std::vector<int>({2010, 12, 31, 23, 59}));
}

TEST_F(FatFileSystemTest, DamagedChainsFailWithoutChangingTheCard) {
  // Three clusters of 512 bytes. On a new card they lie one after another, which is why the patch
  // below can find the last one at the first plus two.
  ASSERT_EQ(fatimage::PutFile(m_image, "LOOP.BIN", Pattern(3 * 512, 1)).exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(m_image, "WILD.BIN", Pattern(2 * 512, 2)).exitCode, 0);
  ASSERT_EQ(fatimage::MakeFolder(m_image, "CYCLE").exitCode, 0);
  const uint32_t loop = FirstClusterOf("LOOP    BIN");
  const uint32_t wild = FirstClusterOf("WILD    BIN");
  const uint32_t cycle = FirstClusterOf("CYCLE      ");
  PatchFat16(loop + 2, static_cast<uint16_t>(loop));  // the last cluster links back to the first
  PatchFat16(wild, 0xFFF0);                           // beyond the volume's clusters
  PatchFat16(cycle, static_cast<uint16_t>(cycle));    // a folder that is its own successor
  // Taken after the damage is done, so any difference at the end comes from the driver.
  const std::string before = fatimage::ReadHostFile(m_image);

  auto fs = MountImage(m_image);
  ASSERT_TRUE(fs);
  for (const char* name : {"loop.bin", "wild.bin"}) {
    SetLastErrorCode(kErrorSuccess);
    EXPECT_FALSE(fs->Open(name, File::kRead, File::kOpenExisting)) << name;
    EXPECT_EQ(LastErrorCode(), kErrorInvalidData) << name;
    // Deleting has to follow the whole chain before it frees anything. Freeing along a loop or
    // past the last cluster would spread the damage.
    EXPECT_FALSE(fs->DeleteFile(name)) << name;
    EXPECT_EQ(LastErrorCode(), kErrorInvalidData) << name;
  }
  std::vector<FindData> entries;
  // The folder's chain never reaches an end mark, so the driver has to notice the loop and not
  // read on forever.
  EXPECT_FALSE(fs->List("cycle", &entries, nullptr));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidData);
  EXPECT_FALSE(fs->CreateDirectory("cycle\\sub"));
  EXPECT_FALSE(fs->RemoveDirectory("cycle"));
  fs.reset();
  // Compared inside EXPECT_TRUE so that a difference does not print two images of 8 MB.
  EXPECT_TRUE(fatimage::ReadHostFile(m_image) == before);
}

// Entered, a folder that names a folder holding it would hold itself again
// at every level, and a walk of the card would never end.
TEST_F(FatFileSystemTest, FoldersNamingAFolderAboveThemAreNotEntered) {
  {
    auto fs = MountImage(m_image);
    for (const char* folder : {"OUTER", "OUTER\\SUB", "OUTER\\MID", "OUTER\\MID\\UP"})
      ASSERT_TRUE(fs->CreateDirectory(folder)) << folder;
  }
  // The helper mounts the card itself, so it is called after the driver that made the folders has
  // gone and before the entries are bent.
  const uint32_t outer = FolderCluster("OUTER");
  PatchFolderEntry(outer, "SUB        ", static_cast<uint16_t>(outer));                      // the folder that holds it
  PatchFolderEntry(FolderCluster("OUTER\\MID"), "UP         ", static_cast<uint16_t>(outer));  // one further up
  const std::string before = fatimage::ReadHostFile(m_image);

  auto fs = MountImage(m_image);
  ASSERT_TRUE(fs);
  for (const std::string loop : {"OUTER\\SUB", "OUTER\\MID\\UP"}) {
    std::vector<FindData> entries;
    // Listing the looped folder and looking up a path through it must both fail, because a walk
    // could enter by either way.
    EXPECT_FALSE(fs->List(loop, &entries, nullptr)) << loop;
    EXPECT_EQ(LastErrorCode(), kErrorInvalidData) << loop;
    FindData info;
    EXPECT_FALSE(fs->GetFileInfo(loop + "\\MID", &info)) << loop;
    EXPECT_EQ(LastErrorCode(), kErrorInvalidData) << loop;
    EXPECT_FALSE(fs->CreateDirectory(loop + "\\NEW")) << loop;
    // The entry itself is still there, as the listing shows it.
    ASSERT_TRUE(fs->GetFileInfo(loop, &info)) << loop;
    EXPECT_TRUE(info.dwFileAttributes & kAttrDirectory) << loop;
  }
  std::vector<FindData> entries;
  EXPECT_TRUE(fs->List("OUTER\\MID", &entries, nullptr));
  // The folder above the bad entry stays usable and shows that one entry; "." and ".." are not
  // listed.
  EXPECT_EQ(entries.size(), 1u);
  fs.reset();
  EXPECT_TRUE(fatimage::ReadHostFile(m_image) == before);
}

TEST_F(FatFileSystemTest, RefusesBadBootSectorsWithoutWriting) {
  // Bytes to put over a sound boot sector, and a piece of text the refusal must contain, so that
  // the mount fails for the intended reason.
  struct Damage {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The offsets are the standard boot sector fields. Numbers are stored low byte first, so {0x00,
  // 0x01} at 11 means 256 bytes per sector; the sectors per cluster must be a power of two, which
  // rules out 3.
  const Damage damages[] = {
      {"signature", 510, {0x55, 0x00}, "signature"},
      {"bytes per sector", 11, {0x00, 0x01}, "bytes per sector"},
      {"zero sectors per cluster", 13, {0}, "sectors per cluster"},
      {"odd sectors per cluster", 13, {3}, "sectors per cluster"},
      {"no FAT", 16, {0}, "FATs"},
  };
  const std::string pristine = fatimage::ReadHostFile(m_image);
  for (const Damage& damage : damages) {
    // Each round starts from the sound image, so exactly one field is wrong at a time.
    std::string damaged = pristine;
    std::memcpy(&damaged[damage.offset], damage.bytes.data(), damage.bytes.size());
    fatimage::WriteHostFile(m_image, damaged);
    std::string error;
    EXPECT_FALSE(MountImage(m_image, &error)) << damage.what;
    EXPECT_NE(error.find(damage.message), std::string::npos) << damage.what << ": " << error;
    // The image must still be the damaged one byte for byte: a refused mount neither repairs nor
    // writes.
    EXPECT_TRUE(fatimage::ReadHostFile(m_image) == damaged) << damage.what;
  }
  // A truncated image: the boot sector promises more than the file holds.
  fatimage::WriteHostFile(m_image, pristine.substr(0, pristine.size() / 2));
  std::string error;
  EXPECT_FALSE(MountImage(m_image, &error));
  EXPECT_NE(error.find("device"), std::string::npos) << error;
}

TEST_F(FatFileSystemTest, OpenFilesShareOneStateAndDieWithTheDriver) {
  auto fs = MountImage(m_image);
  // The two opens spell the name in different case and still must reach the same file. The reader
  // then sees data the writer has not closed yet.
  auto writer = fs->Open("shared.txt", File::kWrite, File::kCreateNew);
  auto reader = fs->Open("SHARED.TXT", File::kRead, File::kOpenExisting);
  ASSERT_TRUE(writer && reader);
  ASSERT_TRUE(writer->Write("hello", 5, nullptr));
  char buffer[8] = {};
  size_t done = 0;
  ASSERT_TRUE(reader->Read(buffer, sizeof buffer, &done));
  EXPECT_EQ(std::string(buffer, done), "hello");
  // Ends every open file: the old reader fails with an invalid handle, while the data already
  // written stays readable through a new open.
  fs->DropCaches();
  EXPECT_FALSE(reader->Read(buffer, sizeof buffer, &done));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
  EXPECT_EQ(ReadFile(*fs, "shared.txt"), "hello");
}

// Changes that grow a folder past its cluster (512-byte clusters hold 16
// entries), move a folder (its ".." changes), rename across folders,
// rewrite entries and free chains.
void ChangeTheCard(VolumeDriver& fs) {
  // A caller makes one of the writes fail on purpose and looks at what the
  // card holds afterwards: the answers of the steps do not matter.
  (void)fs.CreateDirectory("Photos");
  (void)fs.CreateDirectory("Photos\\Holiday 2004");
  // Seven names of three entries each, with "." and "..", make 23 entries and so a second cluster
  // for the folder. The 700 bytes give each file a chain of two clusters.
  for (int i = 0; i < 7; ++i)
    WriteFile(fs, "Photos\\Holiday 2004\\Picture number " + std::to_string(i) + ".jpeg", Pattern(700, i));
  (void)fs.MoveFile("Photos\\Holiday 2004", "Holiday");
  (void)fs.MoveFile("Holiday\\Picture number 1.jpeg", "Photos\\One.jpeg");
  (void)fs.SetAttributes("Photos\\One.jpeg", kAttrHidden | kAttrArchive);
  (void)fs.DeleteFile("Holiday\\Picture number 2.jpeg");
  // Rewrites an existing file with shorter content, so its old chain has to be given up.
  WriteFile(fs, "Holiday\\Picture number 3.jpeg", "shorter");
  (void)fs.CreateDirectory("gone");
  (void)fs.RemoveDirectory("gone");
}

// The driver keeps the folders it has read. After its own changes, and
// after a change that failed at any sector write, it lists and reads what
// the card holds.
TEST_F(FatFileSystemTest, KeptFoldersStayWhatTheCardHolds) {
  const std::string pristine = fatimage::ReadHostFile(m_image);
  bool reachedEveryWrite = false;
  // Each round lets one more write through before the failure. The loop ends after the first round
  // in which no write of the changes failed, or as soon as a check has failed.
  for (int skip = 0; !reachedEveryWrite && !HasFailure(); ++skip) {
    SCOPED_TRACE("the write after " + std::to_string(skip) + " fails");
    fatimage::WriteHostFile(m_image, pristine);
    auto fs = MountImage(m_image);
    ASSERT_TRUE(fs);
    // Fails one write after letting `skip` of them pass. It is armed after mounting, so the count
    // begins with the changes.
    TestHooks::FailRequest("BlockDevice::Write", kErrorWriteFault, 1, skip);
    ChangeTheCard(*fs);
    uint32_t error = kErrorSuccess;
    // Asks the hook as one more write would. If a change already met the failure, it is used up
    // and the answer is false; if all writes went through, it is still waiting and the answer is
    // true. This must come before the reset, which would discard it.
    reachedEveryWrite = TestHooks::ShouldFail("BlockDevice::Write", &error);
    TestHooks::Reset();
    ExpectSameAsMtools(*fs, m_image);
  }
  EXPECT_TRUE(reachedEveryWrite);
  // Only the last round's card is checked, the one on which no write failed. A change cut short
  // may leave lost clusters.
  ExpectClean(m_image);
}

// On a card whose chains cross, a folder that shares a cluster with
// another folder or with a file lists what the card holds after writes
// through any of them.
TEST_F(FatFileSystemTest, FoldersOfCrossedChainsListWhatTheCardHolds) {
  // 512-byte clusters of 16 entries: ONE's one cluster is full, TWO and
  // THREE have a second.
  const std::map<std::string, int> files = {{"ONE", 14}, {"TWO", 20}, {"THREE", 20}};
  {
    auto fs = MountImage(m_image);
    // The names are short and in one case, so each file takes one entry. With "." and "..", ONE
    // has 16 and fills its cluster, while TWO and THREE have 22 and need a second.
    for (const auto& [folder, count] : files) {
      ASSERT_TRUE(fs->CreateDirectory(folder));
      for (int i = 0; i < count; ++i) ASSERT_TRUE(WriteFile(*fs, folder + "\\F" + std::to_string(i), "x"));
    }
    ASSERT_TRUE(WriteFile(*fs, "DATA.BIN", Pattern(512, 1)));
  }
  // ONE goes on into TWO's second cluster; DATA.BIN is THREE's second.
  PatchFat16(FolderCluster("ONE"), Fat16(FolderCluster("TWO")));
  const FatBootSector boot = BootSectorOfImage();
  // Pointing the file's entry at THREE's second cluster makes the same 512 bytes both file data
  // and directory entries.
  const size_t data = EntryOffset(fatimage::ReadHostFile(m_image), size_t{boot.FirstRootSector()} * boot.bytesPerSector,
                                  boot.rootEntries * 32, "DATA    BIN");
  Put16(data + 26, Fat16(FolderCluster("THREE")));

  auto fs = MountImage(m_image);
  ASSERT_TRUE(fs);
  // Compares the long-lived driver with one mounted just now, which can know only what the image
  // holds. The answers of the two listings are compared as well, so both may refuse a folder but
  // not just one of them.
  auto expectAsRead = [&](const std::string& what) {
    auto fresh = MountImage(m_image);
    for (const auto& [folder, count] : files) {
      std::vector<FindData> ours, theirs;
      ASSERT_EQ(fs->List(folder, &ours, nullptr), fresh->List(folder, &theirs, nullptr)) << what << ", " << folder;
      ASSERT_EQ(ours.size(), theirs.size()) << what << ", " << folder;
      for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].strFileName, theirs[i].strFileName) << what << ", " << folder;
        EXPECT_EQ(ours[i].qwFileSize, theirs[i].qwFileSize) << what << ", " << folder;
      }
    }
  };
  // Besides checking, this makes the long-lived driver read all three folders, so the later rounds
  // test what it has kept.
  expectAsRead("before any change");
  // The new entry lands in TWO's second cluster, which ONE also reads as its own.
  ASSERT_TRUE(WriteFile(*fs, "TWO\\NEW", "y"));
  expectAsRead("after a file was added to TWO");
  // ONE's own cluster is full, so this entry goes into the shared one and must show up in TWO.
  ASSERT_TRUE(WriteFile(*fs, "ONE\\OTHER", "z"));
  expectAsRead("after a file was added to ONE");
  // Opening without replacing keeps the file's cluster, so the new bytes land on THREE's entries.
  // The listing of THREE has to change with them.
  ASSERT_TRUE(WriteFile(*fs, "DATA.BIN", Pattern(512, 2), File::kOpenExisting));
  expectAsRead("after DATA.BIN was written");
}

// The free clusters are counted when first asked for, and a stale count in
// the FSINFO sector is put right by the first change, even one that takes
// no cluster.
TEST_F(FatFileSystemTest, StaleFreeCountIsPutRightByTheFirstChange) {
  Make("-F 32 -s 1", 40 * kMB);
  const FatBootSector boot = BootSectorOfImage();
  const size_t count = size_t{boot.fsInfoSector} * boot.bytesPerSector + fatlayout::fsinfo::kFreeCount;
  // The count is a 32-bit number written in two halves, the low one first, so it becomes 12345.
  Put16(count, 12345);
  Put16(count + 2, 0);
  // Makes sure fsck does object to the stale count, or the clean result at the end would prove
  // nothing.
  ASSERT_NE(fatimage::Check(m_image).exitCode, 0);

  auto fs = MountImage(m_image);
  uint64_t total = 0, free = 0;
  ASSERT_TRUE(fs->GetFreeSpace(&total, &free));
  EXPECT_EQ(free, total - boot.ClusterBytes()) << "only the root folder's cluster is taken";
  // An empty file takes no cluster, so the free count itself does not change and yet must be
  // written out.
  ASSERT_TRUE(WriteFile(*fs, "empty.txt", ""));
  fs.reset();
  ExpectClean(m_image);
}

// A soft reset forgets what the driver read: a change made beside it (as
// the defragmenter moves chains through the raw device) shows afterwards.
TEST_F(FatFileSystemTest, DroppedCachesReadTheCardAfresh) {
  {
    auto fs = MountImage(m_image);
    ASSERT_TRUE(fs->CreateDirectory("Photos"));
    ASSERT_TRUE(WriteFile(*fs, "Photos\\before.txt", "x"));
  }
  auto fs = MountImage(m_image);
  std::vector<FindData> listed;
  // Makes the driver read and keep the folder before it is changed from outside.
  ASSERT_TRUE(fs->List("Photos", &listed, nullptr));
  // mtools writes to the image while the driver is still mounted. One change is in the folder just
  // read, the other in the root.
  ASSERT_EQ(fatimage::PutFile(m_image, "Photos/after.txt", "from mtools").exitCode, 0);
  ASSERT_EQ(fatimage::MakeFolder(m_image, "Music").exitCode, 0);
  fs->DropCaches();
  ExpectSameAsMtools(*fs, m_image);
}

TEST_F(FatFileSystemTest, LooksUpOneEntryAsTheListingShowsIt) {
  {
    auto fs = MountImage(m_image);
    ASSERT_TRUE(fs->CreateDirectory("Photos"));
    ASSERT_TRUE(WriteFile(*fs, "Photos\\Day One.JPG", Pattern(5000, 1)));
  }
  auto fs = MountImage(m_image);
  std::vector<FindData> listed;
  ASSERT_TRUE(fs->List("Photos", &listed, nullptr));
  ASSERT_EQ(listed.size(), 1u);
  FindData one;
  // The lookup uses another case, and the name that comes back must be the one stored on the card.
  ASSERT_TRUE(fs->GetFileInfo("photos\\day one.jpg", &one));
  EXPECT_EQ(one.strFileName, "Day One.JPG");
  EXPECT_EQ(one.qwFileSize, 5000u);
  EXPECT_EQ(one.dwFileAttributes, listed[0].dwFileAttributes);
  EXPECT_EQ(one.ftLastWriteTime, listed[0].ftLastWriteTime);
  // A folder is known by its first cluster, whatever names it.
  ASSERT_TRUE(fs->GetFileInfo("PHOTOS", &one));
  // The driver's answer is compared with the cluster number read from the raw root entry.
  EXPECT_EQ(one.dwOID, FirstClusterOf("PHOTOS     "));
  EXPECT_FALSE(fs->GetFileInfo("Photos\\missing.jpg", &one));
  EXPECT_EQ(LastErrorCode(), kErrorFileNotFound);
}

TEST_F(FatFileSystemTest, ReplaceFileTakesTheNewFileUnderTheOldName) {
  const std::string target = "Rules\\Clean up temporary files.fsc";
  const std::string replacement = Pattern(5000, 2);
  {
    auto fs = MountImage(m_image);
    ASSERT_TRUE(fs->CreateDirectory("Rules"));
    ASSERT_TRUE(WriteFile(*fs, target, Pattern(3000, 1)));
    // Marks the old file, so the check below can tell whose attributes the result carries.
    ASSERT_TRUE(fs->SetAttributes(target, kAttrHidden));
    ASSERT_TRUE(WriteFile(*fs, "Rules\\~kl0.tmp", replacement));
    ASSERT_TRUE(fs->ReplaceFile("Rules\\~kl0.tmp", target));
    FindData data;
    ASSERT_TRUE(fs->GetFileInfo(target, &data));
    EXPECT_EQ(data.strFileName, "Clean up temporary files.fsc");
    // The name is the old one but the attributes come from the new file: the hidden bit is gone.
    EXPECT_EQ(data.dwFileAttributes, uint32_t{kAttrArchive});

    // From another folder, and onto a name that is not there yet.
    ASSERT_TRUE(WriteFile(*fs, "elsewhere.tmp", "short"));
    // Without an old file to replace, the call works as a plain move.
    ASSERT_TRUE(fs->ReplaceFile("elsewhere.tmp", "Rules\\new.txt"));

    ASSERT_TRUE(WriteFile(*fs, "refused.tmp", "x"));
    ASSERT_TRUE(fs->SetAttributes("Rules\\new.txt", kAttrReadOnly));
    EXPECT_FALSE(fs->ReplaceFile("refused.tmp", "Rules\\new.txt"));
    EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
    EXPECT_FALSE(fs->ReplaceFile("refused.tmp", "Rules"));
    EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
    // Keeps the target open, which has to block the replace, until the end of this block.
    auto open = fs->Open(target, File::kRead, File::kOpenExisting);
    EXPECT_FALSE(fs->ReplaceFile("refused.tmp", target));
    EXPECT_EQ(LastErrorCode(), kErrorSharingViolation);
  }
  ExpectClean(m_image);
  EXPECT_EQ(fatimage::ReadFile(m_image, "Rules/Clean up temporary files.fsc"), replacement);
  EXPECT_EQ(fatimage::ReadFile(m_image, "Rules/new.txt"), "short");
  // Four entries also mean that both replacement files are gone from their old names and that the
  // refused one is still there.
  EXPECT_EQ(fatimage::ListTree(m_image).size(), 4u) << "Rules, two files in it, refused.tmp, and no more";
}

// A replace stopped at any sector write leaves the old file or the new
// one, whole, and nothing worse than lost clusters.
TEST_F(FatFileSystemTest, ReplaceFileStoppedAtAnyWriteLeavesOneWholeFile) {
  const std::string before = Pattern(3000, 1);
  const std::string after = Pattern(5000, 2);
  {
    auto fs = MountImage(m_image);
    ASSERT_TRUE(WriteFile(*fs, "rules.fsc", before));
    ASSERT_TRUE(WriteFile(*fs, "~kl0.tmp", after));
  }
  // Every round restarts from this image, so each stop interrupts the same sequence of writes.
  const std::string pristine = fatimage::ReadHostFile(m_image);
  bool finished = false;
  // Moves the stop one write further each round until the replace completes without reaching it.
  for (uint64_t k = 1; !finished && !HasFailure(); ++k) {
    fatimage::WriteHostFile(m_image, pristine);
    // The stop ends the whole process, so the replace runs in a child and the parent examines the
    // image it leaves.
    const pid_t pid = fork();
    if (pid == 0) {
      auto fs = MountImage(m_image);
      // Set after the mount, so the count starts with the writes of the replace.
      BlockDevice::StopAtSectorWrite(k);
      // _exit skips destructors: the child must not clean up the temporary folder the parent still
      // needs. The driver is not torn down either, so a replace that returned must already be
      // complete on the card.
      _exit(fs->ReplaceFile("~kl0.tmp", "rules.fsc") ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Only a finished replace or the planned stop is accepted. Exit code 1 would be a refused
    // replace, and -1 a child ended by a signal.
    ASSERT_TRUE(code == 0 || code == BlockDevice::kCrashExitCode) << "stop " << k << ": exit code " << code;
    finished = code == 0;
    const auto content = fatimage::ReadFile(m_image, "rules.fsc");
    EXPECT_TRUE(content == before || content == after) << "stop " << k;
    const std::string check = fatimage::Check(m_image).output;
    // The exit code of fsck is not checked, because lost clusters are allowed after a stop.
    // Clusters shared by two files or links past the end of the volume are not.
    EXPECT_EQ(check.find("cross-linked"), std::string::npos) << "stop " << k << ": " << check;
    EXPECT_EQ(check.find("beyond"), std::string::npos) << "stop " << k << ": " << check;
  }
  EXPECT_TRUE(finished);
  ExpectClean(m_image);
  EXPECT_EQ(fatimage::ReadFile(m_image, "rules.fsc"), after);
}

TEST(BlockDeviceTest, ChecksBoundsAndPassesTheWriteHooks) {
  fatimage::TempFolder folder;
  const std::string image = folder.File("raw.img");
  fatimage::MakeSparseFile(image, 64 * 512);
  std::string error;
  // Opens a window of 8 sectors that starts at byte 16 * 512 of the file. Sector numbers given to
  // the device count from there.
  auto window = BlockDevice::Open(image, 512, 16 * 512, 8, false, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->SectorCount(), 8u);
  const std::string sector = Pattern(512, 4);
  ASSERT_TRUE(window->Write(7, 1, sector.data()));
  // Sector 7 of the window is sector 16 + 7 = 23 of the file.
  EXPECT_EQ(fatimage::ReadHostFile(image).substr(23 * 512, 512), sector);
  std::string back(512, '\0');
  EXPECT_FALSE(window->Read(8, 1, back.data()));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter);
  // Starts inside the window and ends one sector past it, so the check has to cover the whole
  // range and not just its start.
  EXPECT_FALSE(window->Write(7, 2, Pattern(1024, 1).data()));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter);

  // Lets one write pass and fails one. The write after that succeeds again, which shows the
  // failure is used up.
  TestHooks::FailRequest("BlockDevice::Write", kErrorWriteFault, 1, 1);
  EXPECT_TRUE(window->Write(0, 1, sector.data()));
  EXPECT_FALSE(window->Write(1, 1, sector.data()));
  EXPECT_EQ(LastErrorCode(), kErrorWriteFault);
  EXPECT_TRUE(window->Write(1, 1, sector.data()));
  TestHooks::Reset();

  // The file has 64 sectors, so a window of 65 is refused when opening and not only when the last
  // sector is used.
  EXPECT_FALSE(BlockDevice::Open(image, 512, 0, 65, false, &error));
  auto readOnly = BlockDevice::Open(image, 512, 0, 0, true, &error);
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(readOnly->Write(0, 1, sector.data()));
  EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
}

TEST(BlockDeviceDeathTest, StopsTheProcessBeforeTheNthWrite) {
  fatimage::TempFolder folder;
  const std::string image = folder.File("raw.img");
  fatimage::MakeSparseFile(image, 8 * 512);
  // googletest runs the block in a child process and checks how it exits. The image is an ordinary
  // file, so what the child wrote can be examined here afterwards.
  EXPECT_EXIT(
      {
        auto device = BlockDevice::Open(image, 512, 0, 0, false, nullptr);
        BlockDevice::StopAtSectorWrite(3);
        const std::string sector(512, 'w');
        // The third write ends the process: no answer comes back.
        for (int i = 0; i < 8; ++i) (void)device->Write(i, 1, sector.data());
      },
      testing::ExitedWithCode(platform::host::BlockDevice::kCrashExitCode), "");
  // Two writes went through, the third never happened.
  const std::string bytes = fatimage::ReadHostFile(image);
  // The stop comes before the third write reaches the file, so bytes 0 to 1023 are filled and the
  // next sector still has the zeros of the sparse file.
  EXPECT_EQ(bytes.substr(0, 1024), std::string(1024, 'w'));
  EXPECT_EQ(bytes.substr(1024, 512), std::string(512, '\0'));
}

}  // namespace
