#include "platform/DevicePath.h"

#include <array>

#include "platform/ErrorCodes.h"
#include "platform/Text.h"

namespace platform {

namespace {

constexpr const char* kInvalidFileNameChars = "\\/:*?<>|";
constexpr std::string_view kSeparators = "\\/";
constexpr std::string_view kCurrentFolder = ".";
constexpr std::string_view kParentFolder = "..";

// One UTF-16 unit as case-insensitive comparisons see it; the halves of a
// surrogate pair stay as they are.
char32_t FoldUnit(char16_t c) { return c >= 0xD800 && c <= 0xDFFF ? c : platform::FoldCodePoint(c); }

[[nodiscard]] bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// WildMatch on a name and a mask as strings of units, which fold compares
// without regard to case: UTF-16 units, or the bytes of ASCII text, which
// are its characters too.
template <typename Units, typename Fold>
bool MatchUnits(const Units& name, const Units& mask, Fold fold) {
  size_t n = 0;
  size_t m = 0;
  // Where the last '*' stands in the mask and where its match ends in the
  // name: on a mismatch that '*' takes one character more and the rest of
  // the mask is tried again from there ("a.b.tmp" against "*.tmp").
  size_t star = Units::npos;
  size_t starEnd = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      starEnd = n;
    } else if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
      ++m;
      ++n;
    } else if (star != Units::npos) {
      m = star + 1;
      n = ++starEnd;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

constexpr size_t kMaxNameUnits = 255;

// What each byte is to a device name.
enum class NameByte : uint8_t { kPlain, kRefused, kWildcard, kDot };

constexpr std::array<NameByte, 256> kNameBytes = [] {
  std::array<NameByte, 256> bytes{};
  for (size_t c = 0; c < 0x20; ++c) bytes[c] = NameByte::kRefused;
  for (const char c : std::string_view("<>:\"|\\/")) bytes[static_cast<unsigned char>(c)] = NameByte::kRefused;
  bytes['*'] = bytes['?'] = NameByte::kWildcard;
  bytes['.'] = NameByte::kDot;
  return bytes;
}();

// Whether a name other than "", "." and ".." is one name the device
// allows; *wildcard tells whether it holds * or ?.
bool IsAllowedName(std::string_view name, bool* wildcard) {
  *wildcard = false;
  bool onlyDots = true;
  for (const char c : name) {
    switch (kNameBytes[static_cast<unsigned char>(c)]) {
      case NameByte::kRefused: return false;
      case NameByte::kWildcard: *wildcard = true; [[fallthrough]];
      case NameByte::kPlain: onlyDots = false; break;
      case NameByte::kDot: break;
    }
  }
  // A name has at least as many bytes as UTF-16 units.
  return !onlyDots && (name.size() <= kMaxNameUnits || platform::Utf16Length(name) <= kMaxNameUnits);
}

}  // namespace

bool DevicePath::IsRelative(std::string_view path) {
  return path.empty() || kSeparators.find(path.front()) == std::string_view::npos;
}

bool DevicePath::IsCanonical(std::string_view path) {
  if (path == "\\") return true;
  if (path.empty() || path.front() != '\\' || path.back() == '\\') return false;
  size_t start = 1;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\') {
      if (path[i] == '/') return false;
      continue;
    }
    const std::string_view name = path.substr(start, i - start);
    if (name.empty() || name == kCurrentFolder || name == kParentFolder) return false;
    start = i + 1;
  }
  return true;
}

bool DevicePath::MakeCanonical(std::string_view path, Relative relative, std::string* canonical) {
  if (IsCanonical(path)) {
    *canonical = path;
    return true;
  }
  if (path.empty() || (relative == Relative::kRefused && IsRelative(path))) return false;
  std::string result;
  result.reserve(path.size() + 1);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == kCurrentFolder) continue;
    if (name == kParentFolder) {
      if (result.empty()) return false;
      result.erase(result.rfind('\\'));
      continue;
    }
    result += '\\';
    result += name;
  }
  *canonical = result.empty() ? "\\" : std::move(result);
  return true;
}

