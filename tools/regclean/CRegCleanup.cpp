/*
 * Searches the registry for class registrations, installation records and file types whose targets
 * are gone, and for empty keys, and gathers them in a list the caller owns. Enumerate runs the
 * checks that the settings switch on; RunCheck sets m_dwMode and walks the subkeys of one key, and
 * OnKey hands each name to the check for that mode. Findings pass through the three Add... helpers
 * to Add, which refuses items already held and keeps m_entriesByItem in step with the list. The
 * installation check needs m_installed, its settings index and m_inUse built beforehand. Nothing
 * is deleted here.
 */
#include "tools/regclean/CRegCleanup.h"

#include <algorithm>

#include "app/AppLog.h"
#include "app/EnumRegistry.h"
#include "app/RegHelpers.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "tools/regclean/CRegEmptyKeyEnumerator.h"
#include "tools/regclean/SystemKeys.h"

using platform::kHKeyClassesRoot;
using platform::kHKeyCurrentUser;
using platform::kHKeyLocalMachine;
using platform::RegKey;

namespace {

constexpr const char* kClsidKey = "CLSID";
constexpr const char* kAppsKey = "Software\\Apps";
constexpr const char* kInprocServerKey = "CLSID\\%s\\InprocServer32";
constexpr const char* kAppKey = "Software\\Apps\\%s";
constexpr const char* kCommandKey = "%s\\Shell\\%s\\Command";
constexpr const char* kVerbKey = "%s\\Shell\\%s";
constexpr const char* kVerbOpen = "Open";
constexpr const char* kVerbOpenDoc = "OpenDoc";
constexpr const char* kInstallDir = "InstallDir";
constexpr const char* kInstl = "Instl";
constexpr const char* kCmdFile = "CmdFile";
constexpr const char* kCabFile = "CabFile";
constexpr const char* kIsvFile = "IsvFile";
// Installed by the system itself; never judged.
constexpr std::string_view kSystemApplication = "Microsoft Corp Pictures";
// Installation folders that are shared, so emptiness says nothing.
constexpr std::string_view kSharedFolders[] = {"\\", "\\Program Files", "\\Windows"};
constexpr const char* kAllFiles = "*.*";
constexpr char kExtensionMark = '.';
constexpr char kSeparator = '\\';
constexpr char kSpace = ' ';
// "Software\%s" alone is tried only for names longer than this.
constexpr size_t kShortestVendorlessName = 4;

// Gives the joined spelling of a name for settings keys: "Chess Game" becomes "ChessGame".
std::string WithoutSpaces(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != kSpace) result += c;
  return result;
}

[[nodiscard]] bool KeyExists(RegKey root, const std::string& path) {
  RegKey hKey;
  // A key that cannot be opened for whatever reason counts as absent, and so is not offered.
  if (platform::Registry::OpenKey(root, path, &hKey) != platform::kErrorSuccess) return false;
  platform::Registry::CloseKey(hKey);
  return true;
}

// A value that is there in any form: one the string reader refuses (too
// long, another type) is still not an empty entry.
[[nodiscard]] bool ValueExists(RegKey root, const std::string& path, std::string_view name) {
  RegKey hKey;
  if (platform::Registry::OpenKey(root, path, &hKey) != platform::kErrorSuccess) return false;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  const bool bExists = platform::Registry::QueryValue(hKey, name, &type, &data) == platform::kErrorSuccess;
  platform::Registry::CloseKey(hKey);
  return bExists;
}

// The subkeys a check goes through; 0 when the key cannot be read.
uint32_t SubKeyCount(RegKey root, std::string_view path) {
  RegKey hKey;
  if (platform::Registry::OpenKey(root, path, &hKey) != platform::kErrorSuccess) return 0;
  platform::RegKeyInfo info;
  const bool bRead = platform::Registry::QueryInfoKey(hKey, &info) == platform::kErrorSuccess;
  platform::Registry::CloseKey(hKey);
  return bRead ? info.dwSubKeys : 0;
}

