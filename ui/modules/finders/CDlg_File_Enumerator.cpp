/*
 * Runs one of four searches from the root folder, for duplicate files, bad shortcuts, large files
 * or large folders, and lets the user act on the results. A timer started on first show leads to
 * Scan, where BeginScan, the mode's finder, FillList and EndScan follow one another on the same
 * thread. Meanwhile the finder calls Notify, whose drawing helpers also pump messages, and that is
 * how Cancel reaches done(). Rows carry the index of their entry, so the delete and fix commands
 * find it through EntryOf. m_results gathers what was found, deleted and fixed.
 */
#include "app/SizeText.h"
#include "ui/modules/finders/CDlg_File_Enumerator.h"

#include <QLabel>
#include <QMenu>

#include "app/Cfg.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/Clock.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

// In milliseconds. The scan holds the thread once it starts, so this delay gives the page time to
// appear first.
constexpr int kStartTimerPeriod = 250;  // timer 35906
constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kFullBar = 100;
constexpr const char* kRoot = "\\";
constexpr int kDuplicateOfColumn = 3;
// Only a share below this value counts as unknown: -1 reads as not available, while exactly 0 is
// still printed as a percentage.
constexpr float kUnknownShare = 0.0f;

using Page = CDlg_File_Enumerator;

// The two status lines and bars are stacked here; the other two tables put them side by side to
// leave height for the list. Each table closes with an empty record, which has to stay last.
const PlacementRecord kPortraitTable[] = {
    {Page::kIdMainStatus, 2, 20, 156, 9, 0, 0, kFont8},
    {Page::kIdMainBar, 2, 30, 156, 11, 0, 0, kFont8},
    {Page::kIdExtStatus, 2, 43, 156, 9, 0, 0, kFont8},
    {Page::kIdExtBar, 2, 53, 156, 11, 0, 0, kFont8},
    {Page::kIdList, 2, 67, 156, 79, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kLandscapeTable[] = {
    {Page::kIdMainStatus, 2, 20, 104, 9, 0, 0, kFont8},
    {Page::kIdMainBar, 2, 29, 104, 11, 0, 0, kFont8},
    {Page::kIdExtStatus, 108, 20, 103, 9, 0, 0, kFont8},
    {Page::kIdExtBar, 108, 29, 103, 11, 0, 0, kFont8},
    {Page::kIdList, 2, 43, 209, 55, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kSquareTable[] = {
    {Page::kIdMainStatus, 2, 20, 77, 9, 0, 0, kFont8},
    {Page::kIdMainBar, 2, 29, 77, 11, 0, 0, kFont8},
    {Page::kIdExtStatus, 81, 20, 77, 9, 0, 0, kFont8},
    {Page::kIdExtBar, 81, 29, 77, 11, 0, 0, kFont8},
    {Page::kIdList, 2, 43, 156, 55, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};

// columns and kinds run in parallel: SetUpColumns walks the first and indexes the second with the
// same number, so both need the same length. Their order also has to match the column numbers that
// the scan methods pass to SetItemText.
struct ModeLook {
  UiIcon icon;
  std::vector<uint32_t> columns;
  std::vector<int> kinds;
};

ModeLook LookOf(int nMode) {
  using K = CSortListCtrl::ColumnKind;
  switch (nMode) {
    case Page::kModeDuplicates:
      return {UiIcon::kDuplicates,
              {kStrFinderColFile, kStrFinderColFolder, kStrFinderColSize, kStrFinderColDuplicateOf},
              {K::kKindText, K::kKindText, K::kKindSize, K::kKindText}};
    case Page::kModeShortcuts:
      return {UiIcon::kBadLinks,
              {kStrFinderColLinkFile, kStrFinderColLinkPath, kStrFinderColTarget, kStrFinderColIssue,
               kStrFinderColAutoFix},
              {K::kKindText, K::kKindText, K::kKindText, K::kKindText, K::kKindText}};
    case Page::kModeLargeFiles:
      return {UiIcon::kLargeFiles,
              {kStrFinderColFile, kStrFinderColSize, kStrFinderColUses, kStrFinderColFolder},
              {K::kKindText, K::kKindSize, K::kKindFloat, K::kKindText}};
    default:
      return {UiIcon::kLargeFolders,
              {kStrFinderColFolder, kStrFinderColSize, kStrFinderColUses, kStrFinderColFiles, kStrFinderColSubFolders},
              {K::kKindText, K::kKindSize, K::kKindFloat, K::kKindNumber, K::kKindNumber}};
  }
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString SizeText(uint64_t qwBytes) { return Q(FormatSize(qwBytes, false, true)); }

QString ShareText(float fShare) {
  return fShare < kUnknownShare ? LoadQText(kStrNotAvailable) : FormatPageText(kStrPercent, static_cast<double>(fShare));
}

bool IsFile(const std::string& path) {
  const uint32_t attributes = platform::FileSystem::GetAttributes(path);
  // A path that does not exist gives the invalid value, which is ruled out before its bits are
  // read as flags. A missing path and a folder therefore both give false.
  return attributes != platform::kInvalidFileAttributes && !(attributes & platform::kAttrDirectory);
}

std::string LastComponent(const std::string& path) {
  return CFSUtil::GetFileNamePart(CFSUtil::StripTrailingBackslash(path));
}

}  // namespace

// Tells whether a display may be redrawn now, and if so starts a new interval, so a caller that
// gets true should draw. The first call passes whatever dwLast holds. The unsigned difference
// survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 it is 0x20, or 32 ms. A forced call
// passes too and also restarts the interval.
bool CDlg_File_Enumerator::Throttle::Due(bool bForce) {
  const uint32_t dwNow = platform::Clock::TickCount();
  if (!bForce && bUsed && dwNow - dwLast < kUpdateInterval) return false;
  dwLast = dwNow;
  bUsed = true;
  return true;
}

CDlg_File_Enumerator::CDlg_File_Enumerator(int nMode, QWidget* pParent)
    : CWizardPage(pParent), m_nMode(nMode), m_waitWindow(this) {
  // Title and subtitle numbers lie in pairs, one pair for each mode, counted from mode 1. Mode 3
  // thus takes the title at offset 4 and the subtitle at offset 5, and new strings must keep this
  // layout.
  const uint32_t nTitle = kStrDupPageTitle + 2 * (nMode - 1);
  SetHeader(LoadQText(nTitle), LoadQText(nTitle + 1), DrawUiIcon(LookOf(nMode).icon, Scaled(kHeaderIconSize)),
            kSeparatorButtons);
  m_pMainStatus = new QLabel(this);
  m_pMainBar = new CGradientProgressCtrl(this);
  m_pExtStatus = new QLabel(this);
  m_pExtBar = new CGradientProgressCtrl(this);
  m_pList = new CSortListCtrl(this);
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pCancel = buttons.pCancel;
  m_pBack = buttons.pBack;
  m_pNext = buttons.pNext;

  Frame().BindControl(kIdMainStatus, m_pMainStatus);
  Frame().BindControl(kIdMainBar, m_pMainBar);
  Frame().BindControl(kIdExtStatus, m_pExtStatus);
  Frame().BindControl(kIdExtBar, m_pExtBar);
  Frame().BindControl(kIdList, m_pList);
  SetPlacementTables(kPortraitTable, kLandscapeTable, kSquareTable);
  SetUpColumns();
  SetUpMenus();
  // Nothing can be pressed before the scan: BeginScan turns Cancel on, and EndScan turns on all
  // three.
  for (QPushButton* button : {m_pCancel, m_pBack, m_pNext}) button->setEnabled(false);

  m_startTimer.setInterval(kStartTimerPeriod);
  connect(&m_startTimer, &QTimer::timeout, this, &CDlg_File_Enumerator::OnStartTimer);
}

void CDlg_File_Enumerator::SetUpColumns() {
  const ModeLook look = LookOf(m_nMode);
  for (size_t c = 0; c < look.columns.size(); ++c) {
    m_pList->InsertColumn(-1, LoadQText(look.columns[c]));
    m_pList->SetColumnKind(static_cast<int>(c), look.kinds[c]);
  }
  m_pList->CreateImageLists(IsHighResolution());
  const int nIconSize = Scaled(kSmallIconSize);
  std::vector<UiIcon> icons;
  // The order of the icons gives the image numbers that the scan methods pass to AddItem, so
  // inserting one in front of the others would shift the pictures of existing rows.
  switch (m_nMode) {
    case kModeDuplicates: icons = {UiIcon::kFile, UiIcon::kDuplicates}; break;
    case kModeShortcuts: icons = {UiIcon::kBadLinks, UiIcon::kSuccess, UiIcon::kError}; break;
    case kModeLargeFiles: icons = {UiIcon::kFile}; break;
    default: icons = {UiIcon::kFolder}; break;
  }
  for (UiIcon icon : icons) m_pList->AddSmallIcon(QIcon(DrawUiIcon(icon, nIconSize)));
  m_pList->ApplyImageLists();
  // Only these two modes have commands that work on ticked rows, so the other two get no check
  // boxes.
  const bool bChecks = m_nMode == kModeDuplicates || m_nMode == kModeShortcuts;
  m_pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect | (bChecks ? CSortListCtrl::kExCheckBoxes : 0));
  m_pList->SetAlternateColors(true);
}

// The list's menu over a row has the row's own commands; the menu over
// empty space stands in for the menu bar and has the others.
void CDlg_File_Enumerator::SetUpMenus() {
  m_pItemMenu = AddMenu(true);
  m_pBarMenu = AddMenu(false);
  m_pList->SetContextMenus(m_pItemMenu, m_pBarMenu);
}

QMenu* CDlg_File_Enumerator::AddMenu(bool bWithRowCommands) {
  auto* pMenu = new QMenu(this);
  // Handlers that take a row number are wrapped in lambdas by the callers below. Connected
  // directly, they would receive the checked flag of QAction::triggered as their row; called
  // without an argument, they fall back on the held row.
  const auto add = [&](uint32_t nTextID, auto handler) {
    connect(pMenu->addAction(LoadQText(nTextID)), &QAction::triggered, this, handler);
  };
  const auto selections = [&] {
    add(kStrCmdSelectAll, &Page::OnSelectAll);
    add(kStrCmdUnselectAll, &Page::OnUnselectAll);
    add(kStrCmdInvert, &Page::OnInvertSelection);
  };
  switch (m_nMode) {
    case kModeDuplicates:
      if (bWithRowCommands) add(kStrCmdOpenContaining, [this] { OnOpenFolder(); });
      selections();
      add(kStrCmdSelectDuplicates, &Page::OnSelectDuplicates);
      add(kStrCmdDeleteSelectedFiles, &Page::OnDeleteSelected);
      if (bWithRowCommands) add(kStrCmdDeleteFile, [this] { OnDeleteFile(); });
      break;
    case kModeShortcuts:
      if (bWithRowCommands) add(kStrCmdOpenContaining, [this] { OnOpenFolder(); });
      selections();
      add(kStrCmdSelectFixable, [this] { OnSelectFixable(true); });
      add(kStrCmdSelectUnfixable, [this] { OnSelectFixable(false); });
      add(kStrCmdDeleteSelected, &Page::OnDeleteSelected);
      if (bWithRowCommands) add(kStrCmdDeleteShortcut, [this] { OnDeleteFile(); });
      if (bWithRowCommands) add(kStrCmdFixShortcut, [this] { OnFixShortcut(); });
      add(kStrCmdFixSelected, &Page::OnFixSelected);
      break;
    case kModeLargeFiles:
      // Both menus of this mode run the same command and differ only in its wording.
      add(bWithRowCommands ? kStrCmdOpenContaining : kStrCmdOpenFolder, [this] { OnOpenFolder(); });
      break;
    default: add(kStrCmdOpenFolder, [this] { OnOpenFolder(); }); break;
  }
  return pMenu;
}

void CDlg_File_Enumerator::OnFirstShow() { m_startTimer.start(); }

void CDlg_File_Enumerator::OnStartTimer() {
  // The timer repeats, and the scan pumps messages while it works. Left running, the timer would
  // fire again in the middle of the scan and start a second one inside the first.
  m_startTimer.stop();
  Scan();
}

// While a scan runs the page does not close. A cancel is turned into a stop request, and any other
// result is dropped. The scan then winds down through EndScan, the rows listed so far stay, and
// the next call to done() closes the page as usual.
void CDlg_File_Enumerator::done(int nResult) {
  if (!m_bBusy) {
    CWizardPage::done(nResult);
    return;
  }
  if (nResult != kPageCancel) return;
  m_bCancelled = true;
  m_pCancel->setEnabled(false);
  // One finder at most is at work, the one of this page's mode; setting the flag on all four
  // spares a switch over the mode.
  m_dupFinder.SetAbort(true);
  m_linkFinder.SetAbort(true);
  m_fileFinder.SetAbort(true);
  m_folderFinder.SetAbort(true);
}

void CDlg_File_Enumerator::BeginScan(uint32_t nStatusID) {
  SetLine(m_pMainStatus, &m_mainLine, LoadQText(nStatusID), true);
  SetLine(m_pExtStatus, &m_extLine, QString(), true);
  // The rows hold indexes into the entries, so results and rows are emptied together. This also
  // sets the counters back to zero, which ScanShortcuts needs because it counts fixable links by
  // adding up.
  m_results = FinderResults();
  m_pList->DeleteAllItems();
  m_pBack->setEnabled(false);
  m_pNext->setEnabled(false);
  m_pCancel->setEnabled(true);
  // The list's commands wait for the whole list.
  m_pList->setEnabled(false);
  // From here until EndScan, done() takes a cancel as a stop request instead of closing the page.
  m_bBusy = true;
  m_bCancelled = false;
  BeginWait();
}

// The rows of the scan's entries, filled while Cancel is still answered:
// a Cancel keeps the rows filled so far.
void CDlg_File_Enumerator::FillList(size_t nEntries, const std::function<void(size_t)>& addRow) {
  SetLine(m_pMainStatus, &m_mainLine, LoadQText(kStrPopulating), true);
  m_pList->FillRows(nEntries, addRow, [this] { return m_bCancelled; });
}

// Also runs after a cancelled scan, so the page ends in the same usable state either way. It
// balances the BeginWait of BeginScan, and the scan methods call it before their closing message
// box, so that the wait state is over when the box opens.
void CDlg_File_Enumerator::EndScan() {
  SetLine(m_pMainStatus, &m_mainLine, LoadQText(kStrFinderReady), true);
  SetLine(m_pExtStatus, &m_extLine, QString(), true);
  EndWait();
  m_bBusy = false;
  m_bScanned = true;
  m_pList->AutoSizeColumns();
  m_pList->setEnabled(true);
  for (QPushButton* button : {m_pCancel, m_pBack, m_pNext}) button->setEnabled(true);
}

void CDlg_File_Enumerator::Scan() {
  switch (m_nMode) {
    case kModeDuplicates: ScanDuplicates(); break;
    case kModeShortcuts: ScanShortcuts(); break;
    case kModeLargeFiles: ScanLargeFiles(); break;
    default: ScanLargeFolders(); break;
  }
}

// Each bar is asked for its own upper end, because the duplicate search gives the bars ranges that
// follow its totals. A bar set to 0 to 340 has to go to 340, not to 100.
void CDlg_File_Enumerator::ShowFinalBars() {
  for (CGradientProgressCtrl* pBar : {m_pMainBar, m_pExtBar}) {
    int nLower = 0;
    int nUpper = 0;
    pBar->GetRange(&nLower, &nUpper);
    pBar->SetPos(nUpper);
    pBar->repaint();
  }
}

void CDlg_File_Enumerator::ScanDuplicates() {
  BeginScan(kStrEnumeratingFS);
  m_dupFinder.SetSink(this);
  m_dupFinder.filters = DupFinderFilters::FromSettings(g_Cfg.duplicateFinder);
  m_dupFinder.EnumDuplicateFiles(kRoot);
  const std::vector<DupFileEntry>& entries = m_dupFinder.Entries();
  const std::string master = LoadPageText(kStrMaster);
  FillList(entries.size(), [&](size_t i) {
    const DupFileEntry& entry = entries[i];
    // Files without a twin get no row, so row numbers and entry numbers part company. With entries
    // 1 and 3 as the only pair, the list has two rows, and their item data are 1 and 3.
    if (!entry.bDuplicate) return;
    const bool bMaster = entry.IsMaster(i);
    const int nRow = m_pList->AddItem(-1, Q(entry.strName), bMaster ? kImageMaster : kImageDuplicate);
    m_pList->SetItemData(nRow, i);
    m_pList->SetItemText(nRow, 1, Q(entry.strFolder));
    m_pList->SetItemText(nRow, 2, SizeText(entry.qwSize));
    // nMaster is the index of the group's first copy, and the members of a group share it. The
    // last column is built from that copy's folder and name, for the first copy's own row as well.
    const DupFileEntry& first = entries[entry.nMaster];
    m_pList->SetItemText(nRow, kDuplicateOfColumn,
                         FormatPageText(kStrDuplicateOf, CFSUtil::StripTrailingBackslash(first.strFolder),
                                        first.strName, bMaster ? master : std::string()));
  });
  EndScan();
  // Sorting by this column brings the copies of one file together, since their texts name the same
  // first copy. The rows move, but they can still be traced to their entries through the item
  // data.
  m_pList->Sort(kDuplicateOfColumn);
  m_results.dwFilesSeen = m_dupFinder.FilesSeen();
  m_results.dwDuplicates = m_dupFinder.Duplicates();
  m_results.qwDuplicateBytes = m_dupFinder.DuplicateBytes();
  // The box is given two different counts: entries.size() covers all entries the finder holds,
  // GetItemCount just the rows, which leave out files without a twin.
  CMessageBoxService::Show(kBoxInformation,
                           FormatPageText(kStrDupStats, static_cast<uint32_t>(entries.size()), m_pList->GetItemCount(),
                                          m_results.dwDuplicates, m_results.qwDuplicateBytes,
                                          FormatSize(m_results.qwDuplicateBytes, false, true)),
                           LoadQText(kStrNotice), LoadQText(kStrDupStatsHeader), kDupStatsRememberID, this);
}

void CDlg_File_Enumerator::ScanShortcuts() {
  BeginScan(kStrEnumeratingLinks);
  m_linkFinder.SetSink(this);
  m_linkFinder.ApplySettings(g_Cfg.shortcutFinder);
  m_linkFinder.EnumBadLnkFiles(kRoot);
  // Notify sets bar ranges for the duplicate search alone, so in this mode the bars keep the range
  // they were created with, and 100 is taken as its end.
  for (CGradientProgressCtrl* pBar : {m_pMainBar, m_pExtBar}) pBar->SetPos(kFullBar);
  const std::vector<LinkFileEntry>& entries = m_linkFinder.Entries();
  FillList(entries.size(), [&](size_t i) {
    const LinkFileEntry& entry = entries[i];
    const int nRow = m_pList->AddItem(-1, Q(entry.strName), entry.bFixable ? kImageFixable : kImageNotFixable);
    m_pList->SetItemData(nRow, i);
    m_pList->SetItemText(nRow, 1, Q(entry.strFolder));
    m_pList->SetItemText(nRow, 2, Q(entry.strTarget));
    // The issue texts follow in issue order.
    const uint32_t nIssue = entry.dwIssue <= kIssueAccessDenied ? kStrIssueTooSmall + entry.dwIssue : kStrNotAvailable;
    // An issue code is added to the number of the first issue text, so code 2 picks the text two
    // places further on. Codes above kIssueAccessDenied have no text of their own and read as not
    // available.
    m_pList->SetItemText(nRow, 3, LoadQText(nIssue));
    m_pList->SetItemText(nRow, 4, entry.bFixable ? FormatPageText(kStrFixTarget, entry.strAltTarget)
                                                 : LoadQText(kStrFixNotPossible));
    // Counted as the rows are added, so a cancel during the filling leaves out the fixable links
    // that got no row. dwInvalid, in contrast, is the number of all entries found.
    if (entry.bFixable) ++m_results.dwFixable;
  });
  EndScan();
  m_results.dwFilesSeen = m_linkFinder.ScannedCount();
  m_results.dwInvalid = static_cast<uint32_t>(entries.size());
  const QString text = entries.empty() ? FormatPageText(kStrLinkStatsNone, m_results.dwFilesSeen)
                                       : FormatPageText(kStrLinkStats, m_results.dwFilesSeen, m_results.dwInvalid,
                                                        m_results.dwFixable, LoadStringText(kStrProductName));
  CMessageBoxService::Show(kBoxInformation, text, LoadQText(kStrNotice), LoadQText(kStrLinkStatsHeader),
                           kLinkStatsRememberID, this);
}

void CDlg_File_Enumerator::ScanLargeFiles() {
  BeginScan(kStrEnumeratingLargeFiles);
  m_fileFinder.SetSink(this);
  m_fileFinder.ApplySettings(g_Cfg.largeFiles);
  m_fileFinder.EnumLargeFiles(kRoot, 0);
  for (CGradientProgressCtrl* pBar : {m_pMainBar, m_pExtBar}) pBar->SetPos(kFullBar);
  // The list and the ROM flag must be in m_results before FillList runs, as the row builder reads
  // both. RowPath also reads the paths from here later, so the order of this list must not change
  // while rows exist.
  m_results.largeFiles = m_fileFinder.Entries();
  m_results.bSkipROMFiles = m_fileFinder.filters.bSkipROMFiles;
  FillList(m_results.largeFiles.size(), [&](size_t i) {
    const LargeFileEntry& entry = m_results.largeFiles[i];
    const int nRow = m_pList->AddItem(-1, Q(CFSUtil::GetFileNamePart(entry.strPath)), kImageItem);
    m_pList->SetItemData(nRow, i);
    m_pList->SetItemText(nRow, 1, SizeText(entry.qwSize));
    m_pList->SetItemText(nRow, 2,
                         ShareText(CFSUtil::GetBytesPercentOfVolume(entry.strPath, entry.qwSize, m_results.bSkipROMFiles)));
    m_pList->SetItemText(nRow, 3, Q(CFSUtil::GetParentFolder(entry.strPath)));
  });
  EndScan();
  CMessageBoxService::Show(kBoxInformation, LoadQText(kStrLargeFilesDone), LoadQText(kStrDone),
                           LoadQText(kStrLargeFilesDoneHeader), kLargeFilesRememberID, this);
}

void CDlg_File_Enumerator::ScanLargeFolders() {
  BeginScan(kStrEnumeratingLargeFolders);
  m_folderFinder.SetSink(this);
  m_folderFinder.ApplySettings(g_Cfg.largeFolders);
  m_folderFinder.EnumLargeFolders(kRoot);
  for (CGradientProgressCtrl* pBar : {m_pMainBar, m_pExtBar}) pBar->SetPos(kFullBar);
  // As with large files, these results are stored before the rows are built from them, and the
  // row's item data is an index into this list.
  m_results.largeFolders = m_folderFinder.Entries();
  m_results.dwFoldersMeasured = m_folderFinder.FoldersMeasured();
  m_results.bSkipROMFiles = m_folderFinder.filters.bSkipROMFiles;
  FillList(m_results.largeFolders.size(), [&](size_t i) {
    const LargeFolderEntry& entry = m_results.largeFolders[i];
    const int nRow = m_pList->AddItem(-1, Q(entry.strPath), kImageItem);
    m_pList->SetItemData(nRow, i);
    m_pList->SetItemText(nRow, 1, SizeText(entry.qwSize));
    m_pList->SetItemText(nRow, 2,
                         ShareText(CFSUtil::GetBytesPercentOfVolume(entry.strPath, entry.qwSize, m_results.bSkipROMFiles)));
    m_pList->SetItemText(nRow, 3, QString::number(entry.dwFiles));
    m_pList->SetItemText(nRow, 4, QString::number(entry.dwFolders));
  });
  EndScan();
  CMessageBoxService::Show(kBoxInformation, FormatPageText(kStrLargeFoldersDone, m_results.dwFoldersMeasured),
                           LoadQText(kStrDone), LoadQText(kStrLargeFoldersDoneHeader), kLargeFoldersRememberID, this);
}

// A text that comes too early is dropped, not kept for later; the next one that is due replaces
// it. The line is repainted at once because the scan does not return to the event loop. Pumping a
// message here lets a click on Cancel through, so done() may run inside this call.
void CDlg_File_Enumerator::SetLine(QLabel* pLine, Throttle* pThrottle, const QString& text, bool bForce) {
  if (!pThrottle->Due(bForce)) return;
  pLine->setText(text);
  pLine->repaint();
  PumpOneMessage();
}

void CDlg_File_Enumerator::SetBar(CGradientProgressCtrl* pBar, Throttle* pThrottle, uint32_t dwPosition, bool bForce) {
  int nLower = 0;
  int nUpper = 0;
  pBar->GetRange(&nLower, &nUpper);
  // Reaching the upper end forces the drawing, so a bar does not stop short of full. With a range
  // of 0 to 200, position 200 is drawn even if 199 was drawn a moment before.
  if (!pThrottle->Due(bForce || static_cast<int>(dwPosition) >= nUpper)) return;
  pBar->SetPos(static_cast<int>(dwPosition));
  pBar->repaint();
  PumpOneMessage();
}

// Starts a bar on a new run, outside the throttle, so the new range applies even when the bar was
// drawn just before.
void CDlg_File_Enumerator::SetBarRange(CGradientProgressCtrl* pBar, uint32_t dwTotal) {
  pBar->SetRange32(0, static_cast<int>(dwTotal));
  pBar->SetPos(0);
  pBar->ResetStartTime();
}

// Called by the running finder on the thread of the scan. Frequent events draw unforced, so the
// throttles thin them out, while the changes of phase force their text. In the duplicate search
// the main bar counts passes and the second bar the steps within the current pass.
void CDlg_File_Enumerator::Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal,
                                  uint32_t dwEvent, uint32_t dwValue1, uint32_t dwValue2) {
  // A std::string must not be made from a null pointer, so a missing text becomes an empty one.
  const QString name = Q(pszText1 ? pszText1 : "");
  switch (dwEvent) {
    case kEventDupCollectStart:
      SetLine(m_pMainStatus, &m_mainLine, LoadQText(kStrEnumeratingFS), true);
      SetLine(m_pExtStatus, &m_extLine, QString(), true);
      break;
    case kEventCandidateFound:
    case kEventLargeFileMet:
    case kEventLargeFolderEntryMet: SetLine(m_pExtStatus, &m_extLine, name, false); break;
    case kEventDupCompareStart: SetBarRange(m_pMainBar, dwTotal); break;
    case kEventDupPassStart:
      SetBarRange(m_pExtBar, dwTotal);
      SetLine(m_pMainStatus, &m_mainLine, name, false);
      SetBar(m_pMainBar, &m_mainBarTime, dwPosition, false);
      break;
    case kEventDupCompareStep:
      SetLine(m_pExtStatus, &m_extLine, name, false);
      SetBar(m_pExtBar, &m_extBarTime, dwPosition, false);
      break;
    // The duplicate search fills its bars on this event; the other three scans do it themselves
    // once their finder has returned.
    case kEventDupScanEnd:
      ShowFinalBars();
      SetLine(m_pMainStatus, &m_mainLine, LoadQText(kStrFinderReady), true);
      SetLine(m_pExtStatus, &m_extLine, QString(), true);
      break;
    case kEventLargeFileScanStart:
      SetLine(m_pMainStatus, &m_mainLine, LoadQText(kStrEnumeratingLargeFiles), true);
      SetLine(m_pExtStatus, &m_extLine, QString(), true);
      break;
    case kEventFolderMeasureStart:
      SetLine(m_pMainStatus, &m_mainLine, FormatPageText(kStrFolderStatus, dwPosition, LastComponent(name.toStdString())),
              false);
      break;
    default: break;
  }
}

// A row given by the caller wins; a negative one means the row the list reports as held. That can
// be negative too, so callers check the result against the item count before using it.
int CDlg_File_Enumerator::HeldRow(int nRow) const { return nRow >= 0 ? nRow : m_pList->GetHoldItem(); }

// The way from a row on screen to its entry, needed because sorting and skipped entries make the
// two numbers differ. A row marked with kRowRemoved no longer holds an index and must not be
// passed in.
size_t CDlg_File_Enumerator::EntryOf(int nRow) const { return static_cast<size_t>(m_pList->GetItemData(nRow)); }

// The index refers to a different list in each mode: duplicates and shortcuts are read from their
// finder, the large items from m_results. Those lists must stay as they are for as long as the
// rows exist.
std::string CDlg_File_Enumerator::RowPath(int nRow) const {
  const size_t i = EntryOf(nRow);
  switch (m_nMode) {
    case kModeDuplicates: return m_dupFinder.Entries()[i].FullPath();
    case kModeShortcuts: return m_linkFinder.Entries()[i].FullPath();
    case kModeLargeFiles: return m_results.largeFiles[i].strPath;
    default: return m_results.largeFolders[i].strPath;
  }
}

// Handles just the two modes whose menus offer deletion. The size is the one recorded by the scan,
// so it can still be read after the file is gone.
uint64_t CDlg_File_Enumerator::RowSize(int nRow) const {
  const size_t i = EntryOf(nRow);
  return m_nMode == kModeDuplicates ? m_dupFinder.Entries()[i].qwSize : m_linkFinder.Entries()[i].qwSize;
}

void CDlg_File_Enumerator::OnSelectAll() { m_pList->CheckAll(); }

void CDlg_File_Enumerator::OnUnselectAll() { m_pList->UncheckAll(); }

void CDlg_File_Enumerator::OnInvertSelection() { m_pList->InvertChecks(); }

// Sets the tick of each row anew, so an earlier selection is lost. In a group of three, the first
// copy is cleared and the other two are ticked.
void CDlg_File_Enumerator::OnSelectDuplicates() {
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow)
    m_pList->SetCheck(nRow, !m_dupFinder.Entries()[EntryOf(nRow)].IsMaster(EntryOf(nRow)));
}

// Ticks the rows of the wanted kind and clears the rest, so selecting the unfixable ones undoes a
// selection of the fixable ones.
void CDlg_File_Enumerator::OnSelectFixable(bool bFixable) {
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow)
    m_pList->SetCheck(nRow, m_linkFinder.Entries()[EntryOf(nRow)].bFixable == bFixable);
}

void CDlg_File_Enumerator::OnOpenFolder(int nRow) {
  nRow = HeldRow(nRow);
  if (nRow < 0 || nRow >= m_pList->GetItemCount()) return;
  const std::string path = RowPath(nRow);
  // A large folder is opened itself; for a file or shortcut, the folder that contains it is
  // opened.
  CSystem::ExploreFolder(m_nMode == kModeLargeFolders ? path : CFSUtil::GetParentFolder(path));
}

void CDlg_File_Enumerator::ShowNotDeleted(uint32_t nTextID, const std::string& path) {
  CMessageBoxService::Show(kBoxWarning, FormatPageText(nTextID, path), LoadQText(kStrFailed),
                           LoadQText(kStrNotDeletedHeader), 0, this);
}

// Another copy of the file's content must stay: the first member of its
// group that still exists and still holds the same bytes. Without one the
// user is asked again, since the content would then be gone for good. A
// file that is the program's own, is gone, or is no longer the file the scan
// listed is refused whatever the user answers.
bool CDlg_File_Enumerator::CheckBeforeDelete(int nRow, const std::string& path) {
  // This first test holds for shortcuts too, and a folder that has taken the file's place fails it
  // as well. Shortcuts need nothing more, since there is no other copy to look for.
  if (!IsFile(path)) {
    ShowNotDeleted(m_nMode == kModeDuplicates ? kStrNotDeletedChanged : kStrLinkNotDeleted, path);
    return false;
  }
  if (m_nMode != kModeDuplicates) return true;
  using Check = CFSDupFileEnumerator::DeleteCheck;
  const std::vector<DupFileEntry>& entries = m_dupFinder.Entries();
  const size_t nEntry = EntryOf(nRow);
  // Members of a group share nMaster. For entries 1, 3 and 4 with master 1, deleting 3 tries 1
  // first and then 4. One copy that passes is enough.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i == nEntry || !entries[i].bDuplicate || entries[i].nMaster != entries[nEntry].nMaster) continue;
    const Check check = CFSDupFileEnumerator::CheckBeforeDelete(entries[i], entries[nEntry]);
    if (check == Check::kSafe) return true;
    // These three outcomes concern the file to be deleted, so trying further copies would not
    // change them. Any other outcome speaks against the compared copy alone, and the loop goes on
    // to the next.
    if (check == Check::kProtected || check == Check::kGone || check == Check::kNotListed) {
      ShowNotDeleted(check == Check::kProtected ? kStrNotDeletedProtected : kStrNotDeletedChanged, path);
      return false;
    }
  }
  // Reached when no other copy passed, for example for the second file of a pair whose first was
  // deleted a moment ago.
  return ConfirmLastCopy(path);
}

