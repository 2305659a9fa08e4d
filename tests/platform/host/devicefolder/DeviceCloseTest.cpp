/*
 * Checks that HostDevice::Close reports a change it could not write, and closes the device
 * nevertheless. Each case opens a new test device, makes writes fail through a test hook, and
 * leaves a registry or attribute change pending. The hook has to be set before the change, or the
 * change could reach the disk early.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/TestHooks.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/objectstore/AttributeTable.h"
#include "platform/host/objectstore/MountTable.h"
#include "platform/host/objectstore/ObjectStoreDriver.h"
#include "tests/TestDevice.h"

namespace platform::host {
namespace {

// What the device still has to write when it closes, made while the
// writes fail.
struct PendingCase {
  const char* pszWhat;
  std::function<void()> leavePending;
  const char* pszMessage;  // what the close says
};

void ChangeTheRegistry() {
  RegKey key = kRegKeyNone;
  ASSERT_EQ(Registry::CreateKey(kHKeyLocalMachine, "Software\\Pending", &key), kErrorSuccess);
  const uint32_t value = 7;
  ASSERT_EQ(Registry::SetValue(key, "Value", kRegDword, &value, sizeof value), kErrorSuccess);
  ASSERT_EQ(Registry::CloseKey(key), kErrorSuccess);
}

void ChangeTheAttributes() {
  File file;
  ASSERT_TRUE(file.Open("\\pending.txt", File::kWrite, File::kCreateAlways));
  ASSERT_TRUE(file.Close());
  // The batch holds the attribute write back until Finish, so SetAttributes succeeds and the
  // failure shows up in Finish.
  AttributeTable::Batch batch(HostDevice::Current()->Mounts().ObjectStore().Attributes());
  ASSERT_TRUE(FileSystem::SetAttributes("\\pending.txt", kAttrHidden));
  EXPECT_FALSE(batch.Finish());  // the first of the failing writes
}

TEST(DeviceCloseTest, AChangeThatCannotBeWrittenAtCloseIsTold) {
  const PendingCase cases[] = {
      {"registry", ChangeTheRegistry, "the registry could not be written"},
      {"attributes", ChangeTheAttributes, "the object store's attributes could not be written"},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    TestDevice device;
    // Two writes have to fail for the attributes case: Finish uses up the first failure, and the
    // close must meet the second.
    TestHooks::FailRequest("AtomicFile::Write", kErrorWriteFault, 2);
    c.leavePending();
    std::string error;
    EXPECT_FALSE(HostDevice::Close(&error));
    EXPECT_NE(error.find(c.pszMessage), std::string::npos) << error;
    EXPECT_EQ(HostDevice::Current(), nullptr);  // closed all the same
    // The close left no current device, so the test device is opened again before it goes out of
    // scope at the end of the round.
    device.Open();
  }
}

}  // namespace
}  // namespace platform::host
