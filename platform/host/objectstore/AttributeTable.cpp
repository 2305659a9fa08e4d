// The side table of the object store, "store-attributes.tsv" in the device
// folder. It is a UTF-8 text file, one entry per line, fields separated by a
// tab:
//
//   path <TAB> attributes [<TAB> creation [<TAB> access [<TAB> write]]]
//
// - path: the object-store path relative to the store folder, components
//   separated by forward slashes as on the host ("Windows/coredll.dll"), in
//   the case the host folder holds; it compares without regard to case.
// - attributes: the attribute bits as "0x" and hex digits (decimal is
//   accepted too): read-only 0x1, hidden 0x2, system 0x4, archive 0x20,
//   in ROM 0x40, compressed 0x800, ROM static reference 0x1000, ROM
//   module 0x2000. The folder bit is never stored (the host knows it); a
//   file whose archive bit was cleared has an entry without 0x20.
// - creation, access, write: file times (100 ns units since 1601-01-01 UTC)
//   in decimal, or "-" when the host's own time applies. Access and write
//   times are only stored when the host could not hold them.
//
// Empty lines and lines starting with '#' are ignored. Only paths whose
// attributes or times differ from the defaults have a line. The file is
// rewritten as a whole, atomically, on every change, under the lock of the
// folder of its volume (store/ for the object store).

#include "platform/host/objectstore/AttributeTable.h"

#include <charconv>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "platform/host/AtomicFile.h"

