#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Database.h"

class CEDBRecord;

// One object-store database, opened by its object identifier for reading.
// The database is closed with the object.
class CEDB {
 public:
  CEDB();
  ~CEDB();
  CEDB(const CEDB&) = delete;
  CEDB& operator=(const CEDB&) = delete;

  // Closes what was open; true when the database could be opened.
  bool Open(platform::ObjectId oid);
  void Close();
  bool IsOpen() const { return m_db.IsOpen(); }
  platform::ObjectId Oid() const { return m_oid; }

  // From the database's information: empty or 0 when it cannot be read.
  // The record count is 65535 for that many or more.
  std::string GetName() const;
  uint32_t GetRecordCount() const;
  uint32_t GetSize() const;

  // The record's object identifier, or 0 when there is none.
  platform::ObjectId SeekToRecord(uint32_t nIndex);
  platform::ObjectId SeekNext();
  // The current record with all its properties; false unless it has at
  // least one.
  bool ReadRecord(CEDBRecord* pRecord);

  // Opens the first database whose name equals name, without regard to
  // case. False when there is none; *pbFailed tells whether the databases
  // could not even be listed (the last error says why).
  bool OpenByName(std::string_view name, bool* pbFailed = nullptr);

 private:
  bool GetInfo(platform::DatabaseInfo* pInfo) const;

  platform::Database m_db;
  platform::ObjectId m_oid = 0;
};
