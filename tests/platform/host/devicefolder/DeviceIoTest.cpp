// The stream devices of the emulated handheld's storage: raw card devices,
// card volume drivers and the volume drivers of folder volumes, checked
// against images made and read by dosfstools and mtools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/cards/CardSet.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/FatImageTools.h"
#include "tests/TestDevice.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using fatlayout::Get16;
using fatlayout::Get32;
using host::CardDescription;
using host::DeviceFolder;
using host::DeviceDescription;
using host::FolderVolumeDescription;
using host::HostDevice;

// The sector size of the hand-made partition table and of all sector requests below. One image is
// made with 4096-byte sectors and does not go through these requests.
constexpr uint32_t kSector = 512;
// In bytes this is 63 * 512 = 32256. The mkfs.fat call in MakePartitionedImage spells the 63 out
// twice, so a change here has to be made there as well.
constexpr uint32_t kPartitionStart = 63;

fatimage::CommandResult Shell(const std::string& command) { return fatimage::Run(command); }

std::string Quote(const fs::path& path) { return fatimage::Quote(path.string()); }

// Returns fewer bytes than asked for when the file ends early, and an empty string when it cannot
// be opened, so a comparison with a full-sized string then fails.
std::string ReadBytes(const fs::path& path, uint64_t offset, size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The file system of an image that starts at a byte offset, as a file of
// its own, for fsck.fat (which takes no offset).
fs::path ExtractVolume(const fs::path& image, uint64_t offset) {
  // The copy lies beside the image, and the caller has to delete it.
  const fs::path out = image.string() + ".volume";
  const std::string bytes = ReadBytes(image, offset, fs::file_size(image) - offset);
  std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out;
}

// fsck.fat -n: true when it finds nothing to fix; used and total clusters.
::testing::AssertionResult FsckClean(const fs::path& image, uint64_t offset = 0, uint32_t* used = nullptr,
                                     uint32_t* total = nullptr) {
  const fs::path volume = offset ? ExtractVolume(image, offset) : image;
  const fatimage::CommandResult fsck = Shell("fsck.fat -n -v " + Quote(volume));
  // Without an offset the volume is the image itself, which must be kept, so only an extracted
  // copy is removed.
  if (offset) fs::remove(volume);
  std::smatch match;
  // The counts are set only when both pointers are given and the summary is found, so callers
  // start them at 0. A summary of "12/4000 clusters" gives used 12 and total 4000.
  if (used && total && std::regex_search(fsck.output, match, std::regex(R"((\d+)/(\d+) clusters)"))) {
    *used = static_cast<uint32_t>(std::stoul(match[1]));
    *total = static_cast<uint32_t>(std::stoul(match[2]));
  }
  if (fsck.exitCode != 0) return ::testing::AssertionFailure() << fsck.output;
  return ::testing::AssertionSuccess();
}

// mtools takes a byte offset after "@@" as part of the image name, so p.img with its partition at
// sector 63 becomes p.img@@32256. The quotes go around the whole of it.
std::string MtoolsImage(const fs::path& image, uint64_t offset) {
  return Quote(offset ? image.string() + "@@" + std::to_string(offset) : image.string());
}

// A handle that closes itself.
class Device {
 public:
  explicit Device(std::string_view name) : m_handle(DeviceIo::Open(name)), m_error(LastErrorCode()) {}
  // A handle of 0 means the open failed, and then there is nothing to close.
  ~Device() {
    if (m_handle) {
      EXPECT_TRUE(DeviceIo::Close(m_handle));
    }
  }
  explicit operator bool() const { return m_handle != 0; }
  uint32_t OpenError() const { return m_error; }

  bool Control(uint32_t code, void* in = nullptr, uint32_t inSize = 0, void* out = nullptr, uint32_t outSize = 0,
               uint32_t* returned = nullptr) {
    return DeviceIo::Control(m_handle, code, in, inSize, out, outSize, returned);
  }
  bool Sectors(uint32_t code, uint32_t first, uint32_t count, void* buffer, uint32_t* status, uint32_t buffers = 1) {
    // The status starts as 0xFFFF, so a request the driver leaves without a status is noticed. The
    // request always carries one buffer entry of count * 512 bytes, whatever number of entries it
    // claims in buffers, which lets a test send a wrong number.
    SgRequest request{first, count, buffers, 0xFFFF, nullptr, {{static_cast<uint8_t*>(buffer), count * kSector}}};
    const bool ok = Control(code, &request, sizeof request);
    *status = request.dwStatus;
    return ok;
  }
  bool Format(const FormatVolumeRequest& request) {
    // Control takes a pointer it may write through, so the constant request is copied first.
    FormatVolumeRequest copy = request;
    return Control(kIoctlDiskFormatVolume, &copy, sizeof copy);
  }
  std::vector<uint8_t> VolumeParameters() {
    // The buffer is 40 bytes larger than the expected reply, so a reply that is too long shows in
    // the returned size instead of being cut. The 0xCC filling makes bytes the driver left alone
    // differ from the zeros it has to write. A failed call or another size gives an empty vector.
    std::vector<uint8_t> reply(kVolumeParametersSize + 40, 0xCC);
    uint32_t returned = 0;
    if (!Control(kIoctlDiskGetVolumeParameters, nullptr, 0, reply.data(), static_cast<uint32_t>(reply.size()),
                 &returned) ||
        returned != kVolumeParametersSize)
      return {};
    reply.resize(returned);
    return reply;
  }

 private:
  // Has to stay declared before m_error: members are initialised in this order, and the error code
  // must be read right after the open.
  DeviceHandle m_handle;
  uint32_t m_error;
};

// Closing is part of the result, so an error that only comes up when the file is closed counts as
// a failed write.
bool WriteDeviceFile(const std::string& path, const std::string& content) {
  File file;
  return file.Open(path, File::kWrite, File::kCreateAlways) && file.Write(content.data(), content.size()) &&
         file.Close();
}

// Gives a marker text when the file cannot be opened, so that a missing file is not mistaken for
// an empty one. The end of the file is a successful read of 0 bytes, which ends the loop.
std::string ReadDeviceFile(const std::string& path) {
  File file;
  if (!file.Open(path, File::kRead, File::kOpenExisting)) return "<cannot open>";
  std::string content;
  char buffer[4096];
  size_t done = 0;
  while (file.Read(buffer, sizeof buffer, &done) && done > 0) content.append(buffer, done);
  return content;
}

// Images are made inside the folder of the test device. They become cards only when Describe
// writes a description that names them and opens the device again.
class DeviceIoTest : public ::testing::Test {
 protected:
  fs::path ImagePath(const std::string& name) const { return m_device.Folder() / name; }

  // An image in the device folder made by mkfs.fat with the given options.
  fs::path MakeImage(const std::string& name, uint32_t kilobytes, const std::string& options) {
    // With -C mkfs.fat creates the file itself and refuses one that exists, so tests that reuse a
    // name in a loop delete the image after each round. The size is in blocks of 1024 bytes.
    const fs::path path = ImagePath(name);
    const fatimage::CommandResult mkfs =
        Shell("mkfs.fat -C " + options + " " + Quote(path) + " " + std::to_string(kilobytes) + " >/dev/null");
    EXPECT_EQ(mkfs.exitCode, 0) << mkfs.output;
    return path;
  }

  // A FAT16 image of 32 MB with one partition at sector 63.
  fs::path MakePartitionedImage(const std::string& name) {
    const fs::path path = ImagePath(name);
    // 65536 sectors of 512 bytes are the 32 MB, and 65536 - 63 = 65473 of them belong to the
    // partition.
    constexpr uint32_t kTotal = 65536;
    { std::ofstream(path, std::ios::binary); }
    fs::resize_file(path, uint64_t{kTotal} * kSector);
    uint8_t mbr[kSector] = {};
    const uint32_t start = kPartitionStart, count = kTotal - kPartitionStart;
    // The first partition entry starts at byte 446, with the type at +4, the first sector at +8
    // and the sector count at +12. Type 0x04 is a small FAT16 partition. Both numbers are
    // little-endian on disk, and memcpy takes them over in the byte order of the host.
    mbr[446 + 4] = 0x04;
    std::memcpy(mbr + 446 + 8, &start, 4);
    std::memcpy(mbr + 446 + 12, &count, 4);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    // Opened for reading and writing, because an output-only stream would truncate the image to
    // the one sector written here.
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out).write(reinterpret_cast<char*>(mbr), kSector);
    // The offset leaves the partition table in sector 0 alone. The size is given in whole
    // kilobytes: 65473 * 512 / 1024 is rounded down to 32736, so the volume ends within its
    // partition.
    const fatimage::CommandResult mkfs = Shell("mkfs.fat -F 16 --offset=63 -h 63 " + Quote(path) + " " +
                                               std::to_string(count * kSector / 1024) + " >/dev/null");
    EXPECT_EQ(mkfs.exitCode, 0) << mkfs.output;
    return path;
  }

  // Rewrites the description with these cards and volumes and reopens.
  void Describe(const std::vector<CardDescription>& cards, const std::vector<FolderVolumeDescription>& volumes = {}) {
    // The device is closed before its description is replaced, and the new one takes effect with
    // the Open at the end.
    EXPECT_TRUE(HostDevice::Close());
    DeviceDescription description;
    description.cards = cards;
    description.folderVolumes = volumes;
    std::string error;
    ASSERT_TRUE(description.Save((m_device.Folder() / DeviceFolder::kDescriptionFile).string(), &error)) << error;
    m_device.Open();
  }

  // The other fields keep their defaults: no manufacturer or serial number is set, and tests that
  // need a write-protected card set the flag themselves.
  static CardDescription Card(const std::string& image, const std::string& folder, const std::string& raw) {
    CardDescription card;
    card.strImage = image;
    card.strFolder = folder;
    card.strRawName = raw;
    return card;
  }

  TestDevice m_device;
};

