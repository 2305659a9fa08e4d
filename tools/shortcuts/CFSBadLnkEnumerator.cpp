/*
 * Walks a folder tree for .lnk files and records those that cannot be read as a link or whose
 * target does not exist. EnumBadLnkFiles clears the last results and hands this object to the file
 * system walk; EnumItemFS filters what the walk reports, and CheckLinkFile reads, parses and
 * judges each link that is left. The skip flags are consulted for every file, so ApplySettings
 * belongs before the walk. FixInvalidLnk stands apart from the walk: it replaces the content of
 * one shortcut and uses none of the collected results.
 */
#include "tools/shortcuts/CFSBadLnkEnumerator.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/System.h"
#include "platform/Device.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/shortcuts/LinkFile.h"

namespace {

constexpr const char* kAllFiles = "*.*";
constexpr std::string_view kLinkExtension = ".lnk";
// Paths this short cannot hold a name and the extension.
constexpr size_t kShortestLinkPath = 4;
constexpr uint32_t kWindowsFolder = 0;

// The length is tested first, as the subtraction would wrap around for a shorter path. "A.LNK" has
// 5 characters, so the comparison starts at 1 and matches without regard to case.
bool HasLinkExtension(std::string_view path) {
  return path.size() >= kLinkExtension.size() &&
         platform::EqualsNoCase(path.substr(path.size() - kLinkExtension.size()), kLinkExtension);
}

// An empty target names nothing, whatever a search for it would find.
// A target is looked for in canonical form, so that its "." and ".." steps
// are followed (one above the root names nothing).
[[nodiscard]] bool TargetExists(const std::string& target) {
  const std::string path = CFSUtil::CanonicalOrEmpty(target, CFSUtil::Relative::kFromRoot);
  return !path.empty() && CFSUtil::FileExists(path);
}

}  // namespace

std::string LinkFileEntry::FullPath() const { return CFSUtil::JoinPath(strFolder, strName); }

void CFSBadLnkEnumerator::ApplySettings(const ShortcutFinderSettings& s) {
  bSkipRAM = s.dwSkipRAM;
  bSkipStorageCards = s.dwSkipStorage;
}

bool CFSBadLnkEnumerator::EnumItemFS(const platform::FindData& data, const std::string& folder) {
  // The abort flag is the only thing that makes this return false; an item that is filtered out
  // returns true so that the walk goes on.
  if (m_bAbort) return false;
  if (data.dwFileAttributes & platform::kAttrDirectory) return true;
  CSystem::KeepAwake();
  const std::string path = CFSUtil::JoinPath(folder, data.strFileName);
  // Counted in UTF-16 units, not in the bytes of the UTF-8 path. "\.lnk" has five and passes.
  if (platform::Utf16Length(path) <= kShortestLinkPath) return true;
  const bool bOnCard = CFSUtil::IsOnMountedVolume(path);
  // A file lies either on a mounted volume or not, and each flag drops one side; with both set no
  // link is checked.
  if ((bOnCard && bSkipStorageCards) || (!bOnCard && bSkipRAM)) return true;
  if (!HasLinkExtension(path)) return true;
  // Sent before the check, so the listener hears of good links too.
  if (m_pSink) m_pSink->Notify(data.strFileName.c_str(), folder.c_str(), 0, 0, kEventCandidateFound, 0, 0);
  ++m_dwScanned;
  CheckLinkFile(data.strFileName, folder, data.qwFileSize);
  return true;
}

// The same extension test as in EnumItemFS, so that details are asked for with each file that
// reaches CheckLinkFile. The two must change together.
bool CFSBadLnkEnumerator::WantsDetails(const platform::FindData& brief, const std::string&) {
  return !(brief.dwFileAttributes & platform::kAttrDirectory) && HasLinkExtension(brief.strFileName);
}

bool CFSBadLnkEnumerator::EnumBadLnkFiles(std::string_view strPath) {
  LogInfo("CFSBadLnkEnumerator::EnumBadLnkFiles(strPath = '%s')...", strPath);
  m_dwInvalid = 0;
  m_dwScanned = 0;
  m_entries.clear();
  // Cleared at the start, so an abort requested before this call has no effect on it.
  m_bAbort = false;
  CFSUtil::EnumerateFS(strPath, kAllFiles, this, true);
  LogNotice("  %d bad %s found", m_dwInvalid, m_dwInvalid == 1 ? "link" : "links");
  LogInfo("CFSBadLnkEnumerator::EnumBadLnkFiles()");
  // True after an aborted walk as well; the entries then cover only the part that was walked.
  return true;
}

// List and counter grow together here and are reset together in EnumBadLnkFiles, which keeps
// m_dwInvalid equal to the number of entries.
void CFSBadLnkEnumerator::Record(LinkFileEntry entry) {
  m_entries.push_back(std::move(entry));
  ++m_dwInvalid;
}

