// What the demo device holds for the modules, read through the platform
// layer: something of every kind for each module to find and to keep.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/Database.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Notifications.h"
#include "platform/Text.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads with a single call into a buffer of 1 MiB, so a longer file would come back cut. A file
// that cannot be opened fails the test with its path and gives an empty string, and the test goes
// on.
std::string ReadDeviceFile(const std::string& path) {
  File file;
  std::string content(1 << 20, '\0');
  size_t done = 0;
  EXPECT_TRUE(file.Open(path, File::kRead, File::kOpenExisting) && file.Read(content.data(), content.size(), &done))
      << path;
  content.resize(done);
  return content;
}

// The demo device is built once for the whole suite, because its content is the same for each
// test, and is opened and closed around every single test. A test that changed it would pass the
// change on to the tests after it.
class DemoDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "klemmick-demo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    s_root = pattern;
    std::string error;
    ASSERT_TRUE(host::DeviceFactory::CreateDemo((s_root / "demo").string(), KLEMMICK_SOURCE_DIR "/resources", &error))
        << error;
  }
  static void TearDownTestSuite() { fs::remove_all(s_root); }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host::HostDevice::Open((s_root / "demo").string(), &error)) << error;
  }
  void TearDown() override { EXPECT_TRUE(host::HostDevice::Close()); }

  static fs::path s_root;
};

fs::path DemoDeviceTest::s_root;

TEST_F(DemoDeviceTest, NotificationsOfEveryTriggerTypeWithDuplicates) {
  uint32_t count = 0;
  // The first call has no buffer and only asks for the count, and the second fills a buffer of
  // exactly that size.
  ASSERT_TRUE(Notifications::GetHandles(nullptr, 0, &count));
  std::vector<uint32_t> handles(count);
  ASSERT_TRUE(Notifications::GetHandles(handles.data(), count, &count));
  std::set<uint32_t> types;
  std::map<std::string, int> sameRows;
  int withoutTrigger = 0;
  for (uint32_t handle : handles) {
    NotificationInfo info;
    ASSERT_TRUE(Notifications::Get(handle, &info));
    // A notification without a trigger has no type to collect, so it is counted by itself and left
    // out of the duplicate search.
    if (!info.trigger) {
      ++withoutTrigger;
      continue;
    }
    types.insert(info.trigger->dwType);
    // Rows are the same when application and arguments match regardless of case and type and event
    // are equal. The slash keeps the numbers apart: type 1 with event 12 gives "1/12" and type 11
    // with event 2 gives "11/2".
    ++sameRows[FoldCase(info.trigger->strApplication.value_or("") + info.trigger->strArguments.value_or("")) +
               std::to_string(info.trigger->dwType) + "/" + std::to_string(info.trigger->dwEvent)];
  }
  EXPECT_EQ(types, (std::set<uint32_t>{kCntEvent, kCntTime, kCntPeriod, kCntClassicTime, 5}));
  EXPECT_EQ(withoutTrigger, 1);
  // This counts groups and not rows, so three equal rows would still add one.
  EXPECT_EQ(std::count_if(sameRows.begin(), sameRows.end(), [](const auto& row) { return row.second > 1; }), 2);
}

TEST_F(DemoDeviceTest, DatabasesOfEveryKind) {
  std::vector<std::string> names;
  std::vector<int> records;
  DatabaseFind find;
  ObjectId oid = 0;
  ObjectId everyType = 0;
  // Names and record counts are collected in step, so entry n of both lists belongs to the same
  // database, and the order of the walk is part of what is checked.
  for (bool ok = find.First(0, &oid); ok; ok = find.Next(&oid)) {
    DatabaseInfo info;
    ASSERT_TRUE(Database::GetInfo(oid, &info));
    names.push_back(info.strName);
    records.push_back(info.wNumRecords);
    if (info.strName == "\\Property Types") everyType = oid;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Contacts Database", "Appointments Database", "Tasks Database",
                                             "pmailMsgs", "\\Property Types", "\\Empty Database"}));
  EXPECT_EQ(records, (std::vector<int>{7, 6, 5, 12, 2, 0}));

  Database db;
  ASSERT_TRUE(db.Open(everyType));
  ObjectId record = 0;
  std::vector<PropertyValue> values;
  ASSERT_TRUE(db.ReadRecord(&record, &values));
  std::set<uint16_t> types;
  bool absent = false;
  for (const PropertyValue& value : values) {
    types.insert(PropertyTypeOf(value.propid));
    // One property flagged as not found is enough. Its type still goes into the set above.
    absent = absent || (value.wFlags & kPropertyNotFound);
  }
  EXPECT_EQ(types, (std::set<uint16_t>{kCevtI2, kCevtI4, kCevtR8, kCevtBool, kCevtUi2, kCevtUi4, kCevtLpwstr,
                                       kCevtFiletime, kCevtBlob, 0x99}));
  EXPECT_TRUE(absent);
}

TEST_F(DemoDeviceTest, FilesForTheFindersAndTheCleanup) {
  EXPECT_EQ(ReadDeviceFile("\\My Documents\\Pictures\\beach.jpg"),
            ReadDeviceFile("\\My Documents\\Pictures\\beach (2).jpg"));
  const std::string receipt = ReadDeviceFile("\\My Documents\\Pictures\\Scans\\receipt.jpg");
  const std::string other = ReadDeviceFile("\\My Documents\\Pictures\\Scans\\receipt (2).jpg");
  // The sizes agree but the bytes do not, so a comparison by size alone would wrongly take these
  // two for duplicates.
  EXPECT_EQ(receipt.size(), other.size());
  EXPECT_NE(receipt, other);

  // A shortcut that names its target unquoted, cut at the first space.
  EXPECT_EQ(ReadDeviceFile("\\Windows\\Start Menu\\Programs\\Notes (old).lnk"),
            "30#\\Program Files\\Notes\\Notes.exe");
  // The target is 30 characters long, 14 for the first folder, 6 for the second and 10 for the
  // file, which is the number before the #. Cut at its first space it becomes \Program, which must
  // not exist, while the full path must.
  EXPECT_EQ(FileSystem::GetAttributes("\\Program"), kInvalidFileAttributes);
  EXPECT_NE(FileSystem::GetAttributes("\\Program Files\\Notes\\Notes.exe"), kInvalidFileAttributes);

  for (const char* candidate : {"\\Temp\\~wrd0001.tmp", "\\Windows\\Cookies\\pat@contoso[1].txt",
                                "\\Windows\\AppMgr\\Northwind Tool Pro.dat", "\\Temp\\Empty"})
    EXPECT_NE(FileSystem::GetAttributes(candidate), kInvalidFileAttributes) << candidate;
}

}  // namespace
}  // namespace platform
