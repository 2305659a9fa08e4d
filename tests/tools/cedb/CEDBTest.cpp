/*
 * Runs the database browser against a device whose database store the test fills, and checks the
 * texts and events a page would receive. Add puts records straight into the host device's store;
 * the code under test reads them back through CEDB and CEDBRecord, or through the walk functions,
 * which report to the sink set with SetDBSink. Walk ties these together: sink on, start, wait for
 * the end, sink off, then the events sorted by record and property. A running walk needs its sink,
 * so it is waited for or stopped before the sink is cleared or the fixture goes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/IProgressSink.h"
#include "platform/Database.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/DatabaseStore.h"
#include "tests/TestDevice.h"
#include "tools/cedb/CEDB.h"
#include "tools/cedb/CEDBRecord.h"
#include "tools/cedb/DBWalks.h"

namespace {

using platform::PropertyValue;
using Records = std::vector<std::vector<PropertyValue>>;

// The property id carries both the number and the type, so a value made here already has its type;
// the callers fill in only the matching data member. A value left unfilled keeps its defaults,
// which EveryType uses for the FALSE of property 4.
PropertyValue Value(uint16_t number, uint16_t type) {
  PropertyValue value;
  value.propid = platform::MakePropertyId(number, type);
  return value;
}

// Passing std::nullopt gives a text property without any string, which is not the same input as an
// empty string.
PropertyValue Text(uint16_t number, std::optional<std::string> text) {
  PropertyValue value = Value(number, platform::kCevtLpwstr);
  value.lpwstr = std::move(text);
  return value;
}

PropertyValue Long(uint16_t number, int32_t n) {
  PropertyValue value = Value(number, platform::kCevtI4);
  value.lVal = n;
  return value;
}

// The bytes wrap at 256, so they vary without being random: index 6 gives 233, index 7 gives 270 -
// 256 = 14. The same count gives the same bytes, which lets a test build its expectation with a
// second call.
std::vector<uint8_t> Bytes(size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
  return bytes;
}

// One property of every type, as the browser shows it.
Records EveryType() {
  PropertyValue i2 = Value(1, platform::kCevtI2);
  i2.iVal = -1234;
  PropertyValue r8 = Value(3, platform::kCevtR8);
  r8.dblVal = 3.14159;
  PropertyValue no = Value(4, platform::kCevtBool);
  PropertyValue ui2 = Value(5, platform::kCevtUi2);
  ui2.uiVal = 65535;
  PropertyValue ui4 = Value(6, platform::kCevtUi4);
  ui4.ulVal = 4000000000u;
  PropertyValue time = Value(8, platform::kCevtFiletime);
  // File times count steps of 100 ns: 36000000000 of them make an hour and 600000000 a minute,
  // added to midnight of the day.
  time.filetime = 127305216000000000 + 10 * 36000000000ull + 30 * 600000000ull;  // 2004-06-01 10:30 UTC
  PropertyValue blob = Value(9, platform::kCevtBlob);
  blob.blob = Bytes(70);
  PropertyValue absent = Long(11, 7);
  // The value 7 stays in the property beside the not-found flag, so the test can tell that the
  // flag wins: the text must be empty, not "7".
  absent.wFlags = platform::kPropertyNotFound;
  PropertyValue yes = Value(13, platform::kCevtBool);
  yes.boolVal = 1;
  return {{i2, Long(2, 1234567), r8, no, ui2, ui4, Text(7, "Text value"), time, blob, Text(10, std::nullopt), absent,
           Value(12, 0x99), yes}};
}

// Records every event from any thread, as the page's lists would.
class Recorder : public IProgressSink {
 public:
  // The walk may call this from its own thread while the test reads, hence the lock. The text is
  // copied because the pointer need not stay valid after the call, and a null text becomes an
  // empty string.
  void Notify(const char* pszText1, const char*, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override {
    std::lock_guard lock(m_mutex);
    events.push_back({pszText1 ? pszText1 : "", dwPosition, dwTotal, dwEvent, dwValue1, dwValue2});
  }
  struct Event {
    std::string text;
    uint32_t dwPosition, dwTotal, dwEvent, dwValue1, dwValue2;
  };
  // Returns copies made under the lock, so the caller can go through them while further events
  // arrive.
  std::vector<Event> Of(uint32_t dwEvent) {
    std::lock_guard lock(m_mutex);
    std::vector<Event> found;
    for (const Event& event : events)
      if (event.dwEvent == dwEvent) found.push_back(event);
    return found;
  }
  // Open to the tests without the lock, so it is touched directly only when no walk is running.
  std::vector<Event> events;

 private:
  std::mutex m_mutex;
};

class CEDBTest : public ::testing::Test {
 protected:
  // The description is written before Open so that the device starts with a fixed locale; the
  // expected "2004-06-01 10:30" depends on these formats and not on the host's settings.
  void SetUp() override {
    std::ofstream(m_device.Folder() / platform::host::DeviceFolder::kDescriptionFile)
        << "[locale]\nshort_date = \"yyyy'-'MM'-'dd\"\ntime = \"HH:mm:ss\"\n";
    m_device.Open();
  }
  void TearDown() override {
    // The walk has to stop first: a test that returned early may have left one running, and it
    // would report to m_recorder, which is destroyed with the fixture.
    StopDBRecordWalk();
    SetDBSink(nullptr);
  }

  // Returns the new database's id, or 0 if the store refused it, since oid is then left at its
  // initial value in the usual case of a failed add.
  platform::ObjectId Add(const std::string& name, const Records& records) {
    platform::DatabaseInfo info;
    info.strName = name;
    info.dwType = 0x10;
    platform::ObjectId oid = 0;
    EXPECT_TRUE(platform::host::HostDevice::Current()->Databases().Add(info, records, &oid));
    return oid;
  }

  // The values of a record walk, by record and property.
  std::map<uint32_t, std::map<uint32_t, std::string>> Walk(const std::string& name) {
    SetDBSink(&m_recorder);
    EnumDBRecords(name);
    WaitDBRecordWalk();
    SetDBSink(nullptr);
    std::map<uint32_t, std::map<uint32_t, std::string>> values;
    // The recorder keeps the events of earlier walks, so a test that walks twice must clear it in
    // between or both results end up in one map.
    for (const Recorder::Event& event : m_recorder.Of(kEventRecordValue)) values[event.dwValue1][event.dwValue2] = event.text;
    return values;
  }

  std::filesystem::path StoreFile() const { return m_device.Folder() / platform::host::DeviceFolder::kDatabaseFile; }

  TestDevice m_device;
  Recorder m_recorder;
};

// Property p of the record carries the number p + 1, so the loop checks the order and the numbers
// together with type, size and text.
TEST_F(CEDBTest, EveryPropertyTypeAsText) {
  Add("\\Property Types", EveryType());
  CEDB db;
  // The name was added in mixed case; opening it in capitals shows that names are matched without
  // regard to case.
  ASSERT_TRUE(db.OpenByName("\\PROPERTY TYPES"));
  ASSERT_NE(db.SeekToRecord(0), 0u);
  CEDBRecord record;
  ASSERT_TRUE(db.ReadRecord(&record));
  struct Expected {
    const char* pchType;
    uint32_t dwSize;
    const char* pchValue;
  };
  // The expected blob text comes from BlobText itself, so this test only shows that ValueText uses
  // it; its exact form is checked in the next test.
  const std::string blob = CEDBRecord::BlobText(Bytes(70));
  const Expected expected[] = {
      {"INT", 2, "-1234"},        {"LONG", 4, "1234567"},      {"FLOAT", 8, "3.14159"}, {"BOOL", 1, "FALSE"},
      {"UINT", 2, "65535"},       {"ULONG", 4, "4000000000"},  {"TEXT", 10, "Text value"},
      {"TIME", 8, "2004-06-01 10:30"}, {"BLOB", 70, blob.c_str()}, {"TEXT", 0, ""}, {"LONG", 4, ""},
      {"??? (0x99)", 0, ""},       {"BOOL", 1, "TRUE"},
  };
  ASSERT_EQ(record.PropertyCount(), std::size(expected));
  for (int p = 0; p < record.PropertyCount(); ++p) {
    std::string type;
    uint32_t dwSize = 0;
    uint16_t wNumber = 0;
    ASSERT_TRUE(record.GetTypeInfo(p, &type, &dwSize, &wNumber));
    EXPECT_EQ(type, expected[p].pchType) << p;
    EXPECT_EQ(dwSize, expected[p].dwSize) << p;
    EXPECT_EQ(wNumber, p + 1) << p;
    EXPECT_EQ(record.ValueText(p), expected[p].pchValue) << p;
  }
  // An index just outside either end gives an empty text instead of reading past the properties.
  EXPECT_EQ(record.ValueText(-1), "");
  EXPECT_EQ(record.ValueText(record.PropertyCount()), "");
  EXPECT_EQ(CEDBRecord::Heading("TEXT", 10, 7), "TEXT:10, ID:7");
}

// Of 70 bytes the first 64 are written as "5a " and the 65th as "5a...", which makes 64 * 3 + 5 =
// 197 characters, within the bound of 71 * 3 = 213.
TEST(CEDBRecordTest, BlobTextStopsAfterTheSixtyFifthByte) {
  EXPECT_EQ(CEDBRecord::BlobText({0x00, 0xab, 0xff}), "00 ab ff ");
  const std::string text = CEDBRecord::BlobText(std::vector<uint8_t>(70, 0x5a));
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "5a ";
  EXPECT_EQ(text, expected + "5a...");
  EXPECT_LE(text.size(), (70u + 1) * 3);
  EXPECT_EQ(CEDBRecord::BlobText({}), "");
}

TEST(CEDBRecordTest, TimeBeyondYear9999IsEmpty) {
  TestDevice device;
  // Half of the 64-bit range is about 29,000 years after 1601, far beyond a four-digit year.
  EXPECT_EQ(CEDBRecord::TimeText(UINT64_MAX / 2), "");
}

// Each record's values, the first included, under the column of their
// place; an empty database sends nothing.
TEST_F(CEDBTest, RecordWalkReportsEveryRecord) {
  Add("Three", {{Text(1, "a"), Long(2, 1)}, {Text(1, "b"), Long(2, 2)}, {Text(1, "c"), Long(2, 70000)}});
  Add("Empty", {});
  const auto values = Walk("three");
  ASSERT_EQ(values.size(), 3u);
  // Both keys count from 0 and give places, not property numbers: Long(2, 1) stands in column 1.
  EXPECT_EQ(values.at(0), (std::map<uint32_t, std::string>{{0, "a"}, {1, "1"}}));
  EXPECT_EQ(values.at(2), (std::map<uint32_t, std::string>{{0, "c"}, {1, "70000"}}));
  EXPECT_EQ(m_recorder.Of(kEventRecordEnd).size(), 3u);
  EXPECT_EQ(m_recorder.Of(kEventRecordWalkEnd).size(), 1u);
  EXPECT_EQ(m_recorder.Of(kEventRecordValue)[0].dwTotal, 3u);

  // The first walk has ended and the sink is off, so clearing without the lock is fine. Otherwise
  // its events would hide that the empty database sends none, not even a walk end.
  m_recorder.events.clear();
  EXPECT_TRUE(Walk("Empty").empty());
  EXPECT_TRUE(m_recorder.events.empty());
}

// The record count stops at 65535; the walk goes on to the last record.
TEST_F(CEDBTest, DatabasesOverTheRecordCountAreWalkedToTheirEnd) {
  // 65600 records are 65 more than a 16-bit count can hold. A count that wrapped would show 64,
  // and a walk that trusted the capped count would miss the last 65 records.
  Records records;
  for (int32_t i = 0; i < 65600; ++i) records.push_back({Long(1, i)});
  const platform::ObjectId oid = Add("Big", records);
  const auto values = Walk("Big");
  ASSERT_EQ(values.size(), 65600u);
  EXPECT_EQ(values.rbegin()->second.at(0), "65599");
  EXPECT_EQ(m_recorder.Of(kEventRecordValue).back().dwTotal, 65535u);
  // The walk counts with a query of its own: the figure of the database's
  // information.
  platform::DatabaseInfo info;
  ASSERT_TRUE(platform::Database::GetInfo(oid, &info));
  EXPECT_EQ(info.wNumRecords, 65535u);
}

TEST_F(CEDBTest, DatabaseListAndProperties) {
  Add("Contacts", {{Text(0x4001, "Avery"), Long(0x4002, 3)}, {Text(0x4001, "Becker")}});
  Add("Empty", {});
  SetDBSink(&m_recorder);
  EXPECT_TRUE(EnumerateDBs());
  // Record 1 is the second one, with a single property. Record 0 would send two events, so the
  // later check for exactly one also shows that the index counts from 0.
  EXPECT_TRUE(EnumDBProps("contacts", 1));
  EXPECT_FALSE(EnumDBProps("nothing", 0));
  SetDBSink(nullptr);
  const auto found = m_recorder.Of(kEventDatabaseFound);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].text, "Contacts");
  EXPECT_EQ(found[0].dwValue1, 2u);
  EXPECT_EQ(found[1].text, "Empty");
  EXPECT_EQ(found[1].dwValue1, 0u);
  // The listing reads each database's information once, on the database it
  // opened: the figures of the service's own answer.
  platform::DatabaseFind find;
  platform::ObjectId oid = 0;
  size_t n = 0;
  // Goes through the databases in the service's own order and compares entry n with event n, so
  // the listing must keep that order too.
  for (bool ok = find.First(0, &oid); ok; ok = find.Next(&oid), ++n) {
    platform::DatabaseInfo info;
    ASSERT_TRUE(platform::Database::GetInfo(oid, &info));
    ASSERT_LT(n, found.size());
    EXPECT_EQ(found[n].text, info.strName);
    EXPECT_EQ(found[n].dwPosition, info.dwType);
    EXPECT_EQ(found[n].dwValue1, info.wNumRecords);
    EXPECT_EQ(found[n].dwValue2, info.dwSize);
  }
  // Guards the size comparison above against passing with zero on both sides.
  EXPECT_GT(found[0].dwValue2, 0u);
  EXPECT_EQ(m_recorder.Of(kEventDatabasesEnd).size(), 1u);
  const auto properties = m_recorder.Of(kEventRecordProperty);
  ASSERT_EQ(properties.size(), 1u);
  EXPECT_EQ(properties[0].text, "TEXT");
  EXPECT_EQ(properties[0].dwPosition, platform::kCevtLpwstr);
  EXPECT_EQ(properties[0].dwTotal, 0u);
  // For a property event the fields mean: position the type, total the place in the record, first
  // value the size, second value the number. "Becker" has 6 characters.
  EXPECT_EQ(properties[0].dwValue1, 6u);
  EXPECT_EQ(properties[0].dwValue2, 0x4001u);
}

// A stopped walk sends nothing more once the stop returned.
TEST_F(CEDBTest, StoppedWalkEndsAndSendsNoMore) {
  // Large enough for the stop to come while the walk is still under way; the check against 50000
  // fails if the walk got to the end first.
  Records records;
  for (int32_t i = 0; i < 50000; ++i) records.push_back({Long(1, i)});
  Add("Big", records);
  SetDBSink(&m_recorder);
  EnumDBRecords("Big");
  StopDBRecordWalk();
  EXPECT_FALSE(IsDBRecordWalkRunning());
  const size_t nAfterStop = m_recorder.Of(kEventRecordValue).size();
  EXPECT_LT(nAfterStop, 50000u);
  // A stopped walk does not announce an end, so a page cannot rely on that event to learn that the
  // walk is over.
  EXPECT_TRUE(m_recorder.Of(kEventRecordWalkEnd).empty());
  // The sink is still set here, so an event sent late would be recorded and change the count.
  EXPECT_EQ(m_recorder.Of(kEventRecordValue).size(), nAfterStop);
}

// Reads in binary mode so that the comparison covers the bytes as they are on disk. A file that
// cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The browser only reads: a damaged store fails and stays as it is.
TEST_F(CEDBTest, DamagedStoreFailsAndStaysUnchanged) {
  Add("Contacts", {{Text(1, "Avery")}});
  const std::string good = FileBytes(StoreFile());
  std::string random(8192, '\0');
  // A fixed pattern in place of a random generator, so a failure can be repeated with the same
  // bytes.
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 11);
  // Two kinds of damage: content that was never a store, and a real store cut off after its first
  // third.
  for (const std::string& damaged : {random, good.substr(0, good.size() / 3)}) {
    // The temporary stream closes at the end of this statement, so the damaged bytes are in the
    // file before the next read.
    std::ofstream(StoreFile(), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(EnumerateDBs());
    CEDB db;
    bool bFailed = false;
    EXPECT_FALSE(db.OpenByName("Contacts", &bFailed));
    // The return value alone does not tell why the open failed, so the flag is checked as well.
    EXPECT_TRUE(bFailed);
    EXPECT_EQ(FileBytes(StoreFile()), damaged);
  }
}

}  // namespace
