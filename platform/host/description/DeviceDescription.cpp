#include "platform/host/description/DeviceDescription.h"

#include <toml++/toml.h>

#include <fmt/format.h>

#include <sstream>

#include "platform/host/AtomicFile.h"

namespace platform::host {

namespace {

constexpr uint32_t kArmArchitecture = 5;
constexpr uint32_t kArmV4Level = 4;
constexpr uint32_t kStrongArmOemId = 2577;
constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kAllocationGranularity = 0x10000;
constexpr uint32_t kMinApplicationAddress = 0x10000;
constexpr uint32_t kMaxApplicationAddress = 0x7FFFFFFF;
constexpr uint32_t kMiB = 1024 * 1024;

const std::array<const char*, 7> kDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
const std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",
                                                  "May",     "June",     "July",      "August",
                                                  "September", "October", "November", "December"};

struct VolumeKindName {
  FolderVolumeDescription::Kind kind;
  const char* name;
};

constexpr VolumeKindName kVolumeKinds[] = {
    {FolderVolumeDescription::kFileStore, "file-store"},
    {FolderVolumeDescription::kNetwork, "network"},
};

// Every field of the description under its table and key: the one list
// that loading and saving both go by. Fields is a FieldReader or a
// FieldWriter; D is DeviceDescription, const for writing.
template <typename D, typename Fields>
void VisitDevice(D& d, Fields& f) {
  f.Section("device");
  f.Field("program_path", d.strProgramPath);
  f.Field("oem_info", d.strOemInfo);
  f.Field("platform_type", d.strPlatformType);
  f.Field("ansi_code_page", d.dwAnsiCodePage);
  f.Field("oem_code_page", d.dwOemCodePage);
  f.Field("preset_id", d.presetId);
  f.Field("platform_id", d.platformId);

  f.Section("os");
  f.Field("major", d.osVersion.dwMajor);
  f.Field("minor", d.osVersion.dwMinor);
  f.Field("build", d.osVersion.dwBuild);
  f.Field("service_pack", d.osVersion.strServicePack);

  f.Section("screen");
  f.Field("width", d.dwScreenWidth);
  f.Field("height", d.dwScreenHeight);
  f.Field("orientation", d.dwOrientation);

  f.Section("processor");
  f.Field("oem_id", d.systemInfo.dwOemId);
  f.Field("architecture", d.systemInfo.wProcessorArchitecture);
  f.Field("level", d.systemInfo.wProcessorLevel);
  f.Field("revision", d.systemInfo.wProcessorRevision);
  f.Field("page_size", d.systemInfo.dwPageSize);
  f.Field("minimum_application_address", d.systemInfo.dwMinimumApplicationAddress);
  f.Field("maximum_application_address", d.systemInfo.dwMaximumApplicationAddress);
  f.Field("active_processor_mask", d.systemInfo.dwActiveProcessorMask);
  f.Field("processors", d.systemInfo.dwNumberOfProcessors);
  f.Field("allocation_granularity", d.systemInfo.dwAllocationGranularity);

  f.Section("memory");
  f.Field("total_physical", d.memory.dwTotalPhys);
  f.Field("available_physical", d.memory.dwAvailPhys);
  f.Field("object_store_size", d.dwObjectStoreSize);

  f.Section("locale");
  f.Field("long_date", d.strLongDate);
  f.Field("short_date", d.strShortDate);
  f.Field("time", d.strTimeFormat);
  f.Field("am", d.strAm);
  f.Field("pm", d.strPm);
  f.Field("day_names", d.dayNames);
  f.Field("day_abbreviations", d.dayAbbreviations);
  f.Field("month_names", d.monthNames);
  f.Field("month_abbreviations", d.monthAbbreviations);
}

// The fields of one [[card]] entry.
template <typename C, typename Fields>
void VisitCard(C& card, Fields& f) {
  f.Field("image", card.strImage);
  f.Field("folder", card.strFolder);
  f.Field("raw_name", card.strRawName);
  f.Field("manufacturer", card.strManufacturer);
  f.Field("serial", card.strSerialNumber);
  f.Field("read_only", card.bReadOnly);
}

// The fields of one [[volume]] entry.
template <typename V, typename Fields>
void VisitVolume(V& volume, Fields& f) {
  f.Field("folder", volume.strFolder);
  f.Field("path", volume.strPath);
  f.Field("kind", volume.kind);
}

// Reads typed fields, a table at a time, and remembers the first type error.
class FieldReader {
 public:
  // Reads the tables of root that Section names.
  FieldReader(const toml::table& root, std::string* error) : m_root(&root), m_error(error) {}
  // Reads the one table of an array entry, named section in messages.
  FieldReader(const toml::table& table, std::string section, std::string* error)
      : m_table(&table), m_section(std::move(section)), m_error(error) {}

  void Section(const char* name) {
    m_section = name;
    m_table = (*m_root)[name].as_table();
  }