bool HoldsSubkeys(RegKey root, const std::string& path) {
  RegKey hKey;
  if (platform::Registry::OpenKey(root, path, &hKey) != platform::kErrorSuccess) return false;
  platform::RegKeyInfo info;
  const bool bRead = platform::Registry::QueryInfoKey(hKey, &info) == platform::kErrorSuccess;
  platform::Registry::CloseKey(hKey);
  // If the key opened but could not be queried, it counts as holding subkeys: in doubt it is kept
  // off the list.
  return !bRead || info.dwSubKeys > 0;
}

bool IsSystemKey(std::string_view path) {
  for (std::string_view area : kSystemKeyAreas)
    if (platform::EqualsNoCase(path, area)) return true;
  return false;
}

// A key that holds a vendor's products or the system's own keys: one of the
// system's areas, or a key right below "Software" that holds keys (the
// one-level candidates take a name's tail, which may be a vendor's name).
bool IsVendorKey(RegKey root, const std::string& candidate) {
  if (IsSystemKey(candidate)) return true;
  // Counts separators to tell the levels apart: "Software\Game" has one, "Software\My\Game" has
  // two and is not tested for subkeys.
  const bool bOneLevel = std::count(candidate.begin(), candidate.end(), kSeparator) == 1;
  return bOneLevel && HoldsSubkeys(root, candidate);
}

bool IsSharedFolder(std::string_view folder) {
  // The root "\" is compared as it stands, since stripping its backslash would leave nothing;
  // "\Windows\" is stripped so that it matches "\Windows".
  const std::string path = folder.size() > 1 ? CFSUtil::StripTrailingBackslash(folder) : std::string(folder);
  for (std::string_view shared : kSharedFolders)
    if (platform::EqualsNoCase(path, shared)) return true;
  return false;
}

// Stops at the first file of a folder tree.
class FileFinder : public IEnumFS {
 public:
  bool EnumItemFS(const platform::FindData& data, const std::string& folder) override {
    if (!(data.dwFileAttributes & platform::kAttrDirectory)) m_bFound = true;
    // The answer turns false with the first file, which ends the walk. The flag is not reset, so
    // each search needs a new finder.
    return !m_bFound;
  }
  // Attributes alone decide the search, so no further details of the files are requested.
  bool WantsDetails(const platform::FindData&, const std::string&) override { return false; }
  bool Found() const { return m_bFound; }

 private:
  bool m_bFound = false;
};

// Subfolders do not count as files: a tree made only of empty folders gives false.
bool HoldsFiles(const std::string& folder) {
  FileFinder finder;
  CFSUtil::EnumerateFS(folder, kAllFiles, &finder, true);
  return finder.Found();
}

}  // namespace

CRegCleanup::CRegCleanup() = default;

// Indexes what the list already holds, so that Add recognises those items too. The index stores
// positions, so after entries are removed or moved outside this class it must be rebuilt by
// calling this again. Null detaches the list, and Add then refuses everything.
void CRegCleanup::SetEntries(std::vector<REGCLEANUPENTRY>* pEntries) {
  m_pEntries = pEntries;
  m_entriesByItem.clear();
  if (!m_pEntries) return;
  for (size_t i = 0; i < m_pEntries->size(); ++i) m_entriesByItem[ItemKey((*m_pEntries)[i])].push_back(i);
}

std::string CRegCleanup::ReasonText(uint32_t dwReason, std::string_view argument) {
  // The reason serves as an offset into the string table, so the reason texts must follow in the
  // order of the reason numbers. A number past the last text falls back to the text for no reason.
  const uint32_t nID = kStrReasonNone + dwReason;
  if (dwReason == kReasonNone || nID > kStrReasonEmptyKey) return LoadStringText(kStrReasonNone);
  return FormatText(LoadStringText(nID), argument);
}

void CRegCleanup::Notify(uint32_t dwEvent) {
  if (m_pSink) m_pSink->Notify(nullptr, nullptr, 0, 0, dwEvent, 0, 0);
}