bool CDlg_File_Enumerator::ConfirmLastCopy(const std::string& path) {
  return CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrDeleteLastCopy, path), LoadQText(kStrWarning),
                                  LoadQText(kStrDeleteLastCopyHeader), 0, this) == kBoxResultYes;
}

bool CDlg_File_Enumerator::DeleteRow(int nRow) {
  const std::string path = RowPath(nRow);
  if (!CheckBeforeDelete(nRow, path)) return false;
  // The wait window is lent to CFSUtil for this one call and taken back before the result is
  // looked at, so a failure does not leave it set.
  CFSUtil::SetWaitWindow(&m_waitWindow);
  const bool bDeleted = CFSUtil::DeleteFile(path, CFSUtil::GetFileNamePart(path), true);
  CFSUtil::SetWaitWindow(nullptr);
  if (!bDeleted) {
    ShowNotDeleted(kStrNotDeletedFailed, path);
    return false;
  }
  const uint64_t qwSize = RowSize(nRow);
  // Names and sizes are kept in step: the size at a position belongs to the name at the same
  // position. The caller removes or marks the row only after this method returns, because the path
  // and size are read through its item data.
  m_results.deletedNames.push_back(path);
  m_results.deletedSizes.push_back(qwSize);
  return true;
}

void CDlg_File_Enumerator::OnDeleteFile(int nRow) {
  nRow = HeldRow(nRow);
  if (nRow < 0 || nRow >= m_pList->GetItemCount()) return;
  const int nAnswer = CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrDeleteFile, RowPath(nRow)),
                                               LoadQText(kStrWarning), LoadQText(kStrDeleteFileHeader), 0, this);
  if (nAnswer != kBoxResultYes || !DeleteRow(nRow)) return;
  m_pList->DeleteItem(nRow);
  raise();
  activateWindow();
}

