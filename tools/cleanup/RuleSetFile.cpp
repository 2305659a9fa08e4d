#include "tools/cleanup/RuleSetFile.h"

#include <cstdint>

#include "app/AppLog.h"
#include "platform/Text.h"
#include "tools/cleanup/FSCollect.h"

// The file, field by field (u32: a 32-bit little-endian word; count: the
// same, signed; text: below):
//   text signature "CFSCollect_FILE_(c)_Quarrendale", u32 version 2,
//   u32 enabled, text name, text start folder, text global mask,
//   u32 include sub-folders, u32 folder attributes to include, u32 file
//   attributes to include, u32 folder attributes to exclude, u32 file
//   attributes to exclude,
//   count N and N include folder rules, count M and M exclude folder rules,
//   each: u32 enabled, text path, text name, u32 include sub-folders,
//         u32 include root, u32 include files in sub-folders, u32 empty
//         folders only, u32 reserved (exclude rules hold 1, 1, 0 in the
//         root, files and empty words, and reading ignores them);
//   count K and K include file rules, count L and L exclude file rules,
//   each: u32 enabled, text mask, text name, u32 reserved;
//   u32 flags, then only for the bits set: accessed-after time (0x08) and
//   accessed-before time (0x04), each high word first; minimum size (0x10)
//   and maximum size (0x20), each low word first.
//
// A text is written the way the device's archive writes a wide string:
//   FF FE FF                marks a UTF-16 text;
//   the length in UTF-16 units: one byte when below 0xFF, else FF and a
//   16-bit length when below 0xFFFE, else FF FF FF and a 32-bit length;
//   the units, UTF-16LE, with no terminating NUL.
// So "" is FF FE FF 00, and "abc" is FF FE FF 03 61 00 62 00 63 00.

namespace {

constexpr uint8_t kTextTag[] = {0xFF, 0xFE, 0xFF};
constexpr uint32_t kByteLengthLimit = 0xFF;
constexpr uint32_t kWordLengthLimit = 0xFFFE;
constexpr uint8_t kLongerLength = 0xFF;
constexpr uint16_t kLongestLength = 0xFFFF;
constexpr uint32_t kTooLong = 0xFFFFFFFF;  // announces a 64-bit length no rule set needs

// Smallest records: every word and two empty texts.
constexpr size_t kEmptyText = sizeof(kTextTag) + 1;
constexpr size_t kSmallestFolderRule = 6 * 4 + 2 * kEmptyText;
constexpr size_t kSmallestFileRule = 2 * 4 + 2 * kEmptyText;

// The fields 5 to 7 of an exclude folder rule.
constexpr uint32_t kExcludeRoot = 1;
constexpr uint32_t kExcludeFiles = 1;
constexpr uint32_t kExcludeEmptyOnly = 0;

class CWriter {
 public:
  void Word(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) m_bytes += static_cast<char>((value >> shift) & 0xFF);
  }
  void Short(uint16_t value) {
    m_bytes += static_cast<char>(value & 0xFF);
    m_bytes += static_cast<char>(value >> 8);
  }
  void Byte(uint8_t value) { m_bytes += static_cast<char>(value); }
  void Flag(bool value) { Word(value ? 1 : 0); }
  void Text(std::string_view text) {
    const std::u16string units = platform::Utf8ToUtf16(text);
    for (uint8_t b : kTextTag) Byte(b);
    const auto length = static_cast<uint32_t>(units.size());
    if (length < kByteLengthLimit) {
      Byte(static_cast<uint8_t>(length));
    } else if (length < kWordLengthLimit) {
      Byte(kLongerLength);
      Short(static_cast<uint16_t>(length));
    } else {
      Byte(kLongerLength);
      Short(kLongestLength);
      Word(length);
    }
    for (char16_t unit : units) Short(unit);
  }
  void HighFirst(uint64_t value) {
    Word(static_cast<uint32_t>(value >> 32));
    Word(static_cast<uint32_t>(value));
  }
  void LowFirst(uint64_t value) {
    Word(static_cast<uint32_t>(value));
    Word(static_cast<uint32_t>(value >> 32));
  }
  std::string Take() { return std::move(m_bytes); }

 private:
  std::string m_bytes;
};

// Reads fields off the bytes; the first field that does not fit ends the
// reading and names what it was.
class CReader {
 public:
  explicit CReader(std::string_view bytes) : m_bytes(bytes) {}

  bool AtEnd() const { return Left() == 0; }