bool CRegCleanup::Enumerate() {
  LogInfo("CRegCleanup::Enumerate()...");
  if (m_pEntries) m_pEntries->clear();
  // The index goes together with the list, because its positions would otherwise point at entries
  // that are gone.
  m_entriesByItem.clear();
  m_dwInvalidKeys = m_dwInvalidValues = m_dwDeadFiles = 0;
  if (m_settings.dwCLSIDs) {
    Notify(kEventRegCheckComClasses);
    LogNotice("Enumerating CLSIDs...");
    RunCheck(kModeComClasses, kHKeyClassesRoot, kClsidKey);
  }
  if (m_settings.dwBadAppInfo) {
    Notify(kEventRegCheckInstallations);
    LogNotice("Enumerating application installations...");
    // The order matters: the settings index and CFilesInUse are both made from this list, and the
    // check that follows consults both.
    m_installed = InstalledApplications();
    IndexSettingsKeysOfInstalled();
    m_inUse = std::make_unique<CFilesInUse>(m_installed);
    RunCheck(kModeInstallations, kHKeyLocalMachine, kAppsKey);
  }
  if (m_settings.dwInvalidMimeTypes) {
    Notify(kEventRegCheckFileTypes);
    LogNotice("Enumerating ShellOpen keys...");
    RunCheck(kModeFileTypes, kHKeyClassesRoot, "");
  }
  // Runs after the other checks, so a key one of them has already listed is refused by Add and
  // keeps its first reason.
  if (m_settings.dwEmptyKeys) {
    Notify(kEventRegCheckEmptyKeys);
    CheckEmptyKeys();
  }
  // With no mode set, OnKey passes names to no check.
  m_dwMode = kModeNone;
  LogInfo("CRegCleanup::Enumerate()");
  return true;
}

void CRegCleanup::RunCheck(uint32_t dwMode, RegKey root, std::string_view path) {
  m_dwMode = dwMode;
  m_dwKeys = 0;
  // Counting opens the key once more, so it is done only when someone follows the progress.
  m_dwKeysTotal = m_pProgress ? SubKeyCount(root, path) : 0;
  // Lets TellProgress report the finds of this check alone: with 12 found before and 15 now, it
  // tells 3.
  m_dwFoundBefore = FoundCount();
  TellProgress();
  if (!EnumRegistryKeys(this, root, path))
    LogWarning("  The subkeys of %s\\%s could not be listed, the check passes over them", RegRootText(root), path);
  // OnKey reports only at multiples of kRegScanProgressStep, so this last call delivers the keys
  // counted since then.
  TellProgress();
}

void CRegCleanup::TellProgress() {
  if (m_pProgress) m_pProgress->OnKeysExamined(m_dwKeys, m_dwKeysTotal, FoundCount() - m_dwFoundBefore);
}

bool CRegCleanup::OnKey(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  // Counted before the test, so the first report within the walk comes when a full step of keys
  // has been met.
  if (++m_dwKeys % kRegScanProgressStep == 0) TellProgress();
  switch (m_dwMode) {
    case kModeComClasses: CheckComClass(item.strName); break;
    case kModeInstallations: CheckInstallation(item.strName); break;
    case kModeFileTypes: CheckFileType(item.strName); break;
    default: break;
  }
  return true;
}

bool CRegCleanup::OnValue(const REGENUMITEM& item) {
  CSystem::KeepAwake();
  return true;
}

// Entries that name one item have one key; a shared key is told apart by
// IsSameItem.
std::string CRegCleanup::ItemKey(const REGCLEANUPENTRY& entry) {
  // Starts the key with the kind and a letter, so that a key and a value under the same path do
  // not meet in the index.
  std::string key = std::to_string(entry.dwKind) + (entry.bIsValue ? "v" : "k");
  // A file has neither root nor value name, so both are left out for it; for registry items the
  // same path under two roots gives two keys.
  if (!entry.IsFile()) key += std::to_string(entry.hRoot);
  // The null character keeps path and value name apart: path "A" with value "BC" differs from path
  // "AB" with value "C". Folding brings spellings that differ only in case to one key.
  key += '\0' + platform::FoldCase(entry.strPath);
  if (!entry.IsFile()) key += '\0' + platform::FoldCase(entry.strValueName);
  return key;
}

bool CRegCleanup::Holds(const REGCLEANUPENTRY& entry) const {
  const auto same = m_entriesByItem.find(ItemKey(entry));
  if (!m_pEntries || same == m_entriesByItem.end()) return false;
  // Compares only the entries that share the folded key, so the whole list need not be searched
  // for each addition.
  return std::any_of(same->second.begin(), same->second.end(),
                     [&](size_t i) { return (*m_pEntries)[i].IsSameItem(entry); });
}