std::string DevicePath::CanonicalOrEmpty(std::string_view path, Relative relative) {
  std::string canonical;
  return MakeCanonical(path, relative, &canonical) ? canonical : std::string();
}

bool DevicePath::PathMatch(std::string_view path, std::string_view base, bool bWithSubfolders) {
  if (!bWithSubfolders) return platform::EqualsNoCase(path, base);
  if (base == "\\") return true;
  if (!StartsWithNoCase(path, base)) return false;
  return path.size() == base.size() || path[base.size()] == '\\';
}

bool DevicePath::WildMatch(std::string_view name, std::string_view mask) {
  // The mask of every walk, matched without converting the name.
  if (mask == "*") return true;
  // '?' stands for one character, so both are compared as UTF-16 units;
  // ASCII text, the usual, without converting it.
  if (IsAscii(name) && IsAscii(mask)) return MatchUnits(name, mask, platform::FoldAscii);
  return MatchUnits(platform::Utf8ToUtf16(name), platform::Utf8ToUtf16(mask), FoldUnit);
}

bool DevicePath::FindPatternMatch(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  // "name.*" also finds "name" without any extension.
  constexpr std::string_view kAnyExtension = ".*";
  if (pattern.ends_with(kAnyExtension) && name.find('.') == std::string_view::npos &&
      WildMatch(name, pattern.substr(0, pattern.size() - kAnyExtension.size())))
    return true;
  return WildMatch(name, pattern);
}

bool DevicePath::IsDeviceName(std::string_view name) {
  bool wildcard = false;
  return !name.empty() && name != kCurrentFolder && name != kParentFolder && IsAllowedName(name, &wildcard) &&
         !wildcard;
}

uint32_t DevicePath::SplitNames(std::string_view path, std::vector<std::string>* names, bool allowWildcards) {
  constexpr size_t kUsualDepth = 8;
  names->clear();
  names->reserve(kUsualDepth);
  bool wildcardBeforeLast = false;
  bool lastHasWildcard = false;
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find_first_of(kSeparators, i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(i, end - i);
    i = end + 1;
    if (name.empty() || name == kCurrentFolder) continue;
    if (name == kParentFolder) return kErrorBadPathname;
    bool wildcard = false;
    if (!IsAllowedName(name, &wildcard)) return kErrorInvalidName;
    wildcardBeforeLast = wildcardBeforeLast || lastHasWildcard;
    lastHasWildcard = wildcard;
    names->emplace_back(name);
  }
  if (wildcardBeforeLast || (lastHasWildcard && !allowWildcards)) {
    names->clear();
    return kErrorInvalidName;
  }
  return kErrorSuccess;
}

std::string DevicePath::JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  JoinPath(folder, name, &path);
  return path;
}

void DevicePath::JoinPath(std::string_view folder, std::string_view name, std::string* path) {
  path->reserve(folder.size() + 1 + name.size());
  path->assign(folder);
  if (path->empty() || path->back() != '\\') *path += '\\';
  *path += name;
}

std::string DevicePath::StripTrailingBackslash(std::string_view path) {
  if (path.size() > 1 && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string DevicePath::GetFileNamePart(std::string_view path) {
  const size_t slash = path.rfind('\\');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DevicePath::GetRootFolder(std::string_view path) {
  if (path.size() < 2 || path[0] != '\\') return "";
  return std::string(path.substr(0, path.find('\\', 1)));
}

std::string DevicePath::GetPathBelowRoot(std::string_view path) {
  if (path.empty() || path[0] != '\\') return "";
  const size_t second = path.find('\\', 1);
  return second == std::string_view::npos ? "\\" : std::string(path.substr(second));
}

std::string DevicePath::GetParentFolder(std::string_view path) {
  if (!path.empty() && path.back() == '\\') return std::string(path);
  const size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "\\";
  return std::string(path.substr(0, slash));
}

std::string DevicePath::MakeValidFileName(std::string_view name) {
  std::string valid(name);
  for (char& c : valid)
    if (std::string_view(kInvalidFileNameChars).find(c) != std::string_view::npos) c = '_';
  return valid;
}

}  // namespace platform