  bool Word(uint32_t* value) {
    if (Left() < 4) return false;
    *value = 0;
    for (int i = 3; i >= 0; --i) *value = (*value << 8) | Byte(m_position + i);
    m_position += 4;
    return true;
  }
  bool Flag(bool* value) {
    uint32_t word = 0;
    if (!Word(&word)) return false;
    *value = word != 0;
    return true;
  }
  // A count of records of at least minSize bytes each; at most as many
  // as the bytes left can hold. Counts below 0 read as 0.
  bool Count(size_t minSize, size_t* count) {
    uint32_t word = 0;
    if (!Word(&word)) return false;
    const auto value = static_cast<int32_t>(word);
    *count = value > 0 ? static_cast<size_t>(value) : 0;
    return *count <= Left() / minSize;
  }
  bool Text(std::string* text) {
    if (Left() < sizeof(kTextTag)) return false;
    for (size_t i = 0; i < sizeof(kTextTag); ++i)
      if (Byte(m_position + i) != kTextTag[i]) return false;
    m_position += sizeof(kTextTag);
    uint32_t length = 0;
    if (!Length(&length) || length > Left() / 2) return false;
    std::u16string units(length, u'\0');
    for (char16_t& unit : units) {
      unit = static_cast<char16_t>(Byte(m_position) | (Byte(m_position + 1) << 8));
      m_position += 2;
      // A text of a rule set never holds NUL; one that does is damage.
      if (unit == u'\0') return false;
    }
    *text = platform::Utf16ToUtf8(units);
    return true;
  }
  bool HighFirst(uint64_t* value) {
    uint32_t high = 0;
    uint32_t low = 0;
    if (!Word(&high) || !Word(&low)) return false;
    *value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
  }
  bool LowFirst(uint64_t* value) {
    uint32_t low = 0;
    uint32_t high = 0;
    if (!Word(&low) || !Word(&high)) return false;
    *value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
  }

 private:
  size_t Left() const { return m_bytes.size() - m_position; }
  uint32_t Byte(size_t at) const { return static_cast<uint8_t>(m_bytes[at]); }

  bool Length(uint32_t* length) {
    if (Left() < 1) return false;
    *length = Byte(m_position++);
    if (*length < kLongerLength) return true;
    if (Left() < 2) return false;
    *length = Byte(m_position) | (Byte(m_position + 1) << 8);
    m_position += 2;
    if (*length < kLongestLength) return true;
    return Word(length) && *length != kTooLong;
  }

  std::string_view m_bytes;
  size_t m_position = 0;
};

void WriteFolderRule(CWriter& out, const FolderRule& rule, bool bExclude) {
  out.Flag(rule.bEnabled);
  out.Text(rule.strPath);
  out.Text(rule.strName);
  out.Flag(rule.bIncludeSubfolders);
  out.Word(bExclude ? kExcludeRoot : rule.bIncludeRoot);
  out.Word(bExclude ? kExcludeFiles : rule.bIncludeFilesInSubfolders);
  out.Word(bExclude ? kExcludeEmptyOnly : rule.bEmptyFoldersOnly);
  out.Word(rule.dwReserved);
}

void WriteFileRule(CWriter& out, const FileRule& rule) {
  out.Flag(rule.bEnabled);
  out.Text(rule.strMask);
  out.Text(rule.strName);
  out.Word(rule.dwReserved);
}

[[nodiscard]] bool ReadFolderRules(CReader& in, CFSCollect* pCollect, bool bExclude) {
  size_t count = 0;
  if (!in.Count(kSmallestFolderRule, &count)) return false;
  for (size_t i = 0; i < count; ++i) {
    FolderRule r;
    if (!in.Flag(&r.bEnabled) || !in.Text(&r.strPath) || !in.Text(&r.strName) || !in.Flag(&r.bIncludeSubfolders) ||
        !in.Flag(&r.bIncludeRoot) || !in.Flag(&r.bIncludeFilesInSubfolders) || !in.Flag(&r.bEmptyFoldersOnly) ||
        !in.Word(&r.dwReserved))
      return false;
    // More rules than a set holds: no file this program wrote.
    const bool bAdded =
        bExclude ? pCollect->AddExcludeFolder(r.strName, r.strPath, r.bIncludeSubfolders, r.bEnabled, r.dwReserved)
                 : pCollect->AddIncludeFolder(r.strName, r.strPath, r.bIncludeFilesInSubfolders,
                                              r.bIncludeSubfolders, r.bIncludeRoot, r.bEnabled, r.bEmptyFoldersOnly,
                                              r.dwReserved);
    if (!bAdded) return false;
  }
  return true;
}

[[nodiscard]] bool ReadFileRules(CReader& in, CFSCollect* pCollect, bool bExclude) {
  size_t count = 0;
  if (!in.Count(kSmallestFileRule, &count)) return false;
  for (size_t i = 0; i < count; ++i) {
    FileRule r;
    if (!in.Flag(&r.bEnabled) || !in.Text(&r.strMask) || !in.Text(&r.strName) || !in.Word(&r.dwReserved))
      return false;
    const bool bAdded = bExclude ? pCollect->AddExcludeFileRule(r.strName, r.strMask, r.bEnabled, r.dwReserved)
                                 : pCollect->AddIncludeFileRule(r.strName, r.strMask, r.bEnabled, r.dwReserved);
    if (!bAdded) return false;
  }
  return true;
}