bool CRegCleanup::Add(const REGCLEANUPENTRY& entry) {
  if (!m_pEntries || Holds(entry)) return false;
  // Must come before the append: the size at this moment is the position the new entry gets, for
  // example 5 when five entries are held.
  m_entriesByItem[ItemKey(entry)].push_back(m_pEntries->size());
  m_pEntries->push_back(entry);
  return true;
}

bool CRegCleanup::AddInvalidKey(RegKey root, std::string_view path, uint32_t dwReason, std::string_view argument) {
  REGCLEANUPENTRY entry;
  entry.hRoot = root;
  entry.strPath = path;
  entry.dwReason = dwReason;
  entry.strArgument = argument;
  // An item that Add refuses is not counted, so a key reached by several routes raises the total
  // once. The value and file helpers below work the same way.
  if (!Add(entry)) return false;
  ++m_dwInvalidKeys;
  return true;
}

bool CRegCleanup::AddInvalidValue(RegKey root, std::string_view path, std::string_view valueName,
                                  uint32_t dwReason, std::string_view argument) {
  REGCLEANUPENTRY entry;
  entry.bIsValue = 1;
  entry.hRoot = root;
  entry.strPath = path;
  entry.strValueName = valueName;
  entry.dwReason = dwReason;
  entry.strArgument = argument;
  if (!Add(entry)) return false;
  ++m_dwInvalidValues;
  return true;
}

bool CRegCleanup::AddDeadFile(std::string_view path, uint32_t dwReason, std::string_view argument) {
  REGCLEANUPENTRY entry;
  entry.dwKind = kCleanupFile;
  entry.strPath = path;
  entry.dwReason = dwReason;
  entry.strArgument = argument;
  if (!Add(entry)) return false;
  ++m_dwDeadFiles;
  return true;
}

void CRegCleanup::CheckComClass(const std::string& clsid) {
  std::string server;
  // A class without a readable in-process server names no file to judge and is passed over.
  if (!RegReadString(&server, FormatText(kInprocServerKey, clsid), kRegDefaultValueName, kHKeyClassesRoot)) return;
  // Only a definite miss counts; a server on a card that is not inserted gives kCannotVerify and
  // is left alone.
  if (m_files.FindWithWindows(server) != CFileCheck::kMissing) return;
  LogNotice("  Invalid CLSID entry: CLSID=\"%s\", missing InprocServer32=\"%s\"...", clsid, server);
  // The entry names the whole class key, not just its InprocServer32 subkey.
  AddInvalidKey(kHKeyClassesRoot, FormatText("%s\\%s", kClsidKey, clsid), kReasonMissingClsidTarget, server);
}

// Writes *pdwInstl only when it answers kRead; callers set it to 0 first. A key that cannot be
// opened and a value that cannot be queried both give kMissing.
CRegCleanup::Instl CRegCleanup::ReadInstl(const std::string& key, uint32_t* pdwInstl) {
  RegKey hKey;
  if (platform::Registry::OpenKey(kHKeyLocalMachine, key, &hKey) != platform::kErrorSuccess) return Instl::kMissing;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  const uint32_t error = platform::Registry::QueryValue(hKey, kInstl, &type, &data);
  platform::Registry::CloseKey(hKey);
  if (error != platform::kErrorSuccess) return Instl::kMissing;
  // Exactly four bytes of the number type are required, because the lines below read four. They
  // are put together lowest byte first, so 01 00 00 00 gives 1.
  if (type != platform::kRegDword || data.size() != sizeof(uint32_t)) return Instl::kNotANumber;
  *pdwInstl = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
              static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  return Instl::kRead;
}

