// The object-store databases read through the platform layer, on a store
// written by the host's database store.

#include "platform/Database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/DatabaseStore.h"
#include "tests/FatImageTools.h"
#include "tests/TestDevice.h"
#include "tests/platform/host/stores/DamagedStore.h"

namespace platform {
namespace {

constexpr uint32_t kContactType = 0x40;

// Packs the property number and the text type into one propid. An unset optional means a property
// without a text, which the reads must keep apart from an empty text.
PropertyValue Text(uint16_t number, std::optional<std::string> text) {
  PropertyValue value;
  value.propid = MakePropertyId(number, kCevtLpwstr);
  value.lpwstr = std::move(text);
  return value;
}

PropertyValue Long(uint16_t number, int32_t n) {
  PropertyValue value;
  value.propid = MakePropertyId(number, kCevtI4);
  value.lVal = n;
  return value;
}

// One property of every type, an absent one and one of an unknown type.
std::vector<PropertyValue> EveryType() {
  // The property numbers run one ahead of the indexes: values[i] carries number i + 1.
  // SeeksAndReadsEveryPropertyType checks by index, so a new entry belongs at the end and raises
  // the count of 11.
  std::vector<PropertyValue> values(11);
  values[0].propid = MakePropertyId(1, kCevtI2);
  values[0].iVal = -2;
  values[1] = Long(2, 100000);
  values[2].propid = MakePropertyId(3, kCevtR8);
  values[2].dblVal = 2.5;
  // The boolean gets a type but no value, so that the read has to give back 0.
  values[3].propid = MakePropertyId(4, kCevtBool);
  values[4].propid = MakePropertyId(5, kCevtUi2);
  values[4].uiVal = 65535;
  values[5].propid = MakePropertyId(6, kCevtUi4);
  // Above the largest signed 32-bit number, 2147483647, so a detour through a signed value would
  // show.
  values[5].ulVal = 4000000000u;
  values[6] = Text(7, std::nullopt);
  values[7].propid = MakePropertyId(8, kCevtFiletime);
  values[7].filetime = 127000000000000000ull;
  values[8].propid = MakePropertyId(9, kCevtBlob);
  values[8].blob.assign(70, 0xAB);
  // The text is set on purpose although the flag says the property was not found: the read must
  // return the flag and no text.
  values[9] = Text(10, "absent");
  values[9].wFlags = kPropertyNotFound;
  // A type that the value members do not cover. What has to survive is the propid, both its number
  // 11 and its type 0x99.
  values[10].propid = MakePropertyId(11, 0x99);
  return values;
}

// Lists the databases through First and Next, where a type of 0 matches databases of any type.
// Both calls return false at the end as well as on a failure, so the last error must be
// kErrorNoMoreItems for the list to count as complete. An empty store ends the same way at First.
std::vector<ObjectId> AllDatabases() {
  std::vector<ObjectId> found;
  DatabaseFind find;
  ObjectId oid = 0;
  for (bool ok = find.First(0, &oid); ok; ok = find.Next(&oid)) found.push_back(oid);
  EXPECT_EQ(LastErrorCode(), kErrorNoMoreItems);
  return found;
}

// Walks a database the way the browser does: from record 0, one forward.
std::vector<std::string> WalkNames(ObjectId oid) {
  // The walk opens a Database of its own, so its position is not shared with another walk over the
  // same oid.
  Database db;
  std::vector<std::string> names;
  EXPECT_TRUE(db.Open(oid));
  ObjectId record = 0;
  std::vector<PropertyValue> properties;
  for (bool ok = db.Seek(Database::kSeekBeginning, 0, &record); ok; ok = db.Seek(Database::kSeekCurrent, 1, &record)) {
    EXPECT_TRUE(db.ReadRecord(&record, &properties));
    // Takes the first property as the name; at() throws for a record without properties, and "?"
    // stands for a text that is absent.
    names.push_back(properties.at(0).lpwstr.value_or("?"));
  }
  return names;
}

// GoogleTest builds a new fixture for each test, so m_device is constructed before a test body
// asks for the current device. FindsDatabasesAndTheirInfo counts on starting without a database.
class DatabaseTest : public ::testing::Test {
 protected:
  // Writes through the host's store, while the tests read back through the platform layer. A
  // failed add is recorded with its error text and the test runs on.
  ObjectId Add(const std::string& name, uint32_t type, const std::vector<std::vector<PropertyValue>>& records,
               std::vector<SortOrder> sortOrders = {}) {
    DatabaseInfo info;
    info.strName = name;
    info.dwType = type;
    info.dwFlags = 0x10;
    // A fixed time lets the tests compare what is read back exactly.
    info.ftLastModified = 126000000000000000ull;
    info.sortOrders = std::move(sortOrders);
    ObjectId oid = 0;
    EXPECT_TRUE(Store().Add(info, records, &oid)) << ErrorCodeText(LastErrorCode());
    return oid;
  }
  const host::DatabaseStore& Store() { return host::HostDevice::Current()->Databases(); }