// Fields 3 to 11.
[[nodiscard]] bool ReadSettings(CReader& in, CFSCollect* pCollect) {
  bool bEnabled = false;
  std::string name;
  std::string start;
  std::string mask;
  bool bRecurse = false;
  CFSCollect::AttributeMasks masks{};
  if (!in.Flag(&bEnabled) || !in.Text(&name) || !in.Text(&start) || !in.Text(&mask) || !in.Flag(&bRecurse) ||
      !in.Word(&masks.dwFolderInclude) || !in.Word(&masks.dwFileInclude) || !in.Word(&masks.dwFolderExclude) ||
      !in.Word(&masks.dwFileExclude))
    return false;
  pCollect->SetEnabled(bEnabled);
  pCollect->SetName(name);
  pCollect->SetStartFolder(start);
  pCollect->SetGlobalMask(mask);
  pCollect->SetIncludeSubfolders(bRecurse);
  pCollect->SetAttributeMasks(masks);
  return true;
}

[[nodiscard]] bool ReadRules(CReader& in, CFSCollect* pCollect) {
  pCollect->IncludeFolders().clear();
  pCollect->ExcludeFolders().clear();
  pCollect->IncludeFiles().clear();
  pCollect->ExcludeFiles().clear();
  return ReadFolderRules(in, pCollect, false) && ReadFolderRules(in, pCollect, true) &&
         ReadFileRules(in, pCollect, false) && ReadFileRules(in, pCollect, true);
}

// The flags word and the limits it announces.
[[nodiscard]] bool ReadLimits(CReader& in, CFSCollect* pCollect) {
  uint32_t flags = 0;
  if (!in.Word(&flags)) return false;
  pCollect->SetFlags(flags);
  uint64_t value = 0;
  if (flags & CFSCollect::kAccessedAfter) {
    if (!in.HighFirst(&value)) return false;
    pCollect->SetAccessedAfter(value);
  }
  if (flags & CFSCollect::kAccessedBefore) {
    if (!in.HighFirst(&value)) return false;
    pCollect->SetAccessedBefore(value);
  }
  if (flags & CFSCollect::kMinSize) {
    if (!in.LowFirst(&value)) return false;
    pCollect->SetMinSize(value);
  }
  if (flags & CFSCollect::kMaxSize) {
    if (!in.LowFirst(&value)) return false;
    pCollect->SetMaxSize(value);
  }
  return true;
}

}  // namespace

std::string CRuleSetFile::Write(const CFSCollect& collect) {
  CWriter out;
  out.Text(kSignature);
  out.Word(kVersion);
  out.Flag(collect.IsEnabled());
  out.Text(collect.GetName());
  out.Text(collect.GetStartFolder());
  out.Text(collect.GetGlobalMask());
  out.Flag(collect.GetIncludeSubfolders());
  const CFSCollect::AttributeMasks& masks = collect.GetAttributeMasks();
  out.Word(masks.dwFolderInclude);
  out.Word(masks.dwFileInclude);
  out.Word(masks.dwFolderExclude);
  out.Word(masks.dwFileExclude);
  for (bool bExclude : {false, true}) {
    const auto& rules = bExclude ? collect.ExcludeFolders() : collect.IncludeFolders();
    out.Word(static_cast<uint32_t>(rules.size()));
    for (const FolderRule& rule : rules) WriteFolderRule(out, rule, bExclude);
  }
  for (const auto* rules : {&collect.IncludeFiles(), &collect.ExcludeFiles()}) {
    out.Word(static_cast<uint32_t>(rules->size()));
    for (const FileRule& rule : *rules) WriteFileRule(out, rule);
  }
  const uint32_t flags = collect.GetFlags();
  out.Word(flags);
  if (flags & CFSCollect::kAccessedAfter) out.HighFirst(collect.GetAccessedAfter());
  if (flags & CFSCollect::kAccessedBefore) out.HighFirst(collect.GetAccessedBefore());
  if (flags & CFSCollect::kMinSize) out.LowFirst(collect.GetMinSize());
  if (flags & CFSCollect::kMaxSize) out.LowFirst(collect.GetMaxSize());
  return out.Take();
}

bool CRuleSetFile::Read(std::string_view bytes, std::string_view baseName, CFSCollect* pCollect) {
  CReader in(bytes);
  std::string signature;
  if (!in.Text(&signature) || signature != kSignature) {
    LogWarning(" Incompatible file signature");
    return false;
  }
  uint32_t version = 0;
  if (in.Word(&version) && version != kVersion) {
    LogWarning(" Incompatible file version (file \"%s\" is version %d, current version is %d)...", baseName, version,
               kVersion);
    return false;
  }
  // Bytes after the record are damage too: saving the set again would
  // drop them.
  if (version != kVersion || !ReadSettings(in, pCollect) || !ReadRules(in, pCollect) || !ReadLimits(in, pCollect) ||
      !in.AtEnd()) {
    LogWarning(" Rule set file \"%s\" is damaged or ends too soon, skipping it...", baseName);
    return false;
  }
  return true;
}