namespace platform::host {

namespace {

[[nodiscard]] bool ValidKey(std::string_view key) {
  if (key.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = key.find('/', start);
    const std::string_view part = key.substr(start, slash == std::string_view::npos ? key.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

[[nodiscard]] bool ParseU64(std::string_view text, int base, uint64_t* out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

[[nodiscard]] bool ParseAttributes(std::string_view text, uint32_t* out) {
  uint64_t value = 0;
  const bool ok = (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
                      ? ParseU64(text.substr(2), 16, &value)
                      : ParseU64(text, 10, &value);
  if (!ok || value > 0xFFFFFFFFu) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

[[nodiscard]] bool ParseTime(std::string_view text, std::optional<FileTime>* out) {
  if (text.empty() || text == "-") {
    out->reset();
    return true;
  }
  uint64_t value = 0;
  if (!ParseU64(text, 10, &value)) return false;
  *out = value;
  return true;
}

std::string TimeText(const std::optional<FileTime>& time) {
  return time ? std::to_string(*time) : std::string("-");
}

// The entries of a map at key and below it. Keys below a folder are
// contiguous in the map, but keys such as "a.txt" may sort between "a" and
// "a/...", hence two lookups.
template <class MapT>
auto Subtree(MapT& map, std::string_view key) {
  std::vector<decltype(map.begin())> found;
  if (auto it = map.find(key); it != map.end()) found.push_back(it);
  const std::string prefix = std::string(key) + "/";
  for (auto it = map.lower_bound(std::string_view(prefix)); it != map.end() && AttributeTable::IsBelow(it->first, key); ++it)
    found.push_back(it);
  return found;
}

}  // namespace

bool AttributeTable::IsBelow(std::string_view key, std::string_view folder) {
  return key.size() > folder.size() && key[folder.size()] == '/' &&
         EqualsNoCase(key.substr(0, folder.size()), folder);
}

bool AttributeTable::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  return CompareNoCase(a, b) < 0;
}

bool AttributeTable::Parse(const std::string& text, const std::string& path, Map* entries, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& reason) {
    *error = fmt::format("{}:{}: {}", path, number, reason);
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    while (true) {
      const size_t tab = rest.find('\t');
      fields.push_back(rest.substr(0, tab));
      if (tab == std::string_view::npos) break;
      rest.remove_prefix(tab + 1);
    }
    if (fields.size() < 2 || fields.size() > 5)
      return fail(fmt::format("expected 2 to 5 tab-separated fields, found {}", fields.size()));
    if (!ValidKey(fields[0])) return fail(fmt::format("invalid path '{}'", fields[0]));
    Entry entry;
    if (!ParseAttributes(fields[1], &entry.attributes))
      return fail(fmt::format("invalid attributes '{}'", fields[1]));
    if (entry.attributes & ~kStorableBits)
      return fail(fmt::format("attribute bits {:#x} cannot be stored", entry.attributes & ~kStorableBits));
    std::optional<FileTime>* times[] = {&entry.creation, &entry.access, &entry.write};
    for (size_t i = 2; i < fields.size(); ++i)
      if (!ParseTime(fields[i], times[i - 2])) return fail(fmt::format("invalid time '{}'", fields[i]));
    if (!entries->emplace(std::string(fields[0]), entry).second)
      return fail(fmt::format("duplicate entry for '{}'", fields[0]));
  }
  return true;
}

std::unique_ptr<AttributeTable> AttributeTable::Load(const std::string& path, const std::string& volumeFolder,
                                                     std::string* error) {
  std::unique_ptr<AttributeTable> table(new AttributeTable(path, volumeFolder));
  std::string text;
  bool missing = false;  // a device whose table was never written
  if (!table->m_file.Read(&text, &missing, error) || !Parse(text, path, &table->m_entries, error)) return nullptr;
  return table;
}

AttributeTable::~AttributeTable() {
  std::lock_guard lock(m_mutex);
  // A destructor has no one to tell: a failure here was told by the write
  // that failed first, and by Flush to the device's close.
  if (!m_touched.empty()) (void)WriteLocked();
}

bool AttributeTable::Flush() {
  std::lock_guard lock(m_mutex);
  return m_touched.empty() || WriteLocked();
}

std::optional<AttributeTable::Entry> AttributeTable::Find(std::string_view key) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(key);
  if (it == m_entries.end()) return std::nullopt;
  return it->second;
}

bool AttributeTable::HasEntriesBelow(std::string_view folder) const {
  std::lock_guard lock(m_mutex);
  if (folder.empty()) return !m_entries.empty();
  const auto it = m_entries.lower_bound(std::string(folder) + "/");
  return it != m_entries.end() && IsBelow(it->first, folder);
}

bool AttributeTable::AnyInSubtree(std::string_view key, uint32_t attributeMask) const {
  std::lock_guard lock(m_mutex);
  for (const auto& it : Subtree(m_entries, key))
    if (it->second.attributes & attributeMask) return true;
  return false;
}

size_t AttributeTable::Size() const {
  std::lock_guard lock(m_mutex);
  return m_entries.size();
}

bool AttributeTable::Set(std::string_view key, const std::optional<Entry>& entry) {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(key);
  std::optional<Entry> old;
  const std::string storedKey = it != m_entries.end() ? it->first : std::string(key);
  if (it != m_entries.end()) old = it->second;
  if (old == entry) return true;
  const bool bNewlyTouched = m_touched.insert(storedKey).second;
  auto restore = [&] {
    if (old)
      m_entries.insert_or_assign(storedKey, *old);
    else
      m_entries.erase(storedKey);
    if (bNewlyTouched) m_touched.erase(storedKey);
  };
  if (entry)
    m_entries.insert_or_assign(storedKey, *entry);
  else
    m_entries.erase(it);
  if (CommitLocked()) return true;
  restore();
  return false;
}

bool AttributeTable::MarkWritten(std::string_view key) {
  std::optional<Entry> entry = Find(key);
  if (!entry) return true;
  entry->attributes |= kAttrArchive;
  entry->access.reset();
  entry->write.reset();
  if (entry->attributes == kAttrArchive && !entry->creation) entry.reset();
  return Set(key, entry);
}

bool AttributeTable::EraseSubtree(std::string_view key) {
  std::lock_guard lock(m_mutex);
  const auto found = Subtree(m_entries, key);
  if (found.empty()) return true;
  for (const auto& it : found) {
    m_touched.insert(it->first);
    m_entries.erase(it);
  }
  return CommitLocked();
}

bool AttributeTable::MoveSubtree(std::string_view from, std::string_view to) {
  std::lock_guard lock(m_mutex);
  std::vector<std::pair<std::string, Entry>> moved;
  for (const auto& it : Subtree(m_entries, from)) {
    moved.emplace_back(std::string(to) + it->first.substr(from.size()), it->second);
    m_touched.insert(it->first);
    m_entries.erase(it);
  }
  bool changed = !moved.empty();
  for (const auto& it : Subtree(m_entries, to)) {
    m_touched.insert(it->first);
    m_entries.erase(it);
    changed = true;
  }
  for (auto& [key, entry] : moved) {
    m_touched.insert(key);
    m_entries.insert_or_assign(std::move(key), entry);
  }
  return changed ? CommitLocked() : true;
}

std::string AttributeTable::Serialize() const {
  std::lock_guard lock(m_mutex);
  return SerializeMap(m_entries);
}

std::string AttributeTable::SerializeMap(const Map& entries) {
  std::string text =
      "# Klemmick object-store attributes and times that the host cannot hold.\n"
      "# path (below store/)\tattributes\tcreation\taccess\twrite\n";
  for (const auto& [key, entry] : entries) {
    text += fmt::format("{}\t{:#010x}", key, entry.attributes);
    if (entry.creation || entry.access || entry.write)
      text += fmt::format("\t{}\t{}\t{}", TimeText(entry.creation), TimeText(entry.access), TimeText(entry.write));
    text += '\n';
  }
  return text;
}

bool AttributeTable::CommitLocked() {
  if (m_batchDepth > 0) return true;
  return WriteLocked();
}

// The table is written under its lock. When another program replaced it
// since this one read it, the entries this program changed go onto the
// table as it is now; this program's own entries stay as they were.
bool AttributeTable::WriteLocked() {
  const auto build = [&](const std::string* current, std::string* content, std::string* error) {
    if (!current) {
      *content = SerializeMap(m_entries);
      return true;
    }
    Map merged;
    if (!Parse(*current, m_file.Path(), &merged, error)) return false;
    for (const std::string& key : m_touched) {
      const auto it = m_entries.find(key);
      if (it != m_entries.end())
        merged.insert_or_assign(it->first, it->second);
      else
        merged.erase(key);
    }
    *content = SerializeMap(merged);
    return true;
  };
  std::string error;
  if (!m_file.Replace(build, &error)) {
    SetLastErrorCode(kErrorWriteFault);
    return false;
  }
  m_touched.clear();
  return true;
}

AttributeTable::Batch::Batch(AttributeTable& table) : m_table(&table) {
  std::lock_guard lock(table.m_mutex);
  ++table.m_batchDepth;
}

// A batch that ends by leaving its scope leaves a failed write to the
// table's Flush; callers that must know call Finish.
AttributeTable::Batch::~Batch() { (void)Finish(); }

bool AttributeTable::Batch::Finish() {
  if (!m_table) return true;
  AttributeTable& table = *m_table;
  m_table = nullptr;
  std::lock_guard lock(table.m_mutex);
  if (--table.m_batchDepth > 0 || table.m_touched.empty()) return true;
  return table.WriteLocked();
}

}  // namespace platform::host