  TestDevice m_device;
};

TEST_F(DatabaseTest, FindsDatabasesAndTheirInfo) {
  // Must come before the first Add: a device without databases gives an empty list and no error.
  EXPECT_TRUE(AllDatabases().empty());
  const ObjectId contacts = Add("Contacts Database", kContactType,
                                {{Text(1, "Ann"), Long(2, 1)}, {Text(1, "Bob"), Long(2, 2)}},
                                {{MakePropertyId(1, kCevtLpwstr), 0x2}});
  const ObjectId empty = Add("\\Empty", 7, {});
  EXPECT_EQ(AllDatabases(), (std::vector<ObjectId>{contacts, empty}));
  DatabaseFind find;
  ObjectId oid = 0;
  // Only the second database has type 7, so the search skips the contacts and then ends at Next.
  ASSERT_TRUE(find.First(7, &oid));
  EXPECT_EQ(oid, empty);
  EXPECT_FALSE(find.Next(&oid));

  DatabaseInfo info;
  ASSERT_TRUE(Database::GetInfo(contacts, &info));
  EXPECT_EQ(info.strName, "Contacts Database");
  EXPECT_EQ(info.dwType, kContactType);
  EXPECT_EQ(info.dwFlags, 0x10u);
  EXPECT_EQ(info.wNumRecords, 2);
  // Four properties of 16 bytes, two texts of 4 UTF-16 units with the NUL.
  EXPECT_EQ(info.dwSize, 4u * 16 + 2 * 8);
  EXPECT_EQ(info.ftLastModified, 126000000000000000ull);
  ASSERT_EQ(info.sortOrders.size(), 1u);
  EXPECT_EQ(info.sortOrders[0].propid, MakePropertyId(1, kCevtLpwstr));
  EXPECT_EQ(info.sortOrders[0].dwFlags, 0x2u);

  // An oid that no database has is refused as a bad parameter, not reported as the end of a list.
  EXPECT_FALSE(Database::GetInfo(contacts + 1000, &info));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidParameter);
}

// The record with all types lies between two short ones, so that it is reached by relative seeks
// and a read of the wrong record shows in its property count.
TEST_F(DatabaseTest, SeeksAndReadsEveryPropertyType) {
  const ObjectId oid = Add("All types", 1, {{Text(1, "first")}, EveryType(), {Text(1, "last")}});
  Database db;
  ASSERT_TRUE(db.Open(oid));
  ObjectId first = 0, record = 0;
  // Starts at a value that no seek here can return, so the 0 below proves that the seek wrote it.
  uint32_t index = 9;
  ASSERT_TRUE(db.Seek(Database::kSeekBeginning, 0, &first, &index));
  EXPECT_EQ(index, 0u);
  // Relative seeks count from the current record: 0 + 2 gives index 2, then 2 - 1 gives index 1.
  ASSERT_TRUE(db.Seek(Database::kSeekCurrent, 2, &record, &index));
  EXPECT_EQ(index, 2u);
  ASSERT_TRUE(db.Seek(Database::kSeekCurrent, -1, &record, &index));
  EXPECT_EQ(index, 1u);
  // 1 + 5 would be index 6, past the last index 2. The seek fails and the position stays at 1,
  // which the next read depends on.
  EXPECT_FALSE(db.Seek(Database::kSeekCurrent, 5, &record));
  EXPECT_EQ(LastErrorCode(), kErrorNoMoreItems);

  std::vector<PropertyValue> values;
  ObjectId read = 0;
  ASSERT_TRUE(db.ReadRecord(&read, &values)) << "the failed seek kept the current record";
  // ReadRecord reports which record it read; it has to be the one the last successful seek
  // returned.
  EXPECT_EQ(read, record);
  EXPECT_NE(read, first);
  ASSERT_EQ(values.size(), 11u);
  EXPECT_EQ(values[0].iVal, -2);
  EXPECT_EQ(values[1].lVal, 100000);
  EXPECT_EQ(values[2].dblVal, 2.5);
  EXPECT_EQ(values[3].boolVal, 0u);
  EXPECT_EQ(values[4].uiVal, 65535);
  EXPECT_EQ(values[5].ulVal, 4000000000u);
  EXPECT_EQ(values[6].lpwstr, std::nullopt);
  EXPECT_EQ(values[7].filetime, 127000000000000000ull);
  EXPECT_EQ(values[8].blob, std::vector<uint8_t>(70, 0xAB));
  EXPECT_EQ(values[9].wFlags, kPropertyNotFound);
  EXPECT_EQ(values[9].lpwstr, std::nullopt);
  EXPECT_EQ(PropertyNumber(values[10].propid), 11);
  EXPECT_EQ(PropertyTypeOf(values[10].propid), 0x99);

  Database empty;
  ASSERT_TRUE(empty.Open(Add("Empty", 1, {})));
  // With no record to stand on, both the seek and the read fail, and the read reports the end of
  // the items.
  EXPECT_FALSE(empty.Seek(Database::kSeekBeginning, 0, &record));
  EXPECT_FALSE(empty.ReadRecord(&record, &values));
  EXPECT_EQ(LastErrorCode(), kErrorNoMoreItems);
  // A Database that was not opened answers with an invalid handle, which tells it apart from an
  // empty one.
  EXPECT_FALSE(Database().ReadRecord(&record, &values));
  EXPECT_EQ(LastErrorCode(), kErrorInvalidHandle);
}

TEST_F(DatabaseTest, EachOpenDatabaseWalksOnItsOwnThread) {
  std::vector<std::vector<PropertyValue>> records;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    expected.push_back("record " + std::to_string(i));
    records.push_back({Text(1, expected.back()), Long(2, i)});
  }
  const ObjectId oid = Add("Messages", 2, records);
  std::vector<std::string> walked[2];
  // Both threads walk the same database at once, each with its own Database and its own element of
  // walked, so the vectors need no lock. They are compared after the join, when the worker has
  // finished writing.
  std::thread worker([&] { walked[0] = WalkNames(oid); });
  walked[1] = WalkNames(oid);
  worker.join();
  EXPECT_EQ(walked[0], expected);
  EXPECT_EQ(walked[1], expected);
}