std::vector<std::string> CRegCleanup::InstalledApplications() {
  std::vector<std::string> installed;
  RegKey hKey;
  if (platform::Registry::OpenKey(kHKeyLocalMachine, kAppsKey, &hKey) != platform::kErrorSuccess) return installed;
  std::string name;
  // The first error of any kind ends the listing, including the one that says there are no more
  // subkeys.
  for (uint32_t i = 0; platform::Registry::EnumKey(hKey, i, &name) == platform::kErrorSuccess; ++i) {
    uint32_t dwInstl = 0;
    // Needs a readable number other than zero; a missing "Instl" counts as not installed, just as
    // in CheckInstallation.
    if (ReadInstl(FormatText(kAppKey, name), &dwInstl) == Instl::kRead && dwInstl != 0) installed.push_back(name);
  }
  platform::Registry::CloseKey(hKey);
  return installed;
}

void CRegCleanup::CheckInstallation(const std::string& application) {
  const std::string key = FormatText(kAppKey, application);
  std::string folder;
  // A record without a readable InstallDir is not judged at all, even when its "Instl" is 0.
  if (platform::EqualsNoCase(application, kSystemApplication) ||
      !RegReadString(&folder, key, kInstallDir, kHKeyLocalMachine))
    return;
  uint32_t dwInstl = 0;
  // A missing value leaves dwInstl at 0 and so continues into the branch for uninstalled
  // applications. A value of the wrong form ends the check, because it says neither yes nor no.
  switch (ReadInstl(key, &dwInstl)) {
    case Instl::kMissing:
      LogNotice("  \"Instl\" value missing for application \"%s\", assuming application is not installed...",
                application);
      break;
    case Instl::kNotANumber:
      LogWarning("  \"Instl\" value of application \"%s\" is not a 32-bit number, skipping the application...",
                 application);
      return;
    case Instl::kRead: break;
  }
  // For an uninstalled application the folder is not examined: its record, setup file and settings
  // are considered whatever is still on the device.
  if (dwInstl == 0) {
    LogNotice("  Application \"%s\" is uninstalled, key \"%s\" no longer needed...", application, key);
    AddInvalidKey(kHKeyLocalMachine, key, kReasonNotInstalledProperly, application);
    CheckSetupFile(application, key, kReasonIsvFileUninstalled,
                   "  IsvFile \"%s\" for uninstalled application \"%s\" should be deleted...");
    FindOrphanedSettings(application);
    return;
  }
  bool bBroken = false;
  CheckInstalledFolder(application, key, folder, &bBroken);
  // A single missing CmdFile or CabFile does not set the flag, so the record itself and the
  // settings are then left alone.
  if (!bBroken) return;
  AddInvalidKey(kHKeyLocalMachine, key, kReasonMissingInstallation, application);
  CheckSetupFile(application, key, kReasonIsvFileCorrupt,
                 "  IsvFile \"%s\" for application \"%s\" should be deleted (corrupted installation)...");
  FindOrphanedSettings(application);
}

void CRegCleanup::CheckInstalledFolder(const std::string& application, const std::string& key,
                                       const std::string& folder, bool* pbBroken) {
  switch (m_files.FindFolder(folder)) {
    case CFileCheck::kMissing:
      LogNotice("  Corrupted installation: application=\"%s\", missing installation folder \"%s\"...", application,
                folder);
      *pbBroken = true;
      return;
    case CFileCheck::kCannotVerify:
      LogNotice("  Installation folder \"%s\" of application \"%s\" is on a card that is not inserted...", folder,
                application);
      // Returns without setting the flag and without judging CmdFile and CabFile, so an
      // application on an absent card gets no entries.
      return;
    case CFileCheck::kExists: break;
  }
  // Shared folders are ruled out first, which also spares a walk through their trees.
  if (!IsSharedFolder(folder) && !HoldsFiles(folder)) {
    LogNotice("  Corrupted installation: application=\"%s\", no files in installation folder \"%s\"...",
              application, folder);
    *pbBroken = true;
  }
  // Reached even when the folder proved empty, so one application can have its values listed as
  // well as its whole record.
  CheckInstalledFile(application, key, kCmdFile, kReasonMissingCmdFile,
                     "  Invalid CmdFile entry: application=\"%s\", CmdFile=\"%s\"...");
  CheckInstalledFile(application, key, kCabFile, kReasonMissingCabFile,
                     "  Invalid CabFile entry: application=\"%s\", CabFile=\"%s\"...");
}

