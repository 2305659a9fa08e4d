/*
 * Looks up paths that registry entries name and tells whether each is there, gone, or beyond
 * judging because its card is out. The constructor gathers the card folder names once. A path that
 * a lookup does not find goes through Judge, which asks IsOnAbsentCard before it says missing. The
 * name list is the only state, so cards are known as of construction while files are looked up
 * afresh at every call.
 */
#include "tools/regclean/CFileCheck.h"

#include "app/FormatText.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "storage/FATTweak.h"

namespace {

constexpr std::string_view kWindowsFolder = "\\Windows\\%s";
constexpr std::string_view kDocumentRunsItself = "%1";
constexpr std::string_view kCardProfilesKey = "System\\StorageManager\\Profiles";
constexpr char kQuote = '"';
constexpr char kSpace = ' ';
constexpr char kSeparator = '\\';
// The closing quote of a quoted program is looked for from here on.
constexpr size_t kClosingQuoteFrom = 2;
// One of these bits is enough: IsOrdinaryFile tests for any overlap with the mask.
constexpr uint32_t kRomAttributes = platform::kAttrInRom | platform::kAttrRomModule | platform::kAttrRomStaticRef;

uint32_t Attributes(std::string_view path) { return platform::FileSystem::GetAttributes(path); }

bool Exists(std::string_view path) { return Attributes(path) != platform::kInvalidFileAttributes; }

bool ExistsWithWindows(std::string_view path) {
  return Exists(path) || Exists(FormatText(kWindowsFolder, path));
}

// Every storage manager profile names the folder its cards are mounted at.
std::vector<std::string> CardFolderNames() {
  std::vector<std::string> names = {CFATTweak::GetFolder("")};
  platform::RegKey hKey;
  if (platform::Registry::OpenKey(platform::kHKeyLocalMachine, kCardProfilesKey, &hKey) != platform::kErrorSuccess)
    return names;
  std::string profile;
  for (uint32_t i = 0; platform::Registry::EnumKey(hKey, i, &profile) == platform::kErrorSuccess; ++i)
    names.push_back(CFATTweak::GetFolder(profile));
  platform::Registry::CloseKey(hKey);
  return names;
}

// "\Storage Card\App\a.exe" gives "Storage Card". A name with no separator after it, as in
// "\a.exe", does not count as a folder and gives an empty view.
std::string_view FirstFolder(std::string_view path) {
  const size_t start = path.find_first_not_of(kSeparator);
  if (start == std::string_view::npos) return {};
  const size_t end = path.find(kSeparator, start);
  if (end == std::string_view::npos) return {};
  return path.substr(start, end - start);
}

// A second card of a profile is mounted with a number after the name.
std::string_view WithoutNumber(std::string_view name) {
  const size_t end = name.find_last_not_of("0123456789");
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

}  // namespace

CFileCheck::CFileCheck() {
  // An empty name must stay out: WithoutNumber turns a folder such as "123" into an empty text,
  // which would then match and pass for a card.
  for (std::string& name : CardFolderNames())
    if (!name.empty()) m_cardFolders.push_back(std::move(name));
}

CFileCheck::Verdict CFileCheck::Judge(bool bExists, std::string_view path) const {
  if (bExists) return kExists;
  return IsOnAbsentCard(path) ? kCannotVerify : kMissing;
}

CFileCheck::Verdict CFileCheck::Find(std::string_view path) const { return Judge(Exists(path), path); }

CFileCheck::Verdict CFileCheck::FindWithWindows(std::string_view path) const {
  return Judge(ExistsWithWindows(path), path);
}

CFileCheck::Verdict CFileCheck::FindFolder(std::string_view path) const {
  const uint32_t attributes = Attributes(path);
  return Judge(attributes != platform::kInvalidFileAttributes && (attributes & platform::kAttrDirectory), path);
}

CFileCheck::Verdict CFileCheck::FindProgram(std::string_view command, std::string* program) const {
  if (!command.empty() && command[0] == kQuote) {
    const size_t close = command.find(kQuote, kClosingQuoteFrom);
    *program = command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    if (*program == kDocumentRunsItself) return kExists;
    return FindWithWindows(*program);
  }
  *program = command.substr(0, command.find(kSpace));
  if (*program == kDocumentRunsItself) return kExists;
  // Tries the whole command, then cuts at the last space, the one before it, and so on: "\My
  // App\a.exe -x" fails whole and is found as "\My App\a.exe". The end > 0 test keeps end - 1 from
  // wrapping round.
  for (size_t end = command.size(); end != std::string_view::npos && end > 0; end = command.rfind(kSpace, end - 1)) {
    if (ExistsWithWindows(command.substr(0, end))) {
      *program = command.substr(0, end);
      return kExists;
    }
  }
  // The whole command is judged, not *program: for "\Storage Card\a.exe" the first word is only
  // "\Storage", which would hide the card folder.
  return Judge(false, command);
}

bool CFileCheck::IsOnAbsentCard(std::string_view path) const {
  const std::string_view first = FirstFolder(path);
  // If the first folder is there, the card is in, and a file not found on it is really missing.
  if (first.empty() || Exists(FormatText("\\%s", first))) return false;
  for (const std::string& card : m_cardFolders)
    if (platform::EqualsNoCase(WithoutNumber(first), card)) return true;
  return false;
}

bool CFileCheck::IsOrdinaryFile(std::string_view path) {
  const uint32_t attributes = Attributes(path);
  return attributes != platform::kInvalidFileAttributes &&
         !(attributes & (platform::kAttrDirectory | kRomAttributes));
}