TEST_F(DatabaseTest, DamagedStoresAreRefusedAndLeftAlone) {
  std::vector<std::vector<PropertyValue>> records(200, {Text(1, std::string(40, 'x')), Long(2, 7)});
  const ObjectId oid = Add("Tasks Database", 3, records);
  // The bytes of the store before any damage; the cases below start from them again, so one case
  // does not build on another.
  const std::string sound = fatimage::ReadHostFile(Store().Path());
  // A fixed seed gives the same noise on each run.
  std::mt19937 random(11);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());

  // The first two cases replace the bytes; the others run SQL on a sound copy. The view's
  // recursive query has no limit, so a reader that scanned it to the end would hang: the refusal
  // has to come from looking at the schema and not from counting rows.
  const DamagedStore cases[] = {
      {"random bytes", noise, nullptr},
      {"truncated", sound.substr(0, sound.size() / 2), nullptr},
      {"an index missing", "", "DROP INDEX record_by_database"},
      {"a view that never ends in place of a table", "",
       "DROP INDEX record_by_database; DROP TABLE record;"
       " CREATE VIEW record (oid, database) AS WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
       " SELECT i, (SELECT oid FROM database) FROM n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.Write(Store().Path(), sound);
    // Read after the damage is done, because the SQL cases change the file themselves. The
    // comparison at the end of the loop then shows that the refused calls wrote nothing.
    const std::string before = fatimage::ReadHostFile(Store().Path());
    DatabaseFind find;
    ObjectId found = 0;
    DatabaseInfo info;
    Database db;
    EXPECT_FALSE(find.First(0, &found));
    EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
    EXPECT_FALSE(Database::GetInfo(oid, &info));
    EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
    EXPECT_FALSE(db.Open(oid));
    EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
    EXPECT_EQ(fatimage::ReadHostFile(Store().Path()), before);
  }

  // A value that does not fit its type fails the read of its record only.
  fatimage::WriteHostFile(Store().Path(), sound);
  // The first statement puts 70000 into the second property of the first record. The second gives
  // that property the number 2 and a signed 16-bit type in all records. 70000 exceeds 32767 and
  // cannot be read, while the 7 in the other records still fits.
  DamagedStore::RunSql(Store().Path(),
         "UPDATE property SET value = 70000 WHERE position = 1 AND record IN (SELECT min(record) FROM property);"
         " UPDATE property SET propid = (2 << 16) | 2 WHERE position = 1");
  Database db;
  ASSERT_TRUE(db.Open(oid));
  ObjectId record = 0;
  std::vector<PropertyValue> values;
  ASSERT_TRUE(db.Seek(Database::kSeekBeginning, 0, &record));
  EXPECT_FALSE(db.ReadRecord(&record, &values));
  EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
  // The failed read leaves the walk usable: the position is still the first record, and one step
  // forward reaches a readable one.
  ASSERT_TRUE(db.Seek(Database::kSeekCurrent, 1, &record));
  EXPECT_TRUE(db.ReadRecord(&record, &values));
}

