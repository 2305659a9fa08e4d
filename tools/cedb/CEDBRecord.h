#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Database.h"

// The properties of one record of an object-store database, and their
// types and values as the browser shows them. Properties are addressed by
// their place in the record.
class CEDBRecord {
 public:
  // Replaces what the record held.
  void Assign(platform::ObjectId oid, std::vector<platform::PropertyValue> properties);

  uint16_t PropertyCount() const { return static_cast<uint16_t>(m_properties.size()); }
  platform::ObjectId Oid() const { return m_oid; }

  // The type's name ("INT", "TEXT", "??? (0x99)"), the value's size as the
  // type counts it, and the property's number. False for an index outside
  // the record.
  [[nodiscard]] bool GetTypeInfo(int nIndex, std::string* pName, uint32_t* pdwSize, uint16_t* pwNumber) const;
  // The type code (platform::PropertyType), 0 outside the record.
  uint16_t PropertyType(int nIndex) const;
  // The value as text; empty for an absent property or an index outside
  // the record.
  std::string ValueText(int nIndex) const;

  static std::string TypeName(uint16_t wType);
  // The browser's column heading of a property: "TEXT:12, ID:16391".
  static std::string Heading(const std::string& typeName, uint32_t dwSize, uint32_t dwNumber);
  // Two lowercase hex digits and a space per byte; the 65th byte ends the
  // text with "..." in place of its space.
  static std::string BlobText(const std::vector<uint8_t>& bytes);
  // The short date, a space and the time without seconds, in the device's
  // local time; empty when the time cannot be shown.
  static std::string TimeText(platform::FileTime time);

 private:
  platform::ObjectId m_oid = 0;
  std::vector<platform::PropertyValue> m_properties;
};
