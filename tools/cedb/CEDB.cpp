/*
 * Keeps at most one object-store database open and answers questions about it and its records,
 * turning failed calls into false, 0 or an empty string. A caller opens by identifier or by name
 * first, then seeks and reads records. The stored identifier is nonzero only after a successful
 * open, and the information queries test it before they touch the database.
 */
#include "tools/cedb/CEDB.h"

#include "app/AppLog.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "tools/cedb/CEDBRecord.h"

CEDB::CEDB() {
  LogInfo("CEDB::CEDB()...");
  LogInfo("CEDB::CEDB()");
}

CEDB::~CEDB() {
  LogInfo("CEDB::~CEDB()...");
  Close();
  LogInfo("CEDB::~CEDB()");
}

bool CEDB::Open(platform::ObjectId oid) {
  Close();
  if (!m_db.Open(oid)) return false;
  m_oid = oid;
  return true;
}

void CEDB::Close() {
  m_db.Close();
  m_oid = 0;
}

bool CEDB::GetInfo(platform::DatabaseInfo* pInfo) { return m_oid != 0 && m_db.ReadInfo(pInfo, true); }

bool CEDB::GetBriefInfo(platform::DatabaseInfo* pInfo) { return m_oid != 0 && m_db.ReadInfo(pInfo, false); }

std::string CEDB::GetName() {
  platform::DatabaseInfo info;
  return GetBriefInfo(&info) ? info.strName : std::string();
}

uint32_t CEDB::GetRecordCount() {
  platform::DatabaseInfo info;
  return GetBriefInfo(&info) ? info.wNumRecords : 0;
}

uint32_t CEDB::GetSize() {
  platform::DatabaseInfo info;
  return GetInfo(&info) ? info.dwSize : 0;
}

bool CEDB::HoldReads() { return m_db.HoldReads(); }

platform::ObjectId CEDB::SeekToRecord(uint32_t nIndex) {
  platform::ObjectId record = 0;
  return m_db.Seek(platform::Database::kSeekBeginning, static_cast<int32_t>(nIndex), &record) ? record : 0;
}

platform::ObjectId CEDB::SeekNext() {
  platform::ObjectId record = 0;
  return m_db.Seek(platform::Database::kSeekCurrent, 1, &record) ? record : 0;
}

bool CEDB::ReadRecord(CEDBRecord* pRecord) {
  platform::ObjectId record = 0;
  std::vector<platform::PropertyValue> properties;
  // A failed read returns before Assign, so the caller's record keeps what it held before.
  if (!m_db.ReadRecord(&record, &properties) || record == 0 || properties.empty()) return false;
  pRecord->Assign(record, std::move(properties));
  return true;
}

bool CEDB::OpenByName(std::string_view name, bool* pbFailed) {
  if (pbFailed) *pbFailed = false;
  platform::DatabaseFind find;
  platform::ObjectId oid = 0;
  // A name is known only once its database is open, so each candidate is opened in turn, which
  // closes the one before. One that will not open is passed over, and a match stays open for the
  // caller.
  for (bool bFound = find.First(0, &oid); bFound; bFound = find.Next(&oid))
    if (Open(oid) && platform::EqualsNoCase(GetName(), name)) return true;
  Close();
  if (pbFailed) *pbFailed = platform::LastErrorCode() != platform::kErrorNoMoreItems;
  return false;
}