  void Field(const char* key, uint32_t& field) {
    const toml::node* node = Find(key);
    if (!node) return;
    // Integers only: asking toml++ to convert a float such as 1E52 overflows inside the library.
    const toml::value<int64_t>* value = node->as_integer();
    if (!value || value->get() < 0 || value->get() > 0xFFFFFFFFLL) return Fail(key, "a number from 0 to 4294967295");
    field = static_cast<uint32_t>(value->get());
  }

  void Field(const char* key, uint16_t& field) {
    uint32_t value = field;
    Field(key, value);
    if (value > 0xFFFF) return Fail(key, "a number from 0 to 65535");
    field = static_cast<uint16_t>(value);
  }

  void Field(const char* key, bool& field) {
    const toml::node* node = Find(key);
    if (!node) return;
    const toml::value<bool>* value = node->as_boolean();
    if (!value) return Fail(key, "true or false");
    field = value->get();
  }

  void Field(const char* key, std::string& field) {
    const toml::node* node = Find(key);
    if (!node) return;
    const auto value = node->value<std::string>();
    if (!value) return Fail(key, "a string");
    field = *value;
  }

  void Field(const char* key, std::vector<uint8_t>& field) {
    std::string hex;
    Field(key, hex);
    if (hex.empty()) return;
    if (hex.size() % 2 != 0) return Fail(key, "an even number of hex digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
      if (!isxdigit(static_cast<unsigned char>(hex[i])) || !isxdigit(static_cast<unsigned char>(hex[i + 1])))
        return Fail(key, "an even number of hex digits");
      bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    field = std::move(bytes);
  }

  template <size_t N>
  void Field(const char* key, std::array<std::string, N>& field) {
    const toml::node* node = Find(key);
    if (!node) return;
    const toml::array* list = node->as_array();
    if (!list || list->size() != N) return Fail(key, fmt::format("a list of {} strings", N));
    for (size_t i = 0; i < N; ++i) {
      const auto value = (*list)[i].value<std::string>();
      if (!value) return Fail(key, fmt::format("a list of {} strings", N));
      field[i] = *value;
    }
  }

  void Field(const char* key, FolderVolumeDescription::Kind& field) {
    std::string name;
    Field(key, name);
    if (name.empty()) return;
    for (const VolumeKindName& kind : kVolumeKinds)
      if (name == kind.name) {
        field = kind.kind;
        return;
      }
    Fail(key, "\"file-store\" or \"network\"");
  }

 private:
  const toml::node* Find(const char* key) const { return m_table ? m_table->get(key) : nullptr; }

  void Fail(const char* key, const std::string& expected) {
    if (m_error->empty()) *m_error = fmt::format("[{}] {} must be {}", m_section, key, expected);
  }

  const toml::table* m_root = nullptr;
  const toml::table* m_table = nullptr;
  std::string m_section;
  std::string* m_error;
};

// Writes fields into the tables of a document, a table at a time.
class FieldWriter {
 public:
  // Writes into the tables of root that Section names, or into root itself.
  explicit FieldWriter(toml::table* root) : m_root(root), m_table(root) {}

  void Section(const char* name) { m_table = m_root->insert_or_assign(name, toml::table{}).first->second.as_table(); }

  void Field(const char* key, uint32_t value) { m_table->insert(key, int64_t{value}); }
  void Field(const char* key, uint16_t value) { m_table->insert(key, int64_t{value}); }
  void Field(const char* key, bool value) { m_table->insert(key, value); }
  void Field(const char* key, const std::string& value) { m_table->insert(key, value); }

  void Field(const char* key, const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += fmt::format("{:02X}", b);
    m_table->insert(key, text);
  }

  template <size_t N>
  void Field(const char* key, const std::array<std::string, N>& names) {
    toml::array list;
    for (const std::string& name : names) list.push_back(name);
    m_table->insert(key, std::move(list));
  }

  void Field(const char* key, FolderVolumeDescription::Kind value) {
    for (const VolumeKindName& kind : kVolumeKinds)
      if (kind.kind == value) m_table->insert(key, kind.name);
  }