void CRegCleanup::CheckInstalledFile(const std::string& application, const std::string& key,
                                     std::string_view valueName, uint32_t dwReason, std::string_view message) {
  std::string file;
  if (!RegReadString(&file, key, valueName, kHKeyLocalMachine)) return;
  if (m_files.Find(file) != CFileCheck::kMissing) return;
  // The message takes the application first and the file second; the messages given to
  // CheckSetupFile take them the other way round.
  LogNotice(message, application, file);
  // Offers only the value that names the missing file; the rest of the record stays.
  AddInvalidValue(kHKeyLocalMachine, key, valueName, dwReason, file);
}

// The setup file is offered only while it is an ordinary file of the
// device, named by its full path (a relative name has no place to be
// looked for), and used by nothing: never a folder, a file of the ROM, the
// program's own or an installed application's.
void CRegCleanup::CheckSetupFile(const std::string& application, const std::string& key, uint32_t dwReason,
                                 std::string_view message) {
  std::string file;
  if (!RegReadString(&file, key, kIsvFile, kHKeyLocalMachine) || file.empty()) return;
  // Logged before the setting is looked at, so the file is mentioned even when dead files are not
  // to be listed.
  LogNotice(message, file, application);
  if (!m_settings.dwInvalidFiles) return;
  std::string path;
  // The canonical form is also what CFilesInUse::Contains expects, so this has to come before that
  // question.
  if (!platform::DevicePath::MakeCanonical(file, platform::DevicePath::Relative::kRefused, &path)) {
    LogNotice("  IsvFile \"%s\" of application \"%s\" is not a full device path, not listed...", file,
              application);
    return;
  }
  if (!CFileCheck::IsOrdinaryFile(path)) {
    LogNotice("  IsvFile \"%s\" of application \"%s\" is not an ordinary file of the device, not listed...", file,
              application);
    return;
  }
  // The application is passed as the exception because its own record names this very file: a
  // broken installation still counts as installed, and without the exception its setup file would
  // always seem to be in use.
  if (m_inUse && m_inUse->Contains(path, application)) {
    LogNotice("  IsvFile \"%s\" of application \"%s\" belongs to the program or an installed application, not "
              "listed...",
              file, application);
    return;
  }
  AddDeadFile(path, dwReason, application);
}

// Splits the name at each space and tries the left part as vendor and the right as product. "My
// Chess Game" gives, below "Software", "My\Chess Game", "Chess Game", "My\ChessGame" and
// "ChessGame" from the first space, then "My Chess\Game" and "MyChess\Game" from the second. A
// name without spaces gives no candidates.
std::vector<std::string> CRegCleanup::SettingsKeyCandidates(std::string_view application) {
  std::vector<std::string> candidates;
  const auto both = [&](std::string_view left, std::string_view right) {
    // A space at either end of the name leaves one part empty, and a path with an empty part is
    // not tried.
    if (!left.empty() && !right.empty()) candidates.push_back(FormatText("Software\\%s\\%s", left, right));
  };
  const auto one = [&](std::string_view name) {
    if (!name.empty()) candidates.push_back(FormatText("Software\\%s", name));
  };
  for (size_t i = application.find(kSpace); i != std::string_view::npos; i = application.find(kSpace, i + 1)) {
    const std::string_view left = application.substr(0, i);
    const std::string_view right = application.substr(i + 1);
    const std::string leftJoined = WithoutSpaces(left);
    const std::string rightJoined = WithoutSpaces(right);
    const bool bLeftSpaces = left.find(kSpace) != std::string_view::npos;
    const bool bRightSpaces = right.find(kSpace) != std::string_view::npos;
    both(left, right);
    // The length is counted in UTF-16 units and must exceed four, so "Game" is not tried alone but
    // "Chess" is.
    if (platform::Utf16Length(right) > kShortestVendorlessName) one(right);
    // Joined spellings are added only where the part holds a space; otherwise they would repeat a
    // candidate already made.
    if (bLeftSpaces && bRightSpaces) both(leftJoined, rightJoined);
    if (bRightSpaces) both(left, rightJoined);
    if (bLeftSpaces) both(leftJoined, right);
    if (bRightSpaces && platform::Utf16Length(rightJoined) > kShortestVendorlessName) one(rightJoined);
  }
  return candidates;
}