void CDlg_File_Enumerator::RemoveMarkedRows() {
  // Runs from the end because deleting a row moves the later ones up. With rows 2 and 3 marked, a
  // rising loop would delete 2, find the old row 3 in its place and step past it.
  for (int nRow = m_pList->GetItemCount() - 1; nRow >= 0; --nRow)
    if (m_pList->GetItemData(nRow) == kRowRemoved) m_pList->DeleteItem(nRow);
}

void CDlg_File_Enumerator::OnDeleteSelected() {
  // Counts the ticked rows not yet dealt with, including the one being asked about. With three
  // ticked, the first two questions offer an answer for all and give 3 and 2 as the number left;
  // the last one is the plain question.
  int nLeft = m_pList->CountChecked();
  bool bYesToAll = false;
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow) {
    if (!m_pList->GetCheck(nRow)) continue;
    if (!bYesToAll) {
      const std::string path = RowPath(nRow);
      const int nAnswer =
          nLeft == 1 ? CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrDeleteFile, path),
                                                LoadQText(kStrWarning), LoadQText(kStrDeleteFileHeader), 0, this)
                     : CMessageBoxService::Show(kBoxYesNoAll, FormatPageText(kStrDeleteSelected, path, nLeft),
                                                LoadQText(kStrWarning), LoadQText(kStrDeleteSelectedHeader), 0, this);
      // Ends the questions of this loop, but DeleteRow still makes its own checks and may ask
      // about a last copy.
      if (nAnswer == kBoxResultYesToAll) {
        bYesToAll = true;
        repaint();
      } else if (nAnswer == kBoxResultNo) {
        --nLeft;
        continue;
      } else if (nAnswer != kBoxResultYes) {
        // Any further answer stops the loop but takes nothing back: files already deleted stay
        // deleted, and their rows are still removed below.
        break;
      }
    }
    --nLeft;
    // The row is marked and not yet removed, so the row numbers hold still while the loop runs. A
    // row whose deletion failed or was refused keeps its index and stays in the list.
    if (DeleteRow(nRow)) m_pList->SetItemData(nRow, kRowRemoved);
  }
  RemoveMarkedRows();
}

