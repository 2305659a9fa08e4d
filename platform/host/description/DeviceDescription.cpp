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

// Reads typed fields of one table and remembers the first type error.
class FieldReader {
 public:
  FieldReader(const toml::table& root, std::string section, std::string* error)
      : m_table(root[section].as_table()), m_section(std::move(section)), m_error(error) {}

  void Number(const char* key, uint32_t& field) {
    const toml::node* node = Find(key);
    if (!node) return;
    // Integers only: asking toml++ to convert a float such as 1E52 overflows inside the library.
    const toml::value<int64_t>* value = node->as_integer();
    if (!value || value->get() < 0 || value->get() > 0xFFFFFFFFLL) return Fail(key, "a number from 0 to 4294967295");
    field = static_cast<uint32_t>(value->get());
  }

  void Number16(const char* key, uint16_t& field) {
    uint32_t value = field;
    Number(key, value);
    if (value > 0xFFFF) return Fail(key, "a number from 0 to 65535");
    field = static_cast<uint16_t>(value);
  }

  void Flag(const char* key, bool& field) {
    const toml::node* node = Find(key);
    if (!node) return;
    const toml::value<bool>* value = node->as_boolean();
    if (!value) return Fail(key, "true or false");
    field = value->get();
  }

  void Text(const char* key, std::string& field) {
    const toml::node* node = Find(key);
    if (!node) return;
    const auto value = node->value<std::string>();
    if (!value) return Fail(key, "a string");
    field = *value;
  }

