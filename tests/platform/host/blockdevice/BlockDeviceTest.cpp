// Host sector access while the medium is set writing in the background:
// what was written reads back, and a device goes away cleanly whether a
// writeback start is under way or the device came from a parent process.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/blockdevice/BlockDevice.h"
#include "tests/FatImageTools.h"

namespace platform::host {
namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kSectorsPerWrite = 2048;  // 1 MB a write
constexpr uint32_t kWrites = 4 * (WritebackStarter::kStartBytes / (kSectorsPerWrite * kSectorSize)) + 1;
constexpr uint64_t kImageSectors = uint64_t{kWrites} * kSectorsPerWrite;

// Bytes that differ from write to write and within each, so a misplaced or
// lost transfer shows.
std::vector<char> Pattern(uint32_t write) {
  std::vector<char> bytes(size_t{kSectorsPerWrite} * kSectorSize);
  uint32_t seed = write + 1;
  for (char& b : bytes) {
    seed = seed * 1103515245 + 12345;
    b = static_cast<char>(seed >> 16);
  }
  return bytes;
}

class BlockDeviceWritebackTest : public ::testing::Test {
 protected:
  void SetUp() override { FreshImage(); }

  // An image of zeros, as big as every transfer together.
  void FreshImage() {
    std::FILE* file = std::fopen(m_image.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fclose(file);
    std::filesystem::resize_file(m_image, kImageSectors * kSectorSize);
  }

  std::unique_ptr<BlockDevice> Open(bool readOnly) {
    std::string error;
    auto device = BlockDevice::Open(m_image, kSectorSize, 0, 0, readOnly, &error);
    EXPECT_TRUE(device) << error;
    return device;
  }

  // Writes every transfer, each in its own place, enough for several
  // writeback starts.
  void WriteAll(BlockDevice& device) {
    for (uint32_t w = 0; w < kWrites; ++w) {
      ASSERT_TRUE(device.Write(uint64_t{w} * kSectorsPerWrite, kSectorsPerWrite, Pattern(w).data())) << w;
    }
  }

  void ExpectWritten() {
    auto device = Open(true);
    ASSERT_TRUE(device);
    std::vector<char> read(size_t{kSectorsPerWrite} * kSectorSize);
    for (uint32_t w = 0; w < kWrites; ++w) {
      ASSERT_TRUE(device->Read(uint64_t{w} * kSectorsPerWrite, kSectorsPerWrite, read.data())) << w;
      EXPECT_EQ(read, Pattern(w)) << "write " << w;
    }
  }

  fatimage::TempFolder m_folder;
  std::string m_image = m_folder.File("card.img");
};

TEST_F(BlockDeviceWritebackTest, WritesReadBackAfterFlushAndAfterClosingAtOnce) {
  {
    auto device = Open(false);
    ASSERT_TRUE(device);
    WriteAll(*device);
    ASSERT_TRUE(device->Flush());
  }
  ExpectWritten();

  FreshImage();
  {
    auto device = Open(false);
    ASSERT_TRUE(device);
    WriteAll(*device);
  }  // closed while the last start may still be under way
  ExpectWritten();
}

TEST_F(BlockDeviceWritebackTest, AForkedChildClosesADeviceItInheritedWithoutWaiting) {
  auto device = Open(false);
  ASSERT_TRUE(device);
  WriteAll(*device);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);  // a close that waited for the parent's thread would hang here
    device.reset();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ASSERT_TRUE(device->Flush());
  device.reset();
  ExpectWritten();
}

}  // namespace
}  // namespace platform::host
