/*
 * Reports databases, properties and records as events to one registered sink. The database and
 * property listings run on the caller's thread, the record walk on a worker. The walk's shared
 * state is its thread and two atomic flags: the controlling side sets the stop flag, the worker
 * sets the ended flag, and the thread is joined before another one starts.
 */
#include "tools/cedb/DBWalks.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "app/AppLog.h"
#include "app/IProgressSink.h"
#include "platform/Database.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "tools/cedb/CEDB.h"
#include "tools/cedb/CEDBRecord.h"

namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(1);

std::atomic<IProgressSink*> g_pSink{nullptr};

void Notify(const char* pszText, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent, uint32_t dwValue1,
            uint32_t dwValue2) {
  // The pointer is loaded once, so the test and the call use the same sink even if another thread
  // changes the registration in between.
  if (IProgressSink* pSink = g_pSink.load()) pSink->Notify(pszText, nullptr, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
}

// The running record walk: its thread, a stop request it looks at between
// records, and whether it has ended.
struct RecordWalk {
  std::thread thread;
  std::atomic<bool> bStop{false};
  // Starts as true so that a stop or a wait before the first walk returns at once.
  std::atomic<bool> bEnded{true};
};
RecordWalk g_walk;

// Walks to the last record, whatever the record count says: the count
// stops at 65535.
void WalkRecords(const std::string& name) {
  CEDB db;
  if (!db.OpenByName(name) || !db.HoldReads()) {
    // This early exit must set the flag as well, or WaitForEnd would loop forever.
    g_walk.bEnded = true;
    return;
  }
  const uint32_t dwCount = db.GetRecordCount();
  if (db.SeekToRecord(0) != 0) {
    // Only a failed SeekNext or a stop ends the loop. With 70000 records the events carry a total
    // of 65535 while r runs up to 69999. A record that cannot be read, or has no properties, sends
    // nothing but still takes its number.
    for (uint32_t r = 0; !g_walk.bStop; ++r) {
      CEDBRecord record;
      if (db.ReadRecord(&record)) {
        for (int p = 0; p < record.PropertyCount(); ++p)
          Notify(record.ValueText(p).c_str(), r, dwCount, kEventRecordValue, r, static_cast<uint32_t>(p));
        Notify(nullptr, 0, 0, kEventRecordEnd, 0, 0);
      }
      if (db.SeekNext() == 0) break;
    }
    if (!g_walk.bStop) Notify(nullptr, 0, 0, kEventRecordWalkEnd, 0, 0);
  }
  db.Close();
  // Set last, after the database is closed, so whoever sees the walk ended can count on its read
  // transaction being over.
  g_walk.bEnded = true;
}

void WaitForEnd(const DBWaitPump& pump) {
  // Joining straight away could deadlock: the worker may be inside an event that waits for this
  // thread, and only the pump lets that event finish. Once the flag is set, the join has little
  // left to wait for.
  while (!g_walk.bEnded) {
    if (pump) pump();
    std::this_thread::sleep_for(kWaitStep);
  }
  if (g_walk.thread.joinable()) g_walk.thread.join();
}

}  // namespace

void SetDBSink(IProgressSink* pSink) { g_pSink = pSink; }

bool EnumerateDBs() {
  LogInfo("EnumerateDBs()...");
  LogNotice("Starting DB enumeration...");
  platform::DatabaseFind find;
  platform::ObjectId oid = 0;
  bool bFound = find.First(0, &oid);
  for (; bFound; bFound = find.Next(&oid)) {
    CEDB db;
    if (!db.Open(oid)) {
      LogWarning("  DB 0x%x could not be opened, %s", oid, platform::ErrorCodeText(platform::LastErrorCode()));
      continue;
    }
    CEDBRecord first;
    // No seek comes first, so this reads the record at which a newly opened database stands.
    const bool bHasRecord = db.ReadRecord(&first);
    platform::DatabaseInfo info;
    if (!db.GetInfo(&info)) info = platform::DatabaseInfo();
    LogNotice("  DB '%s', records: %d, size: %d, properties per record: %d", info.strName, info.wNumRecords,
              info.dwSize, bHasRecord ? first.PropertyCount() : 0);
    Notify(info.strName.c_str(), info.dwType, 0, kEventDatabaseFound, info.wNumRecords, info.dwSize);
    if (!bHasRecord) continue;
    std::string properties;
    std::string type;
    uint32_t dwSize = 0;
    uint16_t wNumber = 0;
    for (int p = 0; first.GetTypeInfo(p, &type, &dwSize, &wNumber); ++p)
      properties += FormatText("[%s ID=%d]%s", type, wNumber, p + 1 < first.PropertyCount() ? ", " : "");
    LogNotice("  Properties: %s", properties);
  }
  // Read before the end event, because the sink's own work could change the last error. A database
  // that would not open was only skipped and does not make the listing fail.
  const bool bListed = platform::LastErrorCode() == platform::kErrorNoMoreItems;
  Notify(nullptr, 0, 0, kEventDatabasesEnd, 0, 0);
  LogInfo("EnumerateDBs()");
  return bListed;
}

bool EnumDBProps(const std::string& name, uint32_t nRecord) {
  LogInfo("EnumDBProps(strDBName = '%s')...", name);
  CEDB db;
  bool bFailed = false;
  const bool bFound = db.OpenByName(name, &bFailed);
  CEDBRecord record;
  if (bFound && db.SeekToRecord(nRecord) != 0 && db.ReadRecord(&record)) {
    std::string type;
    uint32_t dwSize = 0;
    uint16_t wNumber = 0;
    for (int p = 0; record.GetTypeInfo(p, &type, &dwSize, &wNumber); ++p)
      Notify(type.c_str(), record.PropertyType(p), static_cast<uint32_t>(p), kEventRecordProperty, dwSize, wNumber);
  }
  db.Close();
  LogInfo("EnumDBProps()");
  return bFound;
}

void EnumDBRecords(const std::string& name, const DBWaitPump& pump) {
  LogInfo("EnumDBRecords(strDBName = '%s')...", name);
  // The old thread has to be joined first, since assigning to a joinable std::thread terminates
  // the program. Stopping leaves bStop set, so it is cleared next, and bEnded is cleared before
  // the thread starts so that a quick worker's true is not overwritten.
  StopDBRecordWalk(pump);
  g_walk.bStop = false;
  g_walk.bEnded = false;
  g_walk.thread = std::thread(WalkRecords, name);
  LogInfo("EnumDBRecords()");
}

void StopDBRecordWalk(const DBWaitPump& pump) {
  g_walk.bStop = true;
  WaitForEnd(pump);
}

void WaitDBRecordWalk(const DBWaitPump& pump) { WaitForEnd(pump); }

bool IsDBRecordWalkRunning() { return !g_walk.bEnded; }