// The shortcut is judged again first: a file that changed since the scan
// is not overwritten with a fix made for what it held then.
bool CDlg_File_Enumerator::FixRow(int nRow, bool bWithBoxes) {
  const LinkFileEntry& entry = m_linkFinder.Entries()[EntryOf(nRow)];
  const std::string path = entry.FullPath();
  m_waitWindow.SetTexts(FormatPageText(kStrFixWaitTitle, path), LoadQText(kStrFixWaitText));
  m_waitWindow.Show();
  // A new finder looks at this one file. No entry means that it finds nothing wrong now, and
  // different fix data means that the link or its fix has changed; in both cases nothing is
  // written.
  CFSBadLnkEnumerator check;
  check.CheckLinkFile(entry.strName, entry.strFolder, entry.qwSize);
  const bool bSame = check.Entries().size() == 1 && check.Entries()[0].strFixData == entry.strFixData;
  const bool bFixed = bSame && CFSBadLnkEnumerator::FixInvalidLnk(path, entry.strFixData);
  m_waitWindow.Close();
  if (bFixed) m_results.fixedNames.push_back(path);
  // Without boxes a failure shows only in the row staying in the list. A success has been recorded
  // for the report by this point in either case.
  if (!bWithBoxes) return bFixed;
  if (bFixed) {
    CMessageBoxService::Show(kBoxSuccess, FormatPageText(kStrFixed, path), LoadQText(kStrNotice),
                             LoadQText(kStrFixedHeader), kFixedRememberID, this);
  } else {
    CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrFixFailed, path), LoadQText(kStrFailed),
                             LoadQText(kStrFixFailedHeader), kFixFailedRememberID, this);
  }
  return bFixed;
}