// Every key at or above a candidate of an installed application leads to
// that application; the path's own spelling is checked in
// IsSettingsKeyOfOther.
void CRegCleanup::IndexSettingsKeysOfInstalled() {
  m_settingsKeysOfInstalled.clear();
  for (size_t i = 0; i < m_installed.size(); ++i) {
    for (const std::string& theirs : SettingsKeyCandidates(m_installed[i])) {
      // Enters each prefix that ends at a separator and then the whole path: "Software\My\Game" is
      // filed under "Software", "Software\My" and itself, all folded. At the end of the path the
      // search gives npos, for which substr returns the full text.
      for (size_t end = theirs.find(kSeparator);; end = theirs.find(kSeparator, end + 1)) {
        std::vector<size_t>& others = m_settingsKeysOfInstalled[platform::FoldCase(theirs.substr(0, end))];
        // Candidates of one application share prefixes. Applications are handled in order, so
        // looking at the last number is enough to keep each one from being filed twice.
        if (others.empty() || others.back() != i) others.push_back(i);
        if (end == std::string::npos) break;
      }
    }
  }
}

// A key where another installed application may keep its settings (or one
// above it) is not offered: deleting it would take that application's
// settings with it.
bool CRegCleanup::IsSettingsKeyOfOther(const std::string& application, const std::string& candidate) const {
  // The folded index quickly rules out candidates that no installed application touches; the
  // costlier comparison below runs only for the rest.
  const auto found = m_settingsKeysOfInstalled.find(platform::FoldCase(candidate));
  if (found == m_settingsKeysOfInstalled.end()) return false;
  for (size_t i : found->second) {
    const std::string& other = m_installed[i];
    // The application being judged may itself be in the installed list when its installation is
    // broken, and its own settings must not block the finding.
    if (platform::EqualsNoCase(other, application)) continue;
    for (const std::string& theirs : SettingsKeyCandidates(other)) {
      // Matches when the other application's key is the candidate or lies below it, since deleting
      // a key takes its subkeys along.
      if (!CFSUtil::PathMatch(theirs, candidate, true)) continue;
      LogNotice("  Settings key \"%s\" may belong to installed application \"%s\", not listed...", candidate, other);
      return true;
    }
  }
  return false;
}

void CRegCleanup::FindOrphanedSettings(const std::string& application) {
  if (!m_settings.dwOrphanedSetting) return;
  for (const std::string& candidate : SettingsKeyCandidates(application)) {
    // Each root is judged separately, so a candidate can be held back under one and listed under
    // the other.
    for (RegKey root : {kHKeyLocalMachine, kHKeyCurrentUser}) {
      if (!KeyExists(root, candidate)) continue;
      // Asked per root, because the same path may hold other products' keys in one root and none
      // in the other.
      if (IsVendorKey(root, candidate)) {
        LogNotice("  Key \"%s\" holds the keys of other products or of the system, not listed...",
                  RegKeyToText(root, candidate));
        continue;
      }
      if (IsSettingsKeyOfOther(application, candidate)) continue;
      LogNotice("  Found orphaned settings for application \"%s\" under \"%s\"", application,
                RegKeyToText(root, candidate));
      AddInvalidKey(root, candidate, kReasonOrphanedSettings, application);
    }
  }
}

// Judges one verb of a type. kValid also covers a verb that is not there and a program that cannot
// be verified, so it means only that there is nothing to report.
CRegCleanup::Command CRegCleanup::CheckCommand(const std::string& type, std::string_view verb,
                                               std::string* command) const {
  const std::string commandKey = FormatText(kCommandKey, type, verb);
  if (RegReadString(command, commandKey, kRegDefaultValueName, kHKeyClassesRoot)) {
    std::string program;
    return m_files.FindProgram(*command, &program) == CFileCheck::kMissing ? Command::kInvalid : Command::kValid;
  }
  // The value is there but could not be read as text, so the verb is neither empty nor provably
  // wrong.
  if (ValueExists(kHKeyClassesRoot, commandKey, kRegDefaultValueName)) return Command::kValid;
  // When the check for empty keys is switched on, verbs without a command are left to it;
  // otherwise they are reported here if their own setting asks for it.
  if (m_settings.dwEmptyOpenKeys && !m_settings.dwEmptyKeys &&
      KeyExists(kHKeyClassesRoot, FormatText(kVerbKey, type, verb)))
    return Command::kEmpty;
  return Command::kValid;
}

