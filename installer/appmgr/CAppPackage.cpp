/*
 * Reads a package description and accepts it only when its names and lists fit together. Load
 * reads the file, has CIniFile split it into sections and hands them to FromIni, which fills the
 * package through a PackageReader and then checks the rules that span sections. Every refusal made
 * by the reader goes through its Fail, so messages share one form. After a failure the package may
 * be partly filled and is not to be used.
 */
#include "installer/appmgr/CAppPackage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "platform/Text.h"
#include "platform/host/registry/RegFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackageSection = "Package";
constexpr const char* kFoldersSection = "Folders";
constexpr const char* kFilesSection = "Files";
constexpr const char* kOnceSection = "Once";
constexpr std::string_view kReservedCharacters = "\\/:*?\"<>|";
// A device path holds at most this many characters.
constexpr size_t kMaxDevicePath = 260;
// The longest relative path: what \Program Files\<Folder>\ leaves of it.
constexpr size_t kMaxRelativePath = kMaxDevicePath - 16;

// A file or folder name the device and the host both accept.
bool IsValidName(std::string_view name) {
  // Refusing empty names also makes AllPartsValid refuse paths with a leading, trailing or doubled
  // backslash. "." and ".." would lead out of the folder a path is joined to.
  if (name.empty() || name == "." || name == ".." || name.back() == ' ' || name.back() == '.') return false;
  // The cast keeps the bytes of non-ASCII UTF-8 characters, which are negative where char is
  // signed, from counting as control characters.
  for (char c : name)
    if (kReservedCharacters.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Whether every backslash-separated part of path is valid.
[[nodiscard]] bool AllPartsValid(std::string_view path, bool (*valid)(std::string_view)) {
  // For Sounds\Launch.wav the first pass finds the backslash at 6 and checks "Sounds"; the second
  // starts at 7, finds none and checks "Launch.wav". An empty path is checked as one empty part.
  for (size_t start = 0;;) {
    const size_t end = path.find('\\', start);
    if (!valid(path.substr(start, end == std::string_view::npos ? end : end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// A backslash-separated path of valid names.
bool IsValidRelativePath(std::string_view path) {
  // The length is counted in UTF-16 units, not bytes, and may be at most 260 - 16 = 244.
  return platform::Utf16Length(path) <= kMaxRelativePath && AllPartsValid(path, &IsValidName);
}

// A registry key path below its root.
bool IsValidKeyPath(std::string_view path) { return AllPartsValid(path, &platform::host::IsValidRegKeyName); }

// Carries the source name and the caller's error string through the checks. It keeps only a
// pointer to that string, which must outlive it.
class PackageReader {
 public:
  PackageReader(const std::string& sourceName, std::string* error) : m_sourceName(sourceName), m_error(error) {}

  bool Fail(int nLine, std::string_view reason) {
    *m_error =
        nLine ? fmt::format("{}:{}: {}", m_sourceName, nLine, reason) : fmt::format("{}: {}", m_sourceName, reason);
    return false;
  }

  // The [Package] keys, each at most once; unknown keys are refused so
  // that a misspelt one is not silently ignored.
  bool ReadPackage(const CIniFile::Section& section, CAppPackage* package) {
    for (const CIniFile::Line& line : section.lines) {
      std::string* field = Field(line.key, package);
      if (!line.bHasValue || !field) return Fail(line.nLine, fmt::format("unknown line \"{}\"", line.key));
      // A filled field means the key came before. This works because FromIni starts from an empty
      // package and the next check refuses empty values.
      if (!field->empty()) return Fail(line.nLine, fmt::format("{} given twice", line.key));
      if (line.value.empty()) return Fail(line.nLine, fmt::format("{} is empty", line.key));
      *field = line.value;
    }
    if (package->strName.empty() || package->strFolder.empty() || package->strSource.empty())
      return Fail(section.nLine, "[Package] needs Name, Folder and Source");
    // The name becomes a single key below Software\Apps, so it must pass the registry's rule as
    // well as the one for files.
    if (!platform::host::IsValidRegKeyName(package->strName) || !IsValidName(package->strName))
      return Fail(section.nLine, fmt::format("Name \"{}\" is not a valid name", package->strName));
    // Source must be a single name, which keeps the source folder directly beside the .ini.
    // Program is not checked here; FromIni requires it to match a listed file, whose path has been
    // checked.
    for (const std::string* name : {&package->strFolder, &package->strSource, &package->strShortcut})
      if (!name->empty() && !IsValidName(*name))
        return Fail(section.nLine, fmt::format("\"{}\" is not a valid name", *name));
    if (package->strShortcut.empty()) package->strShortcut = package->strFolder;
    if (!package->strOnceKey.empty() && !IsValidKeyPath(package->strOnceKey))
      return Fail(section.nLine, fmt::format("Once \"{}\" is not a registry key", package->strOnceKey));
    return true;
  }

  bool ReadList(const CIniFile::Section* section, std::vector<std::string>* paths) {
    // An absent section counts as an empty list; FromIni decides which lists may be empty.
    if (!section) return true;
    for (const CIniFile::Line& line : section->lines) {
      // An entry with '=' is parsed as a key and value, so a path containing that character is
      // refused.
      if (line.bHasValue || !IsValidRelativePath(line.key))
        return Fail(line.nLine, fmt::format("\"{}\" is not a valid relative path", line.key));
      paths->push_back(line.key);
    }
    return true;
  }

 private:
  static std::string* Field(std::string_view key, CAppPackage* package) {
    // The table is built on each call because it points into the package given. Returning the
    // member's address lets ReadPackage apply the same checks to each key.
    const std::pair<const char*, std::string*> fields[] = {
        {"Name", &package->strName},       {"Folder", &package->strFolder},     {"Source", &package->strSource},
        {"Program", &package->strProgram}, {"Shortcut", &package->strShortcut}, {"Once", &package->strOnceKey},
    };
    for (const auto& [name, field] : fields)
      if (platform::EqualsNoCase(key, name)) return field;
    return nullptr;
  }

  std::string m_sourceName;
  std::string* m_error;
};

}  // namespace

bool CAppPackage::FromIni(const CIniFile& ini, const std::string& sourceName, CAppPackage* package,
                          std::string* error) {
  *package = CAppPackage();
  PackageReader reader(sourceName, error);
  const CIniFile::Section* section = ini.Find(kPackageSection);
  if (!section) return reader.Fail(0, "no [Package] section");
  const CIniFile::Section* files = ini.Find(kFilesSection);
  const CIniFile::Section* once = ini.Find(kOnceSection);
  if (!reader.ReadPackage(*section, package) || !reader.ReadList(ini.Find(kFoldersSection), &package->folders) ||
      !reader.ReadList(files, &package->files) || !reader.ReadList(once, &package->onceFiles))
    return false;
  // The section may be absent or merely empty; only in the second case is there a line to name.
  if (package->files.empty()) return reader.Fail(files ? files->nLine : 0, "the package lists no file");
  // once cannot be null inside this branch, since onceFiles is filled only from that section.
  if (!package->onceFiles.empty() && package->strOnceKey.empty())
    return reader.Fail(once->nLine, "[Once] needs the key that records its files (Once= in [Package])");
  // The comparison ignores case, so Program=klemmick.EXE matches the listed Klemmick.exe.
  if (!package->strProgram.empty() &&
      std::none_of(package->files.begin(), package->files.end(),
                   [&](const std::string& file) { return platform::EqualsNoCase(file, package->strProgram); }))
    return reader.Fail(section->nLine, fmt::format("Program \"{}\" is not a listed file", package->strProgram));
  return true;
}

bool CAppPackage::Load(const std::string& iniPath, CAppPackage* package, std::string* error) {
  std::error_code ec;
  // file_size returns the largest possible value on an error, so a file whose size cannot be found
  // is refused by the same comparison.
  if (!fs::is_regular_file(iniPath, ec) || fs::file_size(iniPath, ec) > CIniFile::kMaxSize) {
    *error = fmt::format("{}: not a readable package file of at most {} bytes", iniPath, CIniFile::kMaxSize);
    return false;
  }
  std::ifstream in(iniPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CIniFile ini;
  // A stream that could not be opened is neither good nor at its end.
  if (!in.good() && !in.eof()) {
    *error = fmt::format("{}: cannot be read", iniPath);
    return false;
  }
  // The source folder is joined to the .ini file's folder only after FromIni has checked it as a
  // plain name: media/a.ini with Source=Klemmick gives media/Klemmick.
  if (!CIniFile::Parse(bytes, iniPath, &ini, error) || !FromIni(ini, iniPath, package, error)) return false;
  package->strSource = (fs::path(iniPath).parent_path() / package->strSource).string();
  return true;
}
