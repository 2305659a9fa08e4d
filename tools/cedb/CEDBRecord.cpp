/*
 * Holds the properties of one record and turns their types, sizes and values into display text.
 * Assign replaces the whole content; the other calls address a property by its index, and an index
 * outside the record yields false, 0 or an empty string. Type names and fixed sizes come from one
 * table, while text and blobs are measured by their value. Times are written with the locale's own
 * date and time pictures.
 */
#include "tools/cedb/CEDBRecord.h"

#include "app/FormatText.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

using platform::PropertyValue;

namespace {

struct TypeLook {
  uint16_t wType;
  const char* pchName;
  uint32_t dwSize;  // 0 where the value decides
};
// A type added here gets its name and size, but its value stays empty until ValueText has a case
// for it too.
constexpr TypeLook kTypes[] = {
    {platform::kCevtI2, "INT", 2},    {platform::kCevtI4, "LONG", 4},        {platform::kCevtR8, "FLOAT", 8},
    {platform::kCevtBool, "BOOL", 1}, {platform::kCevtUi2, "UINT", 2},       {platform::kCevtUi4, "ULONG", 4},
    {platform::kCevtLpwstr, "TEXT", 0}, {platform::kCevtFiletime, "TIME", 8}, {platform::kCevtBlob, "BLOB", 0},
};
constexpr const char* kUnknownType = "??? (0x%x)";
constexpr size_t kBlobBytesShown = 65;
constexpr const char* kBlobEnd = "...";
constexpr uint16_t kLastYear = 9999;
constexpr char kSecondsLetter = 's';

const TypeLook* FindType(uint16_t wType) {
  for (const TypeLook& type : kTypes)
    if (type.wType == wType) return &type;
  return nullptr;
}

// Text counts in UTF-16 length, not in the bytes of the stored string, and a missing string counts
// 0. The not-found flag is not looked at, so an absent LONG still reports 4.
uint32_t SizeOf(const PropertyValue& value) {
  switch (platform::PropertyTypeOf(value.propid)) {
    case platform::kCevtLpwstr: return value.lpwstr ? static_cast<uint32_t>(platform::Utf16Length(*value.lpwstr)) : 0;
    case platform::kCevtBlob: return static_cast<uint32_t>(value.blob.size());
    default: {
      const TypeLook* type = FindType(platform::PropertyTypeOf(value.propid));
      return type ? type->dwSize : 0;
    }
  }
}

// The time picture without its seconds and the separator before them.
std::string WithoutSeconds(const std::string& picture) {
  const size_t first = picture.find(kSecondsLetter);
  if (first == std::string::npos) return picture;
  size_t last = first;
  while (last < picture.size() && picture[last] == kSecondsLetter) ++last;
  // Steps back over the one character before the seconds. With "h:mm:ss tt", first is 5, last is 7
  // and from is 4, which leaves "h:mm" and " tt", so "h:mm tt". A picture that starts with its
  // seconds has nothing before them to drop.
  const size_t from = first > 0 ? first - 1 : first;
  return picture.substr(0, from) + picture.substr(last);
}

}  // namespace

void CEDBRecord::Assign(platform::ObjectId oid, std::vector<PropertyValue> properties) {
  m_oid = oid;
  m_properties = std::move(properties);
}

std::string CEDBRecord::TypeName(uint16_t wType) {
  const TypeLook* type = FindType(wType);
  return type ? type->pchName : FormatText(kUnknownType, wType);
}

std::string CEDBRecord::Heading(const std::string& typeName, uint32_t dwSize, uint32_t dwNumber) {
  return FormatText(LoadStringText(kStrPropertyHeading), typeName, dwSize, dwNumber);
}

// The outputs are written only when the index is valid. Callers can therefore count up from 0 and
// take the first false as the end of the record.
bool CEDBRecord::GetTypeInfo(int nIndex, std::string* pName, uint32_t* pdwSize, uint16_t* pwNumber) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_properties.size())) return false;
  const PropertyValue& value = m_properties[nIndex];
  *pName = TypeName(platform::PropertyTypeOf(value.propid));
  *pdwSize = SizeOf(value);
  *pwNumber = platform::PropertyNumber(value.propid);
  return true;
}

uint16_t CEDBRecord::PropertyType(int nIndex) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_properties.size())) return 0;
  return platform::PropertyTypeOf(m_properties[nIndex].propid);
}

std::string CEDBRecord::ValueText(int nIndex) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_properties.size())) return "";
  const PropertyValue& v = m_properties[nIndex];
  // An absent property still has a type in its identifier, so without this test the switch would
  // print whatever its value field holds, such as a 0 that looks real.
  if (v.wFlags & platform::kPropertyNotFound) return "";
  switch (platform::PropertyTypeOf(v.propid)) {
    // Whole numbers as "%d" (and "%u") print them.
    case platform::kCevtI2: return std::to_string(v.iVal);
    case platform::kCevtI4: return std::to_string(v.lVal);
    case platform::kCevtR8: return FormatText("%g", v.dblVal);
    case platform::kCevtBool: return BoolText(v.boolVal != 0);
    case platform::kCevtUi2: return std::to_string(v.uiVal);
    case platform::kCevtUi4: return std::to_string(v.ulVal);
    case platform::kCevtLpwstr: return v.lpwstr.value_or("");
    case platform::kCevtFiletime: return TimeText(v.filetime);
    case platform::kCevtBlob: return BlobText(v.blob);
    default: return "";
  }
}

std::string CEDBRecord::BlobText(const std::vector<uint8_t>& bytes) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0xF];
    // At i = 64 the 65th byte has just been written, so the text ends here however long the blob
    // is. A shorter blob runs through the loop and keeps the space after its last byte.
    if (i + 1 == kBlobBytesShown) return text + kBlobEnd;
    text += ' ';
  }
  return text;
}

std::string CEDBRecord::TimeText(platform::FileTime time) {
  platform::SystemTime local;
  // The time is moved to local time before it is split into fields, so the date can differ from
  // the stored one near midnight. A file time can reach years of five digits, which are refused
  // here.
  if (!platform::Clock::FileTimeToSystemTime(platform::Clock::FileTimeToLocal(time), &local) ||
      local.wYear > kLastYear)
    return "";
  const std::string picture = platform::Locale::GetInfo(platform::kLocaleShortDate) + " " +
                              WithoutSeconds(platform::Locale::GetInfo(platform::kLocaleTimeFormat));
  return CSystem::ExpandDatePicture(picture, local);
}