void CRegCleanup::CheckFileType(const std::string& name) {
  // A name such as ".txt" is an extension whose default value names the type to judge; any other
  // name is judged as a type itself.
  const bool bExtension = !name.empty() && name[0] == kExtensionMark;
  std::string type = name;
  // An extension that names no type leads to no command, so there is nothing to judge.
  if (bExtension && (!RegReadString(&type, name, kRegDefaultValueName, kHKeyClassesRoot) || type.empty())) return;
  // A type names one key beside the extension; a path would reach elsewhere.
  if (type.find(kSeparator) != std::string::npos) {
    LogWarning("  File type \"%s\" of \"%s\" is not a key name, skipping it...", type, name);
    return;
  }
  std::string openCommand;
  std::string openDocCommand;
  // Both verbs are judged before anything is added, because two invalid commands are treated
  // differently from one.
  const Command open = CheckCommand(type, kVerbOpen, &openCommand);
  const Command openDoc = CheckCommand(type, kVerbOpenDoc, &openDocCommand);
  if (open == Command::kEmpty)
    LogNotice("  Empty ShellOpen\\Open appplication \"%s\" for file type \"%s\"...", openCommand, type);
  if (open == Command::kInvalid)
    LogNotice("  Invalid ShellOpen\\Open appplication \"%s\" for file type \"%s\"...", openCommand, type);
  if (openDoc == Command::kEmpty)
    LogNotice("  Empty ShellOpen\\OpenDoc appplication \"%s\" for file type \"%s\"...", openDocCommand, type);
  if (openDoc == Command::kInvalid)
    LogNotice("  Invalid ShellOpen\\OpenDoc appplication \"%s\" for file type \"%s\"...", openDocCommand, type);

  // With neither command usable the type as a whole is offered. The verb keys lie below it, so the
  // return keeps them from being listed as well.
  if (open == Command::kInvalid && openDoc == Command::kInvalid) {
    AddInvalidKey(kHKeyClassesRoot, type, kReasonInvalidMimeType, type);
    // The extension is a separate key beside the type and would otherwise go on naming a type
    // offered for removal. For a plain type name this is skipped, as name and type are the same
    // key.
    if (bExtension) AddInvalidKey(kHKeyClassesRoot, name, kReasonInvalidExtension, name);
    return;
  }
  const std::string openKey = FormatText(kVerbKey, type, kVerbOpen);
  const std::string openDocKey = FormatText(kVerbKey, type, kVerbOpenDoc);
  // Here at least one verb is not invalid, so only the verb keys at fault are offered: with a
  // missing program for Open and none registered for OpenDoc, just "Shell\Open" is listed. Several
  // extensions can lead to one type; Add then refuses the repeats.
  if (open == Command::kEmpty) AddInvalidKey(kHKeyClassesRoot, openKey, kReasonEmptyOpen, type);
  if (open == Command::kInvalid) AddInvalidKey(kHKeyClassesRoot, openKey, kReasonMissingOpen, type);
  if (openDoc == Command::kEmpty) AddInvalidKey(kHKeyClassesRoot, openDocKey, kReasonEmptyOpenDoc, type);
  if (openDoc == Command::kInvalid) AddInvalidKey(kHKeyClassesRoot, openDocKey, kReasonMissingOpenDoc, type);
}

// Does not use RunCheck or OnKey: the scanner makes its own walk and reports its own progress. Its
// results are added only after the walk has ended, through AddInvalidKey, so repeats are dropped
// and the totals stay right.
void CRegCleanup::CheckEmptyKeys() {
  CRegEmptyKeyEnumerator scanner;
  scanner.SetProgress(m_pProgress);
  scanner.EnumerateAll();
  for (const CRegEmptyKeyEnumerator::Entry& entry : scanner.Entries())
    AddInvalidKey(entry.hRoot, entry.strPath, kReasonEmptyKey, "");
}
