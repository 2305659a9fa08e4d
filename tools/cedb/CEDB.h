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
  [[nodiscard]] bool Open(platform::ObjectId oid);
  void Close();
  bool IsOpen() const { return m_db.IsOpen(); }
  platform::ObjectId Oid() const { return m_oid; }

  // From the database's information: empty or 0 when it cannot be read.
  // The record count is 65535 for that many or more. The size costs a read
  // of every property of the database, the others a query each.
  std::string GetName();
  uint32_t GetRecordCount();
  uint32_t GetSize();
  // All of the database's information at once; false when it cannot be
  // read.
  [[nodiscard]] bool GetInfo(platform::DatabaseInfo* pInfo);

  // For a walk over the records: they are read under one read transaction
  // until the database is closed (let go now and then for other writers).
  // False when the store cannot be read.
  [[nodiscard]] bool HoldReads();

  // The record's object identifier, or 0 when there is none.
  platform::ObjectId SeekToRecord(uint32_t nIndex);
  platform::ObjectId SeekNext();
  // The current record with all its properties; false unless it has at
  // least one.
  [[nodiscard]] bool ReadRecord(CEDBRecord* pRecord);

  // Opens the first database whose name equals name, without regard to
  // case. False when there is none; *pbFailed tells whether the databases
  // could not even be listed (the last error says why).
  [[nodiscard]] bool OpenByName(std::string_view name, bool* pbFailed = nullptr);

 private:
  // The information without the size (dwSize 0), as the cheap figures need.
  [[nodiscard]] bool GetBriefInfo(platform::DatabaseInfo* pInfo);

  platform::Database m_db;
  platform::ObjectId m_oid = 0;
};