TEST_F(DeviceIoTest, RawDeviceReportsGeometryAndIdentity) {
  MakeImage("a.img", 32768, "-F 16");
  MakeImage("b.img", 4096, "-F 12");
  CardDescription a = Card("a.img", "Storage Card", "DSK1:");
  a.strManufacturer = "ACME";
  a.strSerialNumber = "1234567";
  CardDescription b = Card("b.img", "Storage Card2", "SDM0:");
  b.bReadOnly = true;
  Describe({a, b});

  Device dsk1("DSK1:");
  ASSERT_TRUE(dsk1);
  DiskInfo viaNew{}, viaOld{};
  // The record to fill is passed as the input buffer. The older request code below has to fill it
  // with exactly the same bytes.
  ASSERT_TRUE(dsk1.Control(kIoctlDiskGetInfo, &viaNew, sizeof viaNew));
  ASSERT_TRUE(dsk1.Control(kDiskIoctlGetInfo, &viaOld, sizeof viaOld));
  EXPECT_EQ(std::memcmp(&viaNew, &viaOld, sizeof viaNew), 0);
  // 32768 KB make 65536 sectors of 512 bytes.
  EXPECT_EQ(viaNew.dwTotalSectors, 65536u);
  EXPECT_EQ(viaNew.dwBytesPerSector, kSector);
  EXPECT_EQ(viaNew.dwFlags & (kDiskInfoFlagMbr | kDiskInfoFlagReadOnly), 0u);
  // Cylinders, heads and sectors can rarely express a size exactly, so their product may fall
  // short of the card but must not go beyond it.
  EXPECT_LE(uint64_t{viaNew.dwCylinders} * viaNew.dwHeads * viaNew.dwSectorsPerTrack, viaNew.dwTotalSectors);
  EXPECT_FALSE(dsk1.Control(kIoctlDiskGetInfo)) << "no record to fill";
  EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter);

  // The texts come in the card's byte order: each pair swapped, padded
  // to an even length.
  uint8_t reply[1040] = {};
  uint32_t returned = 0;
  ASSERT_TRUE(dsk1.Control(kIoctlDiskGetStorageId, nullptr, 0, reply, sizeof reply, &returned));
  StorageIdHeader header;
  std::memcpy(&header, reply, sizeof header);
  EXPECT_EQ(header.dwSize, returned);
  EXPECT_EQ(header.dwFlags, 0u);
  // "ACME" is swapped pair by pair, AC to CA and ME to EM. The serial number has 7 digits, so a
  // space is added and the last pair "7 " turns into " 7".
  EXPECT_STREQ(reinterpret_cast<char*>(reply + header.dwManufactureIdOffset), "CAEM");
  EXPECT_STREQ(reinterpret_cast<char*>(reply + header.dwSerialNumOffset), "214365 7");
  // 20 bytes cannot hold the header and both texts, so the call must fail instead of returning a
  // part.
  EXPECT_FALSE(dsk1.Control(kIoctlDiskGetStorageId, nullptr, 0, reply, 20));
  EXPECT_EQ(LastErrorCode(), kErrorInsufficientBuffer);

  // Device names are found regardless of case; the description says SDM0:.
  Device sdm0("sdm0:");
  ASSERT_TRUE(sdm0);
  ASSERT_TRUE(sdm0.Control(kIoctlDiskGetStorageId, nullptr, 0, reply, sizeof reply, &returned));
  std::memcpy(&header, reply, sizeof header);
  // This card was described without manufacturer and serial number, and the reply has to mark both
  // as not valid.
  EXPECT_EQ(header.dwFlags, kStorageIdManufacturerInvalid | kStorageIdSerialInvalid);
  DiskInfo info{};
  ASSERT_TRUE(sdm0.Control(kDiskIoctlGetInfo, &info, sizeof info));
  EXPECT_EQ(info.dwTotalSectors, 8192u);
  EXPECT_TRUE(info.dwFlags & kDiskInfoFlagReadOnly);
}