 private:
  toml::table* m_root;
  toml::table* m_table;
};

// Reads the entries of one array of tables ([[card]], [[volume]]), each
// with visit, and checks each with check (which names what is missing).
template <typename Entry>
[[nodiscard]] bool ReadEntries(const toml::table& root, const char* name, std::vector<Entry>* out, std::string* error,
                               void (*visit)(Entry&, FieldReader&), const char* (*check)(const Entry&)) {
  const toml::node* node = root.get(name);
  if (!node) return true;
  const toml::array* list = node->as_array();
  if (!list) {
    *error = fmt::format("{} must be an array of tables ([[{}]])", name, name);
    return false;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const toml::table* table = (*list)[i].as_table();
    Entry entry;
    std::string entryError;
    if (table) {
      FieldReader reader(*table, name, &entryError);
      visit(entry, reader);
      const char* missing = check(entry);
      if (entryError.empty() && missing) entryError = missing;
    }
    if (!table || !entryError.empty()) {
      *error = fmt::format("[[{}]] number {}: {}", name, i + 1, entryError.empty() ? "must be a table" : entryError);
      return false;
    }
    out->push_back(std::move(entry));
  }
  return true;
}

// Writes entries as one array of tables, when there are any.
template <typename Entry>
void WriteEntries(const std::vector<Entry>& entries, const char* name, toml::table* root,
                  void (*visit)(const Entry&, FieldWriter&)) {
  toml::array list;
  for (const Entry& entry : entries) {
    toml::table table;
    FieldWriter writer(&table);
    visit(entry, writer);
    list.push_back(std::move(table));
  }
  if (!list.empty()) root->insert(name, std::move(list));
}

const char* MissingOfCard(const CardDescription& card) {
  return card.strImage.empty() ? "image must be given" : nullptr;
}

const char* MissingOfVolume(const FolderVolumeDescription& volume) {
  return volume.strFolder.empty() || volume.strPath.empty() ? "folder and path must be given" : nullptr;
}

}  // namespace

DeviceDescription::DeviceDescription() {
  presetId = {0x4B, 0x4C, 0x45, 0x4D, 0x4D, 0x49, 0x43, 0x4B, 0x00, 0x02, 0x02, 0x81};
  platformId = {0x00, 0x50, 0xBF, 0x43, 0x39, 0xBF, 0x01, 0x00, 0x4B, 0x4C, 0x4D, 0x4B, 0x20, 0x06, 0x03, 0x01};
  systemInfo.dwOemId = kStrongArmOemId;
  systemInfo.wProcessorArchitecture = kArmArchitecture;
  systemInfo.wProcessorLevel = kArmV4Level;
  systemInfo.dwPageSize = kPageSize;
  systemInfo.dwMinimumApplicationAddress = kMinApplicationAddress;
  systemInfo.dwMaximumApplicationAddress = kMaxApplicationAddress;
  systemInfo.dwActiveProcessorMask = 1;
  systemInfo.dwNumberOfProcessors = 1;
  systemInfo.dwAllocationGranularity = kAllocationGranularity;
  memory.dwTotalPhys = 64 * kMiB;
  memory.dwAvailPhys = 41 * kMiB;
  dwObjectStoreSize = 32 * kMiB;
  for (size_t i = 0; i < kDayNames.size(); ++i) {
    dayNames[i] = kDayNames[i];
    dayAbbreviations[i] = std::string(kDayNames[i], 3);
  }
  for (size_t i = 0; i < kMonthNames.size(); ++i) {
    monthNames[i] = kMonthNames[i];
    monthAbbreviations[i] = std::string(kMonthNames[i], 3);
  }
  specialFolders = {
      {kCsidlPrograms, "\\Windows\\Start Menu\\Programs"},
      {kCsidlPersonal, "\\My Documents"},
      {kCsidlFavorites, "\\Windows\\Favorites"},
      {kCsidlStartup, "\\Windows\\StartUp"},
      {kCsidlRecent, "\\Windows\\Recent"},
      {kCsidlStartMenu, "\\Windows\\Start Menu"},
      {kCsidlDesktopDirectory, "\\Windows\\Desktop"},
      {kCsidlFonts, "\\Windows\\Fonts"},
      {kCsidlProgramFiles, "\\Program Files"},
  };
}

bool DeviceDescription::Load(const std::string& path, DeviceDescription* out, std::string* error) {
  toml::table root;
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    *error = fmt::format("{}:{}: {}", path, where.line, e.description());
    return false;
  }
  DeviceDescription d;
  std::string fieldError;
  FieldReader reader(root, &fieldError);
  VisitDevice(d, reader);
  const bool bRead =
      fieldError.empty() &&
      ReadEntries(root, "card", &d.cards, &fieldError, VisitCard<CardDescription, FieldReader>, MissingOfCard) &&
      ReadEntries(root, "volume", &d.folderVolumes, &fieldError, VisitVolume<FolderVolumeDescription, FieldReader>,
                  MissingOfVolume);
  if (bRead && d.dwOrientation % 90 != 0) fieldError = "[screen] orientation must be 0, 90, 180 or 270";
  if (bRead && fieldError.empty() && (d.dwScreenWidth == 0 || d.dwScreenHeight == 0))
    fieldError = "[screen] width and height must not be 0";
  if (!fieldError.empty()) {
    *error = fmt::format("{}: {}", path, fieldError);
    return false;
  }
  *out = std::move(d);
  return true;
}

bool DeviceDescription::Save(const std::string& path, std::string* error) const {
  toml::table root;
  FieldWriter writer(&root);
  VisitDevice(*this, writer);
  WriteEntries(cards, "card", &root, VisitCard<const CardDescription, FieldWriter>);
  WriteEntries(folderVolumes, "volume", &root, VisitVolume<const FolderVolumeDescription, FieldWriter>);
  std::ostringstream text;
  text << "# Emulated handheld: edit to change what the device is.\n" << root << "\n";
  return AtomicFile::Write(path, text.str(), error);
}

}  // namespace platform::host
