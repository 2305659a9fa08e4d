/*
 * Maps a desktop computer onto a host folder and starts programs in it. Open creates the folder
 * tree if needed, checks it and loads the registry before a CDesktop exists, so an instance always
 * has both. StartProcess translates a desktop path through the drive map, passes the folder on in
 * the child's environment so that the child finds the same desktop, and then adds a line to the
 * journal. ExpandStrings works from a fixed table and does not look at the host's environment.
 */
#include "installer/desktop/CDesktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/Text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kRegistryFolder = "registry";
constexpr const char* kDrivesFolder = "drives";
constexpr const char* kDeviceLink = "device";
constexpr const char* kStartJournal = "starts.log";
constexpr const char* kDefaultFolder = ".klemmick-desktop";

struct EnvironmentValue {
  const char* name;
  const char* value;
};

// The desktop's environment: where its system keeps programs and
// temporary files.
const EnvironmentValue kEnvironment[] = {
    {"SystemDrive", "C:"},     {"SystemRoot", "C:\\Windows"},
    {"windir", "C:\\Windows"}, {"ProgramFiles", "C:\\Program Files"},
    {"TEMP", "C:\\Temp"},      {"TMP", "C:\\Temp"},
};

// The folders of drive C: on a new desktop, and the drive that reaches the
// host's files.
const char* const kNewDesktopFolders[] = {"c/Program Files", "c/Windows", "c/Temp"};
constexpr const char* kHostDrive = "z";

const char* EnvironmentLookup(std::string_view name) {
  for (const EnvironmentValue& entry : kEnvironment)
    if (platform::EqualsNoCase(name, entry.name)) return entry.value;
  return nullptr;
}

// Backslashes are escaped as well, so that the fields can be restored: C:\temp becomes C:\\temp,
// and its "\t" cannot be taken for an escaped tab.
std::string EscapeField(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// The process environment with KLEMMICK_DESKTOP set to folder.
std::vector<std::string> ChildEnvironment(const std::string& folder) {
  // The '=' belongs to the prefix, so that only this exact variable is dropped and not one whose
  // name merely starts the same. Dropping it first avoids two entries for one name, of which the
  // child might see the old one.
  const std::string prefix = std::string(CDesktop::kFolderVariable) + "=";
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) env.emplace_back(*entry);
  env.push_back(prefix + folder);
  return env;
}

// Builds the null-terminated pointer array that posix_spawn expects. The pointers lead into the
// given strings, which must outlive the array and stay unchanged.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::string CDesktop::FolderFromEnvironment() {
  const char* folder = std::getenv(kFolderVariable);
  // A variable that is set but empty counts as unset. With no HOME either, the desktop folder lies
  // in the current directory.
  if (folder && *folder) return folder;
  const char* home = std::getenv("HOME");
  return (fs::path(home && *home ? home : ".") / kDefaultFolder).string();
}

// m_drives is built from m_folder, not from the parameter, which has been moved from by then. This
// relies on m_folder being declared before m_drives.
CDesktop::CDesktop(std::string folder, std::unique_ptr<platform::host::HostRegistry> registry)
    : m_folder(std::move(folder)),
      m_registry(std::move(registry)),
      m_drives((fs::path(m_folder) / kDrivesFolder).string()) {}

// Each step runs only while ec is clear, so the message gives the first failure. Folders made
// before it are left in place.
bool CDesktop::CreateNew(const std::string& folder, std::string* error) {
  const fs::path root(folder);
  std::error_code ec;
  fs::create_directories(root / kRegistryFolder, ec);
  for (const char* path : kNewDesktopFolders)
    if (!ec) fs::create_directories(root / kDrivesFolder / path, ec);
  if (!ec) fs::create_directory_symlink("/", root / kDrivesFolder / kHostDrive, ec);
  if (ec) *error = fmt::format("{}: cannot make a desktop here: {}", folder, ec.message());
  return !ec;
}

std::unique_ptr<CDesktop> CDesktop::Open(const std::string& folder, std::string* error) {
  const fs::path root = fs::absolute(folder);
  std::error_code ec;
  // Only a missing or empty folder is filled. Any other content must already have the desktop's
  // layout, so a mistyped path does not scatter folders among someone's files.
  const bool isNew = !fs::exists(root, ec) || fs::is_empty(root, ec);
  if (isNew && !CreateNew(root.string(), error)) return nullptr;
  if (!fs::is_directory(root / kRegistryFolder, ec) || !fs::is_directory(root / kDrivesFolder, ec)) {
    *error =
        fmt::format("{}: not a desktop folder (no {}/ or {}/ in it)", root.string(), kRegistryFolder, kDrivesFolder);
    return nullptr;
  }
  auto registry = platform::host::HostRegistry::Load((root / kRegistryFolder).string(), error);
  if (!registry) return nullptr;
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<CDesktop>(new CDesktop(root.string(), std::move(registry)));
}

std::string CDesktop::DeviceFolder() const { return (fs::path(m_folder) / kDeviceLink).string(); }

std::string CDesktop::TempFolder() const { return ExpandStrings("%TEMP%\\"); }

// Works from left to right on pairs of '%': "%TEMP%\x" becomes "C:\Temp\x". An unknown name is
// copied with both its signs, and the closing one does not open the next name, so "%X%TEMP%" stays
// as it is. Inserted values are not expanded again.
std::string CDesktop::ExpandStrings(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const size_t open = text.find('%');
    const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    // Reached with no '%' left or with a single unpaired one; the remaining text is appended
    // unchanged below.
    if (close == std::string_view::npos) break;
    const char* value = EnvironmentLookup(text.substr(open + 1, close - open - 1));
    out += text.substr(0, open);
    out += value ? std::string_view(value) : text.substr(open, close - open + 1);
    text.remove_prefix(close + 1);
  }
  return out + std::string(text);
}

bool CDesktop::StartProcess(const std::string& program, const std::vector<std::string>& args, std::string* error) {
  std::string host;
  if (!m_drives.ToHost(program, &host)) {
    *error = fmt::format("{}: no such drive or path on this desktop", program);
    return false;
  }
  // The program sees its desktop path as argv[0], and the journal records the same; the host path
  // serves only to find the file.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = ChildEnvironment(m_folder);
  std::vector<char*> argvPointers = PointersTo(argv);
  std::vector<char*> envPointers = PointersTo(env);
  pid_t pid = 0;
  // posix_spawn returns the error number itself rather than setting errno, which is why strerror
  // gets the result.
  const int result = ::posix_spawn(&pid, host.c_str(), nullptr, nullptr, argvPointers.data(), envPointers.data());
  if (result != 0) {
    *error = fmt::format("{}: {}", program, std::strerror(result));
    return false;
  }
  RecordStart(pid, argv);
  return true;
}

void CDesktop::RecordStart(int pid, const std::vector<std::string>& argv) const {
  std::string line = std::to_string(pid);
  for (const std::string& field : argv) line += "\t" + EscapeField(field);
  line += "\n";
  const std::string path = (fs::path(m_folder) / kStartJournal).string();
  // O_APPEND puts each write at the current end of the file, even with several writers. O_CLOEXEC
  // keeps the descriptor from leaking into a program started meanwhile by another thread.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // The program is already running, so a journal that cannot be opened does not turn the start
  // into a failure.
  if (fd < 0) return;
  // One write per line, so that lines of programs started at once stay whole.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}