TEST_F(DeviceIoTest, NamesOpenTheirDeviceOrFailWithTheCodeCallersBranchOn) {
  MakeImage("a.img", 4096, "-F 12");
  const fs::path junk = ImagePath("junk.img");
  // 64 KB of the letter x contain no boot sector, so the card has a medium but no file system.
  std::ofstream(junk, std::ios::binary) << std::string(64 * 1024, 'x');
  Describe({Card("a.img", "Storage Card", "DSK1:"), Card("junk.img", "Junk", "DSK2:")},
           {{"Built-in Storage", "builtin", FolderVolumeDescription::kFileStore},
            {"Network", "net", FolderVolumeDescription::kNetwork}});
  struct Case {
    const char* name;
    uint32_t error;  // 0: opens
  };
  // A missing device and a volume without a driver must give different codes. The network folder
  // exists but has no volume driver, so it reports file not found, while paths that are not the
  // root of a volume report that there is no such device.
  const Case cases[] = {
      {"DSK1:", 0},
      {"dsk1:", 0},
      {"DSK2:", 0},  // a card without a file system is still a raw device
      {"DSK3:", kErrorDevNotExist},
      {"\\Storage Card\\VOL:", 0},
      {"\\storage card\\vol:", 0},
      {"\\Junk\\VOL:", 0},  // it can be formatted
      {"\\Built-in Storage\\VOL:", 0},
      {"\\Network\\VOL:", kErrorFileNotFound},
      {"\\VOL:", kErrorDevNotExist},
      {"\\Windows\\VOL:", kErrorDevNotExist},
      {"\\Storage Card\\DCIM\\VOL:", kErrorDevNotExist},
  };
  for (const Case& c : cases) {
    Device device(c.name);
    EXPECT_EQ(static_cast<bool>(device), c.error == 0) << c.name;
    // The error code is compared only when the open should fail, as it says nothing after a
    // success.
    if (c.error) {
      EXPECT_EQ(device.OpenError(), c.error) << c.name;
    }
  }
  EXPECT_EQ(FileSystem::GetAttributes("\\Junk") & kAttrDirectory, kAttrDirectory) << "the folder of a card without FAT stays for its format";
  // Compared as a whole and not masked, because the temporary flag together with the directory
  // flag is what marks a mounted volume.
  EXPECT_EQ(FileSystem::GetAttributes("\\Built-in Storage"), kAttrDirectory | kAttrTemporary);

  Device store("\\Built-in Storage\\VOL:");
  uint8_t reply[kVolumeParametersSize];
  // The volume of a file store can be opened, but it has no FAT behind it, so the requests about
  // one are not supported.
  for (uint32_t code : {kIoctlDiskGetVolumeParameters, kIoctlDiskGetFreeSpace, kIoctlDiskFormatVolume}) {
    EXPECT_FALSE(store.Control(code, nullptr, 0, reply, sizeof reply)) << code;
    EXPECT_EQ(LastErrorCode(), kErrorNotSupported) << code;
  }
  Device raw("DSK1:");
  EXPECT_FALSE(raw.Control(kIoctlDiskGetVolumeParameters, nullptr, 0, reply, sizeof reply));
  EXPECT_EQ(LastErrorCode(), kErrorNotSupported);
  // No open returned this handle, so it must be refused before the request code matters.
  EXPECT_FALSE(DeviceIo::Control(0xBAD, kDiskIoctlGetInfo, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);

  TestHooks::FailRequest("DeviceIo::Open", kErrorGenFailure);
  EXPECT_EQ(Device("DSK1:").OpenError(), kErrorGenFailure);
  // The hook is named after the request code in hex, here the one of kIoctlDiskGetStorageId. It
  // fails a single request, so the second of the two equal calls below succeeds.
  TestHooks::FailRequest("DeviceIo::0x71c24", kErrorAccessDenied);
  EXPECT_FALSE(raw.Control(kIoctlDiskGetStorageId, nullptr, 0, reply, sizeof reply));
  EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
  EXPECT_TRUE(raw.Control(kIoctlDiskGetStorageId, nullptr, 0, reply, sizeof reply)) << "one failure only";
}

// One medium under two names would show each file in two folders.
TEST_F(DeviceIoTest, AMediumListedTwiceIsAttachedOnce) {
  MakeImage("a.img", 4096, "-F 12");
  fs::create_hard_link(ImagePath("a.img"), ImagePath("a-link.img"));
  // The same medium is given by a relative path, by its absolute path and through a hard link.
  // Comparing the paths would not find the third, because its name really is a different one.
  Describe({Card("a.img", "Storage Card", "DSK1:"), Card(ImagePath("a.img").string(), "Storage Card2", "DSK2:"),
            Card("a-link.img", "Storage Card3", "DSK3:")});
  const std::vector<std::string>& warnings = HostDevice::Current()->Cards().Warnings();
  // The first card stays attached, and each of the other two is left out with a warning of its
  // own.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("the medium is already attached as DSK1:; card left out"), std::string::npos)
      << warnings[0];
  EXPECT_EQ(FileSystem::GetAttributes("\\Storage Card2"), kInvalidFileAttributes);
  EXPECT_FALSE(Device("DSK3:"));
}

TEST_F(DeviceIoTest, SectorRequestsAreBoundsCheckedAndSetTheirStatus) {
  const fs::path image = MakeImage("a.img", 4096, "-F 12");
  MakeImage("ro.img", 4096, "-F 12");
  CardDescription readOnly = Card("ro.img", "Locked", "DSK2:");
  readOnly.bReadOnly = true;
  Describe({Card("a.img", "Storage Card", "DSK1:"), readOnly});
  Device dsk("DSK1:");
  uint32_t status = 0;
  std::vector<uint8_t> buffer(2 * kSector);
  ASSERT_TRUE(dsk.Sectors(kDiskIoctlRead, 0, 1, buffer.data(), &status));
  EXPECT_EQ(status, kErrorSuccess);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + kSector), ReadBytes(image, 0, kSector));

  std::fill(buffer.begin(), buffer.end(), 0xA5);
  // 4096 KB make 8192 sectors, so 8190 and 8191 are the last two and the request ends exactly at
  // the end of the card.
  ASSERT_TRUE(dsk.Sectors(kDiskIoctlWrite, 8190, 2, buffer.data(), &status));
  EXPECT_EQ(ReadBytes(image, 8190ull * kSector, 2 * kSector), std::string(2 * kSector, '\xA5'));

  struct Case {
    const char* what;
    uint32_t code, first, count, buffers;
  };
  // The first request covers sectors 8191 and 8192, of which only the first exists. The second
  // starts just behind the last sector. The third stays on the card but claims two buffer entries.
  const Case refused[] = {
      {"read past the end", kDiskIoctlRead, 8191, 2, 1},
      {"write past the end", kDiskIoctlWrite, 8192, 1, 1},
      {"two buffer entries", kDiskIoctlRead, 0, 1, 2},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(dsk.Sectors(c.code, c.first, c.count, buffer.data(), &status, c.buffers)) << c.what;
    // The failure must be told twice, in the request's own status and as the last error, since a
    // caller may look at either.
    EXPECT_EQ(status, kErrorInvalidParameter) << c.what;
    EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter) << c.what;
  }
  // Two sectors need 1024 bytes and the buffer entry offers 512. Carrying the request out would
  // write beyond what the caller gave.
  SgRequest shortBuffer{0, 2, 1, 0, nullptr, {{buffer.data(), kSector}}};
  EXPECT_FALSE(dsk.Control(kDiskIoctlRead, &shortBuffer, sizeof shortBuffer));
  EXPECT_EQ(shortBuffer.dwStatus, kErrorInvalidParameter);

  const std::string before = ReadBytes(ImagePath("ro.img"), 0, kSector);
  Device locked("DSK2:");
  EXPECT_FALSE(locked.Sectors(kDiskIoctlWrite, 0, 1, buffer.data(), &status));
  EXPECT_EQ(status, kErrorAccessDenied);
  // The write must be refused before it reaches the image, so the file is compared as well as the
  // code.
  EXPECT_EQ(ReadBytes(ImagePath("ro.img"), 0, kSector), before);
}

