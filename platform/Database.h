#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

// The object-store databases: named lists of records, each record a list
// of typed properties (an address book, a calendar, the mail store...).
// This layer only reads them. Databases and records are named by object
// identifiers, never 0 and never shared by two objects.
//
// Operations return false on failure and set the last error:
// kErrorNoMoreItems at the end of a walk or a seek past the last record,
// kErrorInvalidParameter for an identifier that names no database,
// kErrorInvalidHandle for a database that is not open, kErrorFileCorrupt
// when the store is damaged (it is then left exactly as it is).
namespace platform {

using ObjectId = uint32_t;

// Property types; the numbers are the device's.
enum PropertyType : uint16_t {
  kCevtI2 = 2,         // 16-bit signed integer
  kCevtI4 = 3,         // 32-bit signed integer
  kCevtR8 = 5,         // double
  kCevtBool = 11,      // nonzero is true
  kCevtUi2 = 18,       // 16-bit unsigned integer
  kCevtUi4 = 19,       // 32-bit unsigned integer
  kCevtLpwstr = 31,    // text
  kCevtFiletime = 64,  // file time
  kCevtBlob = 65,      // bytes
};

// A property identifier holds the property's number in its high 16 bits
// and its type in the low 16 bits.
constexpr uint32_t MakePropertyId(uint16_t number, uint16_t type) { return uint32_t{number} << 16 | type; }
constexpr uint16_t PropertyNumber(uint32_t propid) { return static_cast<uint16_t>(propid >> 16); }
constexpr uint16_t PropertyTypeOf(uint32_t propid) { return static_cast<uint16_t>(propid & 0xFFFF); }

// wFlags of a property value: the record does not hold the property.
constexpr uint16_t kPropertyNotFound = 0x100;

// One property of a record. The member of the property's type holds the
// value; the others stay 0 or empty, and all do for an absent property or
// a type this layer does not know.
struct PropertyValue {
  uint32_t propid = 0;
  uint16_t wFlags = 0;
  int16_t iVal = 0;
  int32_t lVal = 0;
  double dblVal = 0;
  uint32_t boolVal = 0;
  uint16_t uiVal = 0;
  uint32_t ulVal = 0;
  std::optional<std::string> lpwstr;  // std::nullopt: the device's null text
  FileTime filetime = 0;
  std::vector<uint8_t> blob;
};

// A sort order kept for a database: the property and how it sorts.
struct SortOrder {
  uint32_t propid = 0;
  uint32_t dwFlags = 0;
};

constexpr size_t kMaxSortOrders = 4;

struct DatabaseInfo {
  uint32_t dwFlags = 0;
  std::string strName;
  uint32_t dwType = 0;
  uint16_t wNumRecords = 0;  // 65535 for more
  uint32_t dwSize = 0;       // bytes the records take; all bits set for more
  FileTime ftLastModified = 0;
  std::vector<SortOrder> sortOrders;  // at most kMaxSortOrders
};

// Walks the databases, in the order they were created, as they stood when
// First ran.
class DatabaseFind {
 public:
  DatabaseFind();
  ~DatabaseFind();
  DatabaseFind(const DatabaseFind&) = delete;
  DatabaseFind& operator=(const DatabaseFind&) = delete;

  // The first database of a type (0: of every type).
  [[nodiscard]] bool First(uint32_t type, ObjectId* database);
  [[nodiscard]] bool Next(ObjectId* database);

 private:
  std::vector<ObjectId> m_databases;
  size_t m_next = 0;
};

// One database opened for reading, with a connection of its own: each
// open database may be used on its own thread. Records come in the order
// they were added; a current record moves with Seek.
class Database {
 public:
  enum SeekType {
    kSeekBeginning,  // to the record `offset` places from the first (0: the first)
    kSeekCurrent,    // `offset` records on from the current one (back when negative)
  };

  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  [[nodiscard]] static bool GetInfo(ObjectId database, DatabaseInfo* info);

  // Closes what was open; the first record becomes the current one.
  [[nodiscard]] bool Open(ObjectId database);
  bool IsOpen() const;
  void Close();

  // Makes another record the current one; on failure the current record
  // stays. index receives its place from the first.
  [[nodiscard]] bool Seek(SeekType how, int32_t offset, ObjectId* record, uint32_t* index = nullptr);
  // Every property of the current record, in its order.
  [[nodiscard]] bool ReadRecord(ObjectId* record, std::vector<PropertyValue>* properties);
  // GetInfo of the open database. The size costs a read of every property
  // of the database: it is counted only withSize (else dwSize is 0).
  [[nodiscard]] bool ReadInfo(DatabaseInfo* info, bool withSize);

  // For a walk: the calls that follow, until the database is closed, read
  // under one read transaction instead of one each. No other program can
  // write the store while it is held, so it is let go and taken again
  // every 250 ms; a store changed meanwhile is proved sound again first.
  [[nodiscard]] bool HoldReads();

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
