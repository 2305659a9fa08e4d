// A database of N records of five properties (two texts, a number, a time
// and a 16-byte blob): shown whole against a dump of the store by the
// sqlite3 shell, listed against the shell doing the same work (the check
// of the whole file, the counts and the sizes), and counted as the record
// walk counts it, within this process on a database already open. The
// store is made by the program's own store with one record, the rest added
// by the sqlite3 shell.

#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bench/StoreRows.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/stores/DatabaseStore.h"
#include "tools/cedb/CEDB.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::ObjectId kDatabase = 1;  // the first identifier of a new store
constexpr const char* kName = "Bench Database";

platform::PropertyValue Property(uint16_t number, uint16_t type) {
  platform::PropertyValue value;
  value.propid = platform::MakePropertyId(number, type);
  return value;
}

// Records 3 to N + 1 (1 is the database, 2 its first record), their
// properties in the order of the first record's.
constexpr const char* kFillSql =
    "BEGIN;"
    " WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < {0})"
    " INSERT INTO record (oid, database) SELECT i, 1 FROM n;"
    " INSERT INTO property (record, position, propid, flags, value)"
    "  SELECT oid, 0, {1}, 0, 'Surname' || oid || ', Given' FROM record WHERE oid >= 3;"
    " INSERT INTO property (record, position, propid, flags, value)"
    "  SELECT oid, 1, {2}, 0, 'person' || oid || '@example.com' FROM record WHERE oid >= 3;"
    " INSERT INTO property (record, position, propid, flags, value)"
    "  SELECT oid, 2, {3}, 0, oid * 7 FROM record WHERE oid >= 3;"
    " INSERT INTO property (record, position, propid, flags, value)"
    "  SELECT oid, 3, {4}, 0, 127000000000000000 + oid * 600000000 FROM record WHERE oid >= 3;"
    " INSERT INTO property (record, position, propid, flags, value)"
    "  SELECT oid, 4, {5}, 0, CAST(printf('%016d', oid) AS BLOB) FROM record WHERE oid >= 3;"
    "COMMIT;";

// What db list reads, as the shell would read it.
constexpr const char* kListSql =
    "PRAGMA quick_check;"
    " SELECT name, type, (SELECT count(*) FROM record WHERE database = d.oid),"
    "  (SELECT sum(16 + CASE typeof(value) WHEN 'text' THEN 2 * (length(value) + 1)"
    "   WHEN 'blob' THEN length(value) ELSE 0 END)"
    "   FROM property JOIN record ON property.record = record.oid WHERE record.database = d.oid)"
    " FROM database d";

bool MakeDatabase(const std::string& path, size_t items) {
  std::vector<platform::PropertyValue> first = {
      Property(1, platform::kCevtLpwstr), Property(2, platform::kCevtLpwstr), Property(3, platform::kCevtI4),
      Property(4, platform::kCevtFiletime), Property(5, platform::kCevtBlob)};
  first[0].lpwstr = "Surname2, Given";
  first[1].lpwstr = "person2@example.com";
  first[2].lVal = 14;
  first[3].filetime = 127000000000000000ull;
  first[4].blob.assign(16, '0');
  platform::DatabaseInfo info;
  info.strName = kName;
  info.dwType = 0x4001;
  platform::ObjectId oid = 0;
  const std::string fill = fmt::format(kFillSql, items + 1, first[0].propid, first[1].propid, first[2].propid,
                                       first[3].propid, first[4].propid);
  if (!platform::host::DatabaseStore(path).Add(info, {first}, &oid) || oid != kDatabase ||
      !RunQuietly({"sqlite3", path, fill})) {
    std::cerr << "store-bench: cannot make the database store " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

BenchRow DatabaseRow() {
  return {"object-store database (N records)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const std::string store = (device / platform::host::DeviceFolder::kDatabaseFile).string();
            std::string error;
            if (!MakeBenchDevice(device) || !MakeDatabase(store, items)) return false;
            if (!platform::host::HostDevice::Open(device.string(), &error)) {
              std::cerr << "store-bench: " << error << "\n";
              return false;
            }
            auto open = std::make_shared<CEDB>();
            if (!open->Open(kDatabase) || open->GetRecordCount() != std::min<size_t>(items, 65535)) {
              std::cerr << "store-bench: the database does not count its " << items << " records\n";
              return false;
            }
            *cases = {
                {"db show", Cli(device, {"db", "show", kName}), {}, "sqlite3 .dump", {"sqlite3", store, ".dump"}, {}},
                {"db list", Cli(device, {"db", "list"}), {}, "sqlite3, the same reads", {"sqlite3", store, kListSql},
                 {}},
                {"record count (in process)", {}, [open] { return open->GetRecordCount() != 0; }, "", {}, {}},
            };
            return true;
          }};
}
