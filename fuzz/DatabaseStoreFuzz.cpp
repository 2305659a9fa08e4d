// The object-store databases' store file, walked through the database
// service as the browser walks it: every database, its information, and
// every record of it.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzDevice.h"
#include "platform/Database.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace {

// The answers do not matter here: the input only has to end without a
// crash, a hang or a sanitizer report.
void WalkRecords(platform::ObjectId oid) {
  platform::Database db;
  if (!db.Open(oid)) return;
  platform::ObjectId record = 0;
  std::vector<platform::PropertyValue> properties;
  for (bool ok = db.Seek(platform::Database::kSeekBeginning, 0, &record); ok;
       ok = db.Seek(platform::Database::kSeekCurrent, 1, &record))
    (void)db.ReadRecord(&record, &properties);
  (void)db.Seek(platform::Database::kSeekCurrent, -1, &record);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzdevice::Open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzdevice::WriteStore(platform::host::HostDevice::Current()->Databases().Path(), data, size);
  platform::DatabaseFind find;
  platform::ObjectId oid = 0;
  for (bool ok = find.First(0, &oid); ok; ok = find.Next(&oid)) {
    platform::DatabaseInfo info;
    (void)platform::Database::GetInfo(oid, &info);
    WalkRecords(oid);
  }
  return 0;
}