void CFSBadLnkEnumerator::CheckLinkFile(const std::string& name, const std::string& folder, uint64_t qwSize) {
  LinkFileEntry entry;
  entry.strName = name;
  entry.strFolder = folder;
  entry.qwSize = qwSize;
  const std::string path = entry.FullPath();
  std::u16string text;
  switch (ReadLinkText(path, &text)) {
    case LinkRead::kCannotOpen:
      LogError("  Error opening link file '%s'...", path);
      entry.dwIssue = kIssueAccessDenied;
      Record(std::move(entry));
      return;
    // Nothing is recorded: running out of memory says nothing about the link itself.
    case LinkRead::kNoMemory:
      LogError("  Error allocating %d bytes for reading link file '%s'", kLinkFileLimit, name);
      return;
    case LinkRead::kTooLarge:
      LogWarning("  Warning, file '%s' doesn't look like a valid link file (too large)...", path);
      entry.dwIssue = kIssueTooLarge;
      Record(std::move(entry));
      return;
    case LinkRead::kTooSmall:
      LogWarning("  Warning, file '%s' doesn't look like a valid link file (too small)...", path);
      entry.dwIssue = kIssueTooSmall;
      Record(std::move(entry));
      return;
    case LinkRead::kText: break;
  }
  const LinkCommand command = ParseLinkCommand(text);
  // The logged position steps back over the opening quote: a quoted target starting at 4 is logged
  // as 3.
  LogNotice("*** %s %d %s", path, command.nStart - (command.bQuoted ? 1 : 0), platform::Utf16ToUtf8(text));
  if (command.bShellItem) return;
  std::string target = command.Target();
  if (TargetExists(target)) return;
  // Kept as the link has it, before the Windows folder is put in front, so the report shows the
  // link's own text.
  entry.strTarget = target;
  // A second reading of the same text, tried only once the first has led to no file.
  std::string wide = command.WideTarget();
  // A relative target is looked for in the Windows folder.
  if (target.empty() || target[0] != '\\') {
    const std::string windows = CFSUtil::GetFolderName(kWindowsFolder);
    target = CFSUtil::JoinPath(windows, target);
    // Both readings get the same folder, so the comparison below still tells only whether the
    // readings themselves differ.
    wide = CFSUtil::JoinPath(windows, wide);
    if (TargetExists(target)) return;
  }
  LogNotice("  Link file '%s' points to a non-existing file '%s'...", path, entry.strTarget);
  // Equal readings would only repeat the search that has just failed.
  if (wide != target) {
    if (TargetExists(wide)) {
      LogNotice("  Alternative target %s seems to be valid...", wide);
      entry.bFixable = true;
      entry.strAltTarget = wide;
      // Taken from the parsed command, so a Windows folder put in front above is part of
      // strAltTarget but not of this text.
      entry.strFixData = command.QuotedWideText();
      LogNotice("  Fixed link should be: '%s'", entry.strFixData);
    } else {
      LogNotice("  Target %s also seems to be invalid...", wide);
    }
  }
  // Reached with or without a working alternative; bFixable tells the two apart.
  Record(std::move(entry));
}

// True means that the file has the wrong size for a link, not that a target was read. A file that
// cannot be opened gives false, just as a readable one does.
bool CFSBadLnkEnumerator::GetLinkTarget(std::string_view name, std::string_view folder, std::string* pTarget) {
  const LinkRead result = ReadLinkTarget(CFSUtil::JoinPath(folder, name), pTarget);
  return result == LinkRead::kTooSmall || result == LinkRead::kTooLarge;
}

bool CFSBadLnkEnumerator::FixInvalidLnk(std::string_view path, std::string_view content) {
  LogInfo("CDlg_File_Enumerator::FixInvalidLnk(strFileName='%s', strLnkData='%s')...", path, content);
  // Converted before the size check, because the limit applies to the bytes that end up in the
  // file.
  const std::string bytes = platform::Utf8ToAnsi(content, platform::Device::AnsiCodePage());
  LogNotice("  Fixing shortcut file '%s' with data = '%s'...", path, content);
  bool ok = false;
  // Serves twice: it shows whether the file is still there, and it is the value put back at the
  // end.
  const uint32_t dwAttributes = platform::FileSystem::GetAttributes(path);
  if (bytes.size() >= kLinkFileLimit) {
    LogError("  Shortcut data for '%s' takes %d bytes, shortcut files stay below %d bytes...", path, bytes.size(),
             kLinkFileLimit);
  } else if (dwAttributes == platform::kInvalidFileAttributes || (dwAttributes & platform::kAttrDirectory)) {
    LogError("  Shortcut file '%s' no longer exists, not fixing it...", path);
  } else {
    // A read-only shortcut is fixed too; it is read-only again afterwards.
    ok = platform::FileSystem::SetAttributes(path, platform::kAttrArchive) &&
         platform::FileSystem::WriteFileAtomically(path, bytes.data(), bytes.size());
    if (ok) {
      LogNotice("  Shortcut file '%s' successfully fixed", path);
    } else {
      // The error code is read before the attributes are put back, since that call may replace it.
      LogError("  Couldn't open file '%s', %s...", path, platform::ErrorCodeText(platform::LastErrorCode()));
    }
    // Done after a failed write too, because the attributes may already have been changed. A
    // failure here is only logged and leaves the result as it is.
    if (!platform::FileSystem::SetAttributes(path, dwAttributes))
      LogWarning("  The attributes of '%s' could not be put back, %s", path,
                 platform::ErrorCodeText(platform::LastErrorCode()));
  }
  LogInfo("CDlg_File_Enumerator::FixInvalidLnk()");
  return ok;
}