  void Bytes(const char* key, std::vector<uint8_t>& field) {
    std::string hex;
    Text(key, hex);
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
  void Names(const char* key, std::array<std::string, N>& field) {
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

 private:
  const toml::node* Find(const char* key) const { return m_table ? m_table->get(key) : nullptr; }

  void Fail(const char* key, const std::string& expected) {
    if (m_error->empty()) *m_error = fmt::format("[{}] {} must be {}", m_section, key, expected);
  }

  const toml::table* m_table;
  std::string m_section;
  std::string* m_error;
};

std::string HexText(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += fmt::format("{:02X}", b);
  return text;
}

template <size_t N>
toml::array NameArray(const std::array<std::string, N>& names) {
  toml::array list;
  for (const std::string& name : names) list.push_back(name);
  return list;
}

// Reads the entries of one array of tables ([[card]], [[volume]]).
template <typename Entry>
bool ReadEntries(const toml::table& root, const char* name, std::vector<Entry>* out, std::string* error,
                 bool (*read)(const toml::table&, Entry*, std::string*)) {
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
    if (!table || !read(*table, &entry, &entryError)) {
      *error = fmt::format("[[{}]] number {}: {}", name, i + 1, entryError.empty() ? "must be a table" : entryError);
      return false;
    }
    out->push_back(std::move(entry));
  }
  return true;
}

bool ReadCard(const toml::table& table, CardDescription* card, std::string* error) {
  const toml::table root{{"card", table}};
  FieldReader reader(root, "card", error);
  reader.Text("image", card->strImage);
  reader.Text("folder", card->strFolder);
  reader.Text("raw_name", card->strRawName);
  reader.Text("manufacturer", card->strManufacturer);
  reader.Text("serial", card->strSerialNumber);
  reader.Flag("read_only", card->bReadOnly);
  if (error->empty() && card->strImage.empty()) *error = "image must be given";
  return error->empty();
}

bool ReadFolderVolume(const toml::table& table, FolderVolumeDescription* volume, std::string* error) {
  const toml::table root{{"volume", table}};
  FieldReader reader(root, "volume", error);
  std::string kind = "file-store";
  reader.Text("folder", volume->strFolder);
  reader.Text("path", volume->strPath);
  reader.Text("kind", kind);
  if (kind == "network")
    volume->kind = FolderVolumeDescription::kNetwork;
  else if (kind != "file-store" && error->empty())
    *error = "kind must be \"file-store\" or \"network\"";
  if (error->empty() && (volume->strFolder.empty() || volume->strPath.empty())) *error = "folder and path must be given";
  return error->empty();
}

bool ReadCards(const toml::table& root, DeviceDescription* d, std::string* error) {
  return ReadEntries(root, "card", &d->cards, error, ReadCard);
}

bool ReadFolderVolumes(const toml::table& root, DeviceDescription* d, std::string* error) {
  return ReadEntries(root, "volume", &d->folderVolumes, error, ReadFolderVolume);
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
  FieldReader device(root, "device", &fieldError);
  device.Text("program_path", d.strProgramPath);
  device.Text("oem_info", d.strOemInfo);
  device.Text("platform_type", d.strPlatformType);
  device.Number("ansi_code_page", d.dwAnsiCodePage);
  device.Number("oem_code_page", d.dwOemCodePage);
  device.Bytes("preset_id", d.presetId);
  device.Bytes("platform_id", d.platformId);

  FieldReader os(root, "os", &fieldError);
  os.Number("major", d.osVersion.dwMajor);
  os.Number("minor", d.osVersion.dwMinor);
  os.Number("build", d.osVersion.dwBuild);
  os.Text("service_pack", d.osVersion.strServicePack);

  FieldReader screen(root, "screen", &fieldError);
  screen.Number("width", d.dwScreenWidth);
  screen.Number("height", d.dwScreenHeight);
  screen.Number("orientation", d.dwOrientation);

  FieldReader cpu(root, "processor", &fieldError);
  cpu.Number("oem_id", d.systemInfo.dwOemId);
  cpu.Number16("architecture", d.systemInfo.wProcessorArchitecture);
  cpu.Number16("level", d.systemInfo.wProcessorLevel);
  cpu.Number16("revision", d.systemInfo.wProcessorRevision);
  cpu.Number("page_size", d.systemInfo.dwPageSize);
  cpu.Number("minimum_application_address", d.systemInfo.dwMinimumApplicationAddress);
  cpu.Number("maximum_application_address", d.systemInfo.dwMaximumApplicationAddress);
  cpu.Number("active_processor_mask", d.systemInfo.dwActiveProcessorMask);
  cpu.Number("processors", d.systemInfo.dwNumberOfProcessors);
  cpu.Number("allocation_granularity", d.systemInfo.dwAllocationGranularity);

  FieldReader memory(root, "memory", &fieldError);
  memory.Number("total_physical", d.memory.dwTotalPhys);
  memory.Number("available_physical", d.memory.dwAvailPhys);
  memory.Number("object_store_size", d.dwObjectStoreSize);

  FieldReader locale(root, "locale", &fieldError);
  locale.Text("long_date", d.strLongDate);
  locale.Text("short_date", d.strShortDate);
  locale.Text("time", d.strTimeFormat);
  locale.Text("am", d.strAm);
  locale.Text("pm", d.strPm);
  locale.Names("day_names", d.dayNames);
  locale.Names("day_abbreviations", d.dayAbbreviations);
  locale.Names("month_names", d.monthNames);
  locale.Names("month_abbreviations", d.monthAbbreviations);

  if (!ReadCards(root, &d, &fieldError)) fieldError = fieldError.empty() ? "bad [[card]]" : fieldError;
  if (fieldError.empty()) ReadFolderVolumes(root, &d, &fieldError);
  if (fieldError.empty() && d.dwOrientation % 90 != 0) fieldError = "[screen] orientation must be 0, 90, 180 or 270";
  if (fieldError.empty() && (d.dwScreenWidth == 0 || d.dwScreenHeight == 0))
    fieldError = "[screen] width and height must not be 0";
  if (!fieldError.empty()) {
    *error = fmt::format("{}: {}", path, fieldError);
    return false;
  }
  *out = std::move(d);
  return true;
}

bool DeviceDescription::Save(const std::string& path, std::string* error) const {
  toml::table root{
      {"device", toml::table{{"program_path", strProgramPath},
                             {"oem_info", strOemInfo},
                             {"platform_type", strPlatformType},
                             {"ansi_code_page", int64_t{dwAnsiCodePage}},
                             {"oem_code_page", int64_t{dwOemCodePage}},
                             {"preset_id", HexText(presetId)},
                             {"platform_id", HexText(platformId)}}},
      {"os", toml::table{{"major", int64_t{osVersion.dwMajor}},
                         {"minor", int64_t{osVersion.dwMinor}},
                         {"build", int64_t{osVersion.dwBuild}},
                         {"service_pack", osVersion.strServicePack}}},
      {"screen", toml::table{{"width", int64_t{dwScreenWidth}},
                             {"height", int64_t{dwScreenHeight}},
                             {"orientation", int64_t{dwOrientation}}}},
      {"processor", toml::table{{"oem_id", int64_t{systemInfo.dwOemId}},
                                {"architecture", int64_t{systemInfo.wProcessorArchitecture}},
                                {"level", int64_t{systemInfo.wProcessorLevel}},
                                {"revision", int64_t{systemInfo.wProcessorRevision}},
                                {"page_size", int64_t{systemInfo.dwPageSize}},
                                {"minimum_application_address", int64_t{systemInfo.dwMinimumApplicationAddress}},
                                {"maximum_application_address", int64_t{systemInfo.dwMaximumApplicationAddress}},
                                {"active_processor_mask", int64_t{systemInfo.dwActiveProcessorMask}},
                                {"processors", int64_t{systemInfo.dwNumberOfProcessors}},
                                {"allocation_granularity", int64_t{systemInfo.dwAllocationGranularity}}}},
      {"memory", toml::table{{"total_physical", int64_t{memory.dwTotalPhys}},
                             {"available_physical", int64_t{memory.dwAvailPhys}},
                             {"object_store_size", int64_t{dwObjectStoreSize}}}},
      {"locale", toml::table{{"long_date", strLongDate},
                             {"short_date", strShortDate},
                             {"time", strTimeFormat},
                             {"am", strAm},
                             {"pm", strPm},
                             {"day_names", NameArray(dayNames)},
                             {"day_abbreviations", NameArray(dayAbbreviations)},
                             {"month_names", NameArray(monthNames)},
                             {"month_abbreviations", NameArray(monthAbbreviations)}}},
  };
  toml::array cardList;
  for (const CardDescription& card : cards)
    cardList.push_back(toml::table{{"image", card.strImage},
                                   {"folder", card.strFolder},
                                   {"raw_name", card.strRawName},
                                   {"manufacturer", card.strManufacturer},
                                   {"serial", card.strSerialNumber},
                                   {"read_only", card.bReadOnly}});
  if (!cardList.empty()) root.insert("card", std::move(cardList));
  toml::array volumeList;
  for (const FolderVolumeDescription& volume : folderVolumes)
    volumeList.push_back(
        toml::table{{"folder", volume.strFolder},
                    {"path", volume.strPath},
                    {"kind", volume.kind == FolderVolumeDescription::kNetwork ? "network" : "file-store"}});
  if (!volumeList.empty()) root.insert("volume", std::move(volumeList));
  std::ostringstream text;
  text << "# Emulated handheld: edit to change what the device is.\n" << root << "\n";
  return AtomicFile::Write(path, text.str(), error);
}

}  // namespace platform::host