TEST_F(DeviceIoTest, VolumeParametersAndFreeSpaceMatchTheImage) {
  struct Case {
    const char* options;
    uint32_t kilobytes;
    size_t bpbBytes;  // copied from boot-sector offset 11
  };
  // The parameter block starts at byte 11 of the boot sector. For FAT12 and FAT16 it ends at 11 +
  // 25 = 36, and for FAT32, which has more fields, at 11 + 53 = 64.
  const Case cases[] = {
      {"-F 12", 4096, 25},
      {"-F 16 -s 8", 32768, 25},
      {"-F 32 -s 1", 65536, 53},
      {"-F 16 -S 4096 -s 1", 65536, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path image = MakeImage("v.img", c.kilobytes, c.options);
    Describe({Card("v.img", "Storage Card", "DSK1:")});
    ASSERT_TRUE(WriteDeviceFile("\\Storage Card\\data.bin", std::string(10000, 'd')));
    // Closing and opening again makes sure the new file is in the image before the image is read
    // directly and checked by fsck.fat.
    EXPECT_TRUE(HostDevice::Close());
    m_device.Open();

    const std::string boot = ReadBytes(image, 0, 512);
    Device volume("\\Storage Card\\VOL:");
    const std::vector<uint8_t> params = volume.VolumeParameters();
    ASSERT_EQ(params.size(), kVolumeParametersSize);
    // The copied block starts at byte 13 of the reply and at byte 11 of the boot sector, so a
    // field's offset in the reply is its boot sector offset plus 2. The bytes behind the block
    // have to be zero.
    EXPECT_EQ(std::memcmp(params.data() + 13, boot.data() + 11, c.bpbBytes), 0);
    EXPECT_TRUE(std::all_of(params.begin() + 13 + c.bpbBytes, params.end(), [](uint8_t b) { return b == 0; }));

    uint32_t words[4] = {};
    uint32_t returned = 0;
    ASSERT_TRUE(volume.Control(kIoctlDiskGetFreeSpace, nullptr, 0, words, sizeof words, &returned));
    EXPECT_EQ(returned, kFreeSpaceReplySize);
    uint32_t used = 0, total = 0;
    EXPECT_TRUE(FsckClean(image, 0, &used, &total));
    // The reply holds two factors of the cluster size, then the free clusters and then all
    // clusters. The last two must agree with what fsck.fat counted.
    EXPECT_EQ(words[3], total);
    EXPECT_EQ(words[2], total - used);
    // Bytes per sector are at 13 and sectors per cluster at 15. With -s 8 that is 512 * 8 = 4096
    // bytes per cluster.
    EXPECT_EQ(words[0] * words[1], Get16(params.data() + 13) * params[15]);

    DiskInfo info{};
    Device raw("DSK1:");
    ASSERT_TRUE(raw.Control(kIoctlDiskGetInfo, &info, sizeof info));
    EXPECT_EQ(info.dwBytesPerSector, Get16(params.data() + 13)) << "the image's sector size";
    // With 4096-byte sectors the 65536 KB image has 16384 sectors, so the sector count and the
    // sector size have to change together.
    EXPECT_EQ(uint64_t{info.dwTotalSectors} * info.dwBytesPerSector, uint64_t{c.kilobytes} * 1024);
    // The device is closed before the image is deleted, so the next round can create it under the
    // same name. The handles of volume and raw are still held here, and their destructors expect
    // closing them to succeed even after the device was reopened.
    EXPECT_TRUE(HostDevice::Close());
    fs::remove(image);
    m_device.Open();
  }
}

TEST_F(DeviceIoTest, FormatRequestWritesWhatItAsksForAndMtoolsReadsIt) {
  struct Case {
    const char* what;
    FormatVolumeRequest request;  // nullopt-like: dwFlags ~0 means no input buffer
    int fatBits;
    uint32_t clusterBytes;  // 0: not checked
    uint32_t numFats;
    uint32_t rootEntries;  // 0: not checked
  };
  // A request that asks for a backup FAT must give two FATs and one that does not must give one.
  // The driver's own defaults are FAT16 with two FATs.
  const Case cases[] = {
      {"FAT12, 32K clusters, 256 root entries, backup FAT",
       {kFormatFat12 | kFormatClusterSize | kFormatRootEntries | kFormatBackupFat | kFormatQuick, 32768, 0, 256},
       12,
       32768,
       2,
       256},
      {"FAT16 full format, one FAT", {kFormatFat16 | kFormatClusterSize, 2048, 0, 0}, 16, 2048, 1, 0},
      {"FAT32 with a volume size",
       {kFormatFat32 | kFormatClusterSize | kFormatVolumeSize | kFormatQuick, 512, 120000, 0},
       32,
       512,
       1,
       0},
      {"driver defaults", {~0u, 0, 0, 0}, 16, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path image = MakeImage("f.img", 65536, "-F 16");
    Describe({Card("f.img", "Storage Card", "DSK1:")});
    ASSERT_TRUE(WriteDeviceFile("\\Storage Card\\old.txt", "old"));
    Device volume("\\Storage Card\\VOL:");
    ASSERT_TRUE(c.request.dwFlags == ~0u ? volume.Control(kIoctlDiskFormatVolume) : volume.Format(c.request))
        << ErrorCodeText(LastErrorCode());
    // The file from before must be gone even after a quick format, and the open volume handle has
    // to keep working for the steps below.
    EXPECT_EQ(FileSystem::GetAttributes("\\Storage Card\\old.txt"), kInvalidFileAttributes);
    ASSERT_TRUE(FileSystem::CreateDirectory("\\Storage Card\\A long folder name"));
    ASSERT_TRUE(WriteDeviceFile("\\Storage Card\\A long folder name\\New file.txt", "fresh content"));
    const std::vector<uint8_t> params = volume.VolumeParameters();
    ASSERT_EQ(params.size(), kVolumeParametersSize);
    uint32_t words[4] = {};
    ASSERT_TRUE(volume.Control(kIoctlDiskGetFreeSpace, nullptr, 0, words, sizeof words));
    // The FAT type follows from the number of clusters alone. 64 MB in 32 KB clusters give at most
    // 2048, which is FAT12; in 2 KB clusters at most 32768, which is FAT16; and nearly 120000
    // clusters of 512 bytes are FAT32.
    const int fatBits = words[3] < 4085 ? 12 : words[3] < 65525 ? 16 : 32;
    EXPECT_EQ(fatBits, c.fatBits);
    if (c.clusterBytes) {
      EXPECT_EQ(words[0] * words[1], c.clusterBytes);
    }
    // Byte 18 of the reply is boot sector byte 16, the number of FATs, and the root entry count
    // follows at 19.
    EXPECT_EQ(params[18], c.numFats);
    if (c.rootEntries) {
      EXPECT_EQ(Get16(params.data() + 19), c.rootEntries);
    }
    if (c.request.dwFlags != ~0u && (c.request.dwFlags & kFormatVolumeSize)) {
      // 120000 sectors do not fit into the 16-bit size field of a boot sector, so the size is read
      // from the 32-bit one, at 32 in the boot sector and 34 here.
      EXPECT_EQ(Get32(params.data() + 34), c.request.dwVolumeSectors);
    }
    EXPECT_TRUE(HostDevice::Close());
    EXPECT_TRUE(FsckClean(image));
    // mtools reads the image by itself after the close, which shows that the long names and the
    // content follow the format and not just our own reading of it.
    const fatimage::CommandResult type =
        Shell("mtype -i " + MtoolsImage(image, 0) + " '::/A long folder name/New file.txt'");
    EXPECT_EQ(type.output, "fresh content");
    fs::remove(image);
    m_device.Open();
  }
}

TEST_F(DeviceIoTest, RefusedFormatsLeaveTheCardAsItWas) {
  const fs::path image = MakeImage("f.img", 32768, "-F 16");
  MakeImage("ro.img", 4096, "-F 12");
  CardDescription locked = Card("ro.img", "Locked", "DSK2:");
  locked.bReadOnly = true;
  Describe({Card("f.img", "Storage Card", "DSK1:"), locked});
  ASSERT_TRUE(WriteDeviceFile("\\Storage Card\\keep.txt", "keep me"));
  // A malformed request may be retried with fewer options; a layout the
  // card cannot hold must not be, or the card would get another one.
  struct Refused {
    FormatVolumeRequest request;
    uint32_t error;
  };
  // The first three are malformed: two FAT types at once, no type at all, and a cluster size that
  // is not a power of two. The other two are well formed but do not fit this card, which has 65536
  // sectors.
  const Refused refused[] = {
      {{kFormatFat16 | kFormatFat32, 0, 0, 0}, kErrorInvalidParameter},
      {{kFormatQuick, 0, 0, 0}, kErrorInvalidParameter},
      {{kFormatFat16 | kFormatClusterSize, 1000, 0, 0}, kErrorInvalidParameter},
      {{kFormatFat16 | kFormatVolumeSize, 0, 65537, 0}, kErrorNotSupported},  // more than the card
      {{kFormatFat12 | kFormatClusterSize, 512, 0, 0}, kErrorNotSupported},   // far too many clusters for FAT12
  };
  Device volume("\\Storage Card\\VOL:");
  for (const Refused& r : refused) {
    EXPECT_FALSE(volume.Format(r.request)) << std::hex << r.request.dwFlags;
    EXPECT_EQ(LastErrorCode(), r.error) << std::hex << r.request.dwFlags;
    // Read after each refusal, so a format that had begun to write before it failed would be tied
    // to the request that caused it.
    EXPECT_EQ(ReadDeviceFile("\\Storage Card\\keep.txt"), "keep me");
  }
  Device lockedVolume("\\Locked\\VOL:");
  // Sent without a request record, which asks for the driver's defaults, so the write protection
  // is the reason left for the refusal.
  EXPECT_FALSE(lockedVolume.Control(kIoctlDiskFormatVolume));
  EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
  EXPECT_TRUE(HostDevice::Close());
  EXPECT_TRUE(FsckClean(image));
}

TEST_F(DeviceIoTest, LowLevelFormatErasesTheCardUntilItIsFormatted) {
  // The older and the newer request code must do the same, so each gets a new image and the whole
  // sequence.
  for (const uint32_t code : {uint32_t{kDiskIoctlFormatMedia}, uint32_t{kIoctlDiskFormatMedia}}) {
    SCOPED_TRACE(code);
    const fs::path image = MakePartitionedImage("p.img");
    Describe({Card("p.img", "Storage Card", "DSK1:")});
    ASSERT_TRUE(WriteDeviceFile("\\Storage Card\\gone.txt", "gone"));
    Device raw("DSK1:");
    ASSERT_TRUE(raw.Control(code)) << ErrorCodeText(LastErrorCode());
    EXPECT_EQ(fs::file_size(image), 65536ull * kSector);
    // 64 KB are the first 128 sectors, which take in the partition table at 0 and the boot sector
    // of the volume at 63.
    EXPECT_EQ(ReadBytes(image, 0, 64 * 1024), std::string(64 * 1024, '\0'));
    EXPECT_EQ(ReadBytes(image, 63 * kSector, kSector), std::string(kSector, '\0'));
    EXPECT_EQ(FileSystem::GetAttributes("\\Storage Card\\gone.txt"), kInvalidFileAttributes);
    // Belongs to the attribute query just above, so no other call may come between them. The card
    // is still there but has no file system, which is reported as not ready and not as a missing
    // file.
    EXPECT_EQ(LastErrorCode(), kErrorNotReady);
    DiskInfo info{};
    ASSERT_TRUE(raw.Control(kDiskIoctlGetInfo, &info, sizeof info));
    EXPECT_EQ(info.dwFlags & kDiskInfoFlagMbr, 0u) << "the partition table went too";

    Device volume("\\Storage Card\\VOL:");
    ASSERT_TRUE(volume) << "the logical format that follows still reaches the volume";
    // An empty result means the request failed, and the last error below is still the one it left.
    EXPECT_TRUE(volume.VolumeParameters().empty());
    EXPECT_EQ(LastErrorCode(), kErrorNotReady);
    ASSERT_TRUE(volume.Control(kIoctlDiskFormatVolume));
    EXPECT_TRUE(WriteDeviceFile("\\Storage Card\\new.txt", "new"));
    EXPECT_TRUE(HostDevice::Close());
    // Checked without an offset, because with the partition table gone the volume now starts at
    // sector 0.
    EXPECT_TRUE(FsckClean(image)) << "formatted as a whole-device volume";
    fs::remove(image);
    m_device.Open();
  }
}

TEST_F(DeviceIoTest, CardBehindPartitionTableAtSector63) {
  const fs::path image = MakePartitionedImage("p.img");
  const uint64_t offset = uint64_t{kPartitionStart} * kSector;
  const fs::path text = m_device.Folder() / "hello.txt";
  std::ofstream(text) << "from mtools";
  // mtools writes the file before the card is described and attached, so the driver first sees the
  // image with the file already in it.
  ASSERT_EQ(
      Shell("mcopy -i " + MtoolsImage(image, offset) + " " + Quote(text) + " '::/Hello from mtools.txt'").exitCode, 0);
  Describe({Card("p.img", "Storage Card", "DSK1:")});

  EXPECT_EQ(ReadDeviceFile("\\Storage Card\\Hello from mtools.txt"), "from mtools");
  Device raw("DSK1:");
  DiskInfo info{};
  ASSERT_TRUE(raw.Control(kIoctlDiskGetInfo, &info, sizeof info));
  EXPECT_TRUE(info.dwFlags & kDiskInfoFlagMbr);
  EXPECT_EQ(info.dwTotalSectors, 65536u) << "the raw device is the whole card";
  Device volume("\\Storage Card\\VOL:");
  std::vector<uint8_t> params = volume.VolumeParameters();
  ASSERT_EQ(params.size(), kVolumeParametersSize);
  // Byte 30 of the reply is boot sector byte 28, the number of sectors in front of the volume. A
  // format has to write it again, or the boot sector would no longer agree with the partition
  // table.
  EXPECT_EQ(Get32(params.data() + 30), kPartitionStart) << "hidden sectors";

  ASSERT_TRUE(volume.Format({kFormatFat16 | kFormatClusterSize | kFormatQuick | kFormatBackupFat, 4096, 0, 0}));
  ASSERT_TRUE(WriteDeviceFile("\\Storage Card\\Written after format.txt", "ours"));
  params = volume.VolumeParameters();
  EXPECT_EQ(Get32(params.data() + 30), kPartitionStart);
  EXPECT_TRUE(HostDevice::Close());
  const std::string mbr = ReadBytes(image, 0, kSector);
  // The format must stay inside the partition: the type byte and the signature in sector 0 are
  // those MakePartitionedImage wrote.
  EXPECT_EQ(static_cast<uint8_t>(mbr[446 + 4]), 0x04) << "the partition table stays";
  EXPECT_EQ(static_cast<uint8_t>(mbr[510]), 0x55);
  EXPECT_TRUE(FsckClean(image, offset));
  EXPECT_EQ(Shell("mtype -i " + MtoolsImage(image, offset) + " '::/Written after format.txt'").output, "ours");
}

TEST_F(DeviceIoTest, DemoDeviceCardsAreListedAndPassFsck) {
  // The test's own device has to make way, since the calls below work on the one current device.
  EXPECT_TRUE(HostDevice::Close());
  const fs::path demo = m_device.Folder() / "demo";
  std::string error;
  ASSERT_TRUE(host::DeviceFactory::CreateDemo(demo.string(), KLEMMICK_SOURCE_DIR "/resources", &error)) << error;
  ASSERT_TRUE(HostDevice::Open(demo.string(), &error)) << error;
  EXPECT_TRUE(HostDevice::Current()->Cards().Warnings().empty());

  std::vector<std::string> mounts;
  FindFile find;
  FindData data;
  // The attributes are compared exactly, so ordinary folders in the root are passed over and only
  // mounted volumes are collected, in the order they are listed.
  for (bool more = find.First("\\*", &data); more; more = find.Next(&data))
    if (data.dwFileAttributes == (kAttrDirectory | kAttrTemporary)) mounts.push_back(data.strFileName);
  EXPECT_EQ(mounts, (std::vector<std::string>{"Storage Card", "Storage Card2", "Built-in Storage"}));
  EXPECT_EQ(FileSystem::GetAttributes("\\Storage Card2\\DCIM\\100KLMCK\\IMG_0005.JPG"), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(FileSystem::GetAttributes("\\Storage Card\\Archive\\desktop.ini"),
            kAttrHidden | kAttrSystem | kAttrArchive);

  struct Expect {
    const char* raw;
    const char* volume;
    bool mbr;
    int fatBits;
  };
  for (const Expect& e :
       {Expect{"DSK1:", "\\Storage Card\\VOL:", true, 16}, Expect{"DSK2:", "\\Storage Card2\\VOL:", false, 32}}) {
    Device raw(e.raw);
    DiskInfo info{};
    ASSERT_TRUE(raw.Control(kIoctlDiskGetInfo, &info, sizeof info)) << e.raw;
    EXPECT_EQ(static_cast<bool>(info.dwFlags & kDiskInfoFlagMbr), e.mbr) << e.raw;
    Device volume(e.volume);
    uint32_t words[4] = {};
    ASSERT_TRUE(volume.Control(kIoctlDiskGetFreeSpace, nullptr, 0, words, sizeof words)) << e.volume;
    // 65525 clusters are where FAT32 begins. FAT12 is not told apart here, as neither card is
    // expected to have it.
    EXPECT_EQ(words[3] < 65525 ? 16 : 32, e.fatBits) << e.volume;
  }
  // Closed first, so the tools below read images the device has finished writing.
  EXPECT_TRUE(HostDevice::Close());

  const fs::path card1 = demo / "cards" / "card1.img";
  const fs::path card2 = demo / "cards" / "card2.img";
  const uint64_t offset1 = uint64_t{kPartitionStart} * kSector;
  EXPECT_TRUE(FsckClean(card1, offset1));
  EXPECT_TRUE(FsckClean(card2));
  // mshowfat prints a chain as <first-last> runs: more than one run is a
  // fragment.
  const auto fragments = [](const fatimage::CommandResult& r) {
    // An output with "<2-5> <9-12>" has two runs and counts as 2, so a file in one piece gives 1.
    return std::count(r.output.begin(), r.output.end(), '<');
  };
  // The first card's volume lies behind its partition table and the second fills its image, so
  // each image goes with its own offset.
  for (const auto& [image, offset] : {std::pair{card1, offset1}, std::pair{card2, uint64_t{0}}}) {
    SCOPED_TRACE(image.filename().string());
    EXPECT_GT(fragments(Shell("mshowfat -i " + MtoolsImage(image, offset) + " '::/DCIM/100KLMCK/IMG_0001.JPG'")), 1);
    EXPECT_GT(fragments(Shell("mshowfat -i " + MtoolsImage(image, offset) + " '::/Mail/Inbox'")), 1);
    // In brief form mdir prints one full path per line, so the exact comparison also shows that
    // the deepest folder holds nothing else.
    EXPECT_EQ(Shell("mdir -b -i " + MtoolsImage(image, offset) +
                    " '::/Archive/2004/Projects/Handheld/Documents/Design/Notes'")
                  .output,
              "::/Archive/2004/Projects/Handheld/Documents/Design/Notes/Very deep note.txt\n");
  }
}

}  // namespace
}  // namespace platform