void CDlg_File_Enumerator::OnFixShortcut(int nRow) {
  nRow = HeldRow(nRow);
  if (nRow < 0 || nRow >= m_pList->GetItemCount()) return;
  const LinkFileEntry& entry = m_linkFinder.Entries()[EntryOf(nRow)];
  if (!entry.bFixable) {
    CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrCannotFix, entry.FullPath()), LoadQText(kStrFinderError),
                             LoadQText(kStrCannotFixHeader), 0, this);
    return;
  }
  const int nAnswer =
      CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrFixConfirm, entry.FullPath(), entry.strFixData),
                               LoadQText(kStrFixConfirmTitle), LoadQText(kStrFixConfirmHeader), 0, this);
  // The fix is tried only after a Yes, and the row goes only if the fix worked, so a failed one
  // can be tried again.
  if (nAnswer == kBoxResultYes && FixRow(nRow, true)) m_pList->DeleteItem(nRow);
}

void CDlg_File_Enumerator::OnFixSelected() {
  int nLeft = m_pList->CountChecked();
  bool bYesToAll = false;
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow) {
    if (!m_pList->GetCheck(nRow)) continue;
    const LinkFileEntry& entry = m_linkFinder.Entries()[EntryOf(nRow)];
    // Tested before any question, so a ticked link that cannot be fixed brings up this warning
    // even after the user has answered yes to all. The loop then goes on with the next row.
    if (!entry.bFixable) {
      CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrCannotFix, entry.FullPath()), LoadQText(kStrFinderError),
                               LoadQText(kStrCannotFixHeader), 0, this);
      continue;
    }
    // After a plain Yes, FixRow reports the outcome of that link in a box. Yes to all turns these
    // boxes off for the current row and the ones that follow.
    bool bWithBoxes = !bYesToAll;
    if (!bYesToAll) {
      const int nAnswer =
          nLeft == 1
              ? CMessageBoxService::Show(kBoxYesNoWarning,
                                         FormatPageText(kStrFixConfirm, entry.FullPath(), entry.strFixData),
                                         LoadQText(kStrFixConfirmTitle), LoadQText(kStrFixConfirmHeader), 0, this)
              : CMessageBoxService::Show(kBoxYesNoAll,
                                         FormatPageText(kStrFixSelected, entry.FullPath(), entry.strFixData, nLeft),
                                         LoadQText(kStrFixSelectedTitle), LoadQText(kStrFixSelectedHeader), 0, this);
      if (nAnswer == kBoxResultYesToAll) {
        bYesToAll = true;
        bWithBoxes = false;
        repaint();
      } else if (nAnswer == kBoxResultNo) {
        --nLeft;
        continue;
      } else if (nAnswer != kBoxResultYes) {
        break;
      }
    }
    --nLeft;
    // Fixed rows are marked and removed after the loop, as in OnDeleteSelected, so the numbering
    // stays steady and an early stop still clears the links fixed until then.
    if (FixRow(nRow, bWithBoxes)) m_pList->SetItemData(nRow, kRowRemoved);
  }
  RemoveMarkedRows();
}