// A walk holds one read transaction, yet another program that writes
// meanwhile waits no longer than the hold lasts, and the walk reads on.
TEST_F(DatabaseTest, AHeldWalkLetsAnotherProgramWrite) {
  std::vector<std::vector<PropertyValue>> records;
  for (int i = 0; i < 300; ++i) records.push_back({Text(1, "record " + std::to_string(i))});
  const ObjectId oid = Add("Messages", 2, records);
  Database db;
  ASSERT_TRUE(db.Open(oid));
  ASSERT_TRUE(db.HoldReads());
  ObjectId record = 0;
  std::vector<PropertyValue> values;
  // The walk stands on a record and has read it before the writer starts, so the write meets a
  // hold already in use.
  ASSERT_TRUE(db.Seek(Database::kSeekBeginning, 0, &record));
  ASSERT_TRUE(db.ReadRecord(&record, &values));

  // Shared by both threads, hence atomic. It is set after the writer has closed its connection, so
  // true means that the update is over.
  std::atomic<bool> written = false;
  std::thread other([&] {
    sqlite3* writer = nullptr;
    // A failed ASSERT returns from this lambda only; written then stays false and the check after
    // the join fails the test.
    ASSERT_EQ(sqlite3_open(Store().Path().c_str(), &writer), SQLITE_OK);
    // Lets the writer wait up to ten seconds for the lock. Without a timeout SQLite would give up
    // with a busy error at once.
    sqlite3_busy_timeout(writer, 10000);
    EXPECT_EQ(sqlite3_exec(writer, "UPDATE database SET name = 'Renamed'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    written = true;
  });
  // Goes on reading while the writer waits, with at least a millisecond between reads. The bound
  // of 5000 steps ends the loop after five seconds or more if the write does not get through.
  for (int step = 0; step < 5000 && !written; ++step) {
    ASSERT_TRUE(db.ReadRecord(&record, &values)) << ErrorCodeText(LastErrorCode());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  other.join();
  EXPECT_TRUE(written);
  // The walk was on record 0 throughout, so one step forward must give "record 1" in spite of the
  // write in between.
  ASSERT_TRUE(db.Seek(Database::kSeekCurrent, 1, &record));
  ASSERT_TRUE(db.ReadRecord(&record, &values));
  EXPECT_EQ(values.at(0).lpwstr, "record 1");
  DatabaseInfo info;
  // The held walk must see the new name instead of the state from before the write. With false as
  // the second argument the size is left at 0.
  ASSERT_TRUE(db.ReadInfo(&info, false));
  EXPECT_EQ(info.strName, "Renamed");
  EXPECT_EQ(info.dwSize, 0u);
}

// A store whose index answers a step forward with the record it stepped
// from (found by fuzzing): the walk stops on the damage instead of going
// round in a circle. The index lacks a record; the table holds 23 to 34.
TEST_F(DatabaseTest, AWalkOverAnIndexOutOfOrderStops) {
  fatimage::WriteHostFile(Store().Path(), fatimage::ReadHostFile(std::string(KLEMMICK_SOURCE_DIR) +
                                                                 "/fuzz/corpus/databasestore/index-out-of-order"));
  constexpr ObjectId kDamaged = 22;
  // A bound above the twelve records: a walk that goes in a circle leaves the loop with ok still
  // true and fails the check below instead of running forever.
  constexpr size_t kMoreThanItHolds = 100;
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "reads held" : "reads one by one");
    Database db;
    ASSERT_TRUE(db.Open(kDamaged));
    if (held) {
      ASSERT_TRUE(db.HoldReads());
    }
    ObjectId record = 0;
    std::vector<ObjectId> walked;
    bool ok = db.Seek(Database::kSeekBeginning, 0, &record);
    // The record is stored before the next seek, so walked also holds the one from which the
    // failing step was made.
    for (; ok && walked.size() < kMoreThanItHolds; ok = db.Seek(Database::kSeekCurrent, 1, &record))
      walked.push_back(record);
    // False means that a seek ended the walk, not the bound on its length.
    EXPECT_FALSE(ok);
    if (held) {
      // Stepping along the index instead of searching it meets no record
      // twice: the walk reads all twelve and ends.
      EXPECT_EQ(LastErrorCode(), kErrorNoMoreItems);
      EXPECT_EQ(walked, (std::vector<ObjectId>{23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}));
    } else {
      // Without the hold, the step from 29 is the one that fails, after seven records. It must
      // report damage, since an ordinary end here would hide the five records that follow.
      EXPECT_EQ(LastErrorCode(), kErrorFileCorrupt);
      EXPECT_EQ(walked, (std::vector<ObjectId>{23, 24, 25, 26, 27, 28, 29}));
    }
  }
}

}  // namespace
}  // namespace platform
