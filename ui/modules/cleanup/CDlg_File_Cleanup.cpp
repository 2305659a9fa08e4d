/*
 * Leads the user through a clean-up in three steps on one list: choosing rule sets, collecting
 * what they match, and deleting the ticked results. A worker thread walks m_entries, stores each
 * size and merges what it finds into m_results, and it changes the list only through
 * CallInterface, which runs a call on the interface thread while the worker waits. The interface
 * thread in turn stops the worker with PauseWorker before it changes entries, results or the step,
 * and starts it again afterwards. When a collecting pass finds nothing left to do, the worker asks
 * for ShowResults, which fills the list and moves to the last step.
 */
#include "app/SizeText.h"
#include "ui/modules/cleanup/CDlg_File_Cleanup.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <chrono>

#include "app/AppLog.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/LastError.h"
#include "platform/Thread.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "tools/cleanup/RuleSetFolder.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Advanced.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Params.h"
#include "ui/modules/cleanup/CDlg_FSCollect_RuleList.h"

namespace {

constexpr int kOpenTimerPeriod = 250;     // timer 12050
constexpr int kResultsTimerPeriod = 250;  // timer 12051
constexpr int kNextTimerPeriod = 10;      // timer 12052
// Between two passes the worker rests instead of walking again at once.
constexpr auto kPassPause = std::chrono::milliseconds(500);
constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;
// The image numbers follow the order in which SetUpResultList adds its icons.
constexpr int kImageFile = 0;
constexpr int kImageFolder = 1;
constexpr int kColumnSize = 1;
constexpr int kColumnFolder = 2;

using Page = CDlg_File_Cleanup;

QString SizeText(uint64_t bytes) { return QString::fromStdString(FormatSize(bytes, false, true)); }

// Only a count of 1 takes the singular, so 0 gets the plural word.
std::string Word(uint64_t count, uint32_t nOne, uint32_t nMany) { return LoadPageText(count == 1 ? nOne : nMany); }

void AddCommand(QMenu* pMenu, uint32_t nTextID, uint32_t nCommand) {
  pMenu->addAction(LoadQText(nTextID))->setData(nCommand);
}

void AddSelectionCommands(QMenu* pMenu) {
  AddCommand(pMenu, kStrCleanupMenuSelectAll, Page::kCmdSelectAll);
  AddCommand(pMenu, kStrCleanupMenuUnselectAll, Page::kCmdUnselectAll);
  AddCommand(pMenu, kStrCleanupMenuInvertSelection, Page::kCmdInvertSelection);
}

}  // namespace

CDlg_File_Cleanup::CDlg_File_Cleanup(QWidget* pParent) : CListPage(kRoleNext, pParent) {
  // The collector watches the same flag as the worker loop, so stopping the worker also breaks off
  // a walk that is under way.
  m_collect.SetCancelFlag(&m_bStop);
  // Next and Back move between the steps inside this page, so the direct links that would end it
  // are taken away first.
  disconnect(m_pNext, &QPushButton::clicked, this, &CWizardPage::EndNext);
  disconnect(m_pBack, &QPushButton::clicked, this, &CWizardPage::EndBack);
  connect(m_pNext, &QPushButton::clicked, this, &Page::OnNext);
  connect(m_pBack, &QPushButton::clicked, this, &Page::OnBack);

  m_pRuleSetMenu = new QMenu(this);
  AddCommand(m_pRuleSetMenu, kStrMenuAddRuleSet, kCmdAddRuleSet);
  m_pRuleSetMenu->addSeparator();
  AddSelectionCommands(m_pRuleSetMenu);
  m_pRuleSetMenu->addSeparator();
  AddCommand(m_pRuleSetMenu, kStrMenuDeleteRuleSet, kCmdDeleteRuleSet);
  m_pRuleSetMenu->addSeparator();
  AddCommand(m_pRuleSetMenu, kStrMenuEditRuleSet, kCmdEditRuleSet);
  m_pRuleSetEmptyMenu = new QMenu(this);
  AddCommand(m_pRuleSetEmptyMenu, kStrMenuAddRuleSet, kCmdAddRuleSet);
  m_pRuleSetEmptyMenu->addSeparator();
  AddSelectionCommands(m_pRuleSetEmptyMenu);
  m_pResultMenu = new QMenu(this);
  AddCommand(m_pResultMenu, kStrMenuOpenFolder, kCmdOpenFolder);
  m_pResultMenu->addSeparator();
  AddSelectionCommands(m_pResultMenu);
  m_pResultEmptyMenu = new QMenu(this);
  AddSelectionCommands(m_pResultEmptyMenu);
  for (QMenu* pMenu : {m_pRuleSetMenu, m_pRuleSetEmptyMenu, m_pResultMenu, m_pResultEmptyMenu})
    connect(pMenu, &QMenu::triggered, this, [this](QAction* pAction) { OnCommand(pAction->data().toUInt()); });

  // itemChanged also comes for changed texts, which is why OnItemChanged compares the box with the
  // entry and why most writes to the list block signals.
  connect(m_pList, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* pItem) { OnItemChanged(m_pList->indexOfTopLevelItem(pItem)); });
  // A tap beside the rows finds no item and arrives as row -1, for which EntryOfRow gives null.
  connect(m_pList, &CSortListCtrl::Tapped, this, [this](uint32_t dwButtons, QPoint point) {
    if (dwButtons == Qt::LeftButton) OnListTap(m_pList->indexOfTopLevelItem(m_pList->itemAt(point)));
  });

  for (QTimer* pTimer : {&m_openTimer, &m_resultsTimer, &m_nextTimer}) pTimer->setSingleShot(true);
  m_openTimer.setInterval(kOpenTimerPeriod);
  m_resultsTimer.setInterval(kResultsTimerPeriod);
  m_nextTimer.setInterval(kNextTimerPeriod);
  // The rule sets are read from this timer and not in the constructor, so that the page can appear
  // first.
  connect(&m_openTimer, &QTimer::timeout, this, [this] {
    LoadRulesets();
    m_pCancel->setEnabled(true);
  });
  connect(&m_resultsTimer, &QTimer::timeout, this, &Page::OnResultsShown);
  connect(&m_nextTimer, &QTimer::timeout, this, &Page::UpdateNext);

  SetStep(kStepRuleSets);
  m_pBack->setEnabled(false);
  m_pNext->setEnabled(true);
  SetUpRuleSetList();
}

CDlg_File_Cleanup::~CDlg_File_Cleanup() {
  // A std::thread that is still joinable when destroyed ends the program, and the worker uses
  // members of this object, so it has to be joined here.
  PauseWorker();
}

void CDlg_File_Cleanup::OnFirstShow() { m_openTimer.start(); }

void CDlg_File_Cleanup::done(int nResult) {
  // The timers stop first, because m_openTimer calls LoadRulesets, which would start a worker
  // again after the one below was joined.
  for (QTimer* pTimer : {&m_openTimer, &m_resultsTimer, &m_nextTimer}) pTimer->stop();
  PauseWorker();
  CWizardPage::done(nResult);
}

// Header, the Next button's text and the list's menus of a step.
void CDlg_File_Cleanup::SetStep(int nStep) {
  m_nStep = nStep;
  // The subtitles are numbered in step order, starting at kStrCleanupStepRuleSets.
  SetHeader(LoadQText(kStrCleanupTitle), LoadQText(kStrCleanupStepRuleSets + nStep),
            DrawUiIcon(UiIcon::kCleanup, Scaled(kHeaderIconSize)), kSeparatorButtons);
  ApplyButtonRole(m_pNext, nStep == kStepResults ? kRoleDelete : kRoleNext, false);
  // While collecting, the list has no menus, so the commands that add, edit or delete rule sets
  // cannot be chosen from them. m_nStep must be set by now, since it decides which pair of menus
  // is used.
  SetContextMenus(nStep != kStepCollecting);
}

void CDlg_File_Cleanup::SetContextMenus(bool bOn) {
  if (!bOn) {
    m_pList->SetContextMenus(nullptr, nullptr);
  } else if (m_nStep == kStepResults) {
    m_pList->SetContextMenus(m_pResultMenu, m_pResultEmptyMenu);
  } else {
    m_pList->SetContextMenus(m_pRuleSetMenu, m_pRuleSetEmptyMenu);
  }
}

void CDlg_File_Cleanup::SetUpRuleSetList() {
  const QSignalBlocker blocker(m_pList);
  // The columns go as well as the rows, because the list may come from the results, which have
  // four columns instead of two.
  m_pList->DeleteAllItems();
  while (m_pList->GetColumnCount() > 0) m_pList->DeleteColumn(0);
  m_pList->InsertColumn(-1, LoadQText(kStrCleanupColName));
  m_pList->InsertColumn(-1, LoadQText(kStrCleanupColSize));
  m_pList->SetColumnKind(kColumnSize, CSortListCtrl::kKindSize);
  m_pList->SetExtendedStyle(CSortListCtrl::kExCheckBoxes | CSortListCtrl::kExFullRowSelect);
  m_pList->SetAlternateColors(true);
  m_pList->SetAutoSize(true);
}

void CDlg_File_Cleanup::SetUpResultList() {
  // The results start from the same two columns, name and size, and add the folder and the
  // matching rules as columns 2 and 3.
  SetUpRuleSetList();
  m_pList->InsertColumn(-1, LoadQText(kStrCleanupColFolder));
  m_pList->InsertColumn(-1, LoadQText(kStrCleanupColMatchingRules));
  m_pList->CreateImageLists(IsHighResolution());
  const int nIconSize = Scaled(kSmallIconSize);
  for (UiIcon icon : {UiIcon::kFile, UiIcon::kFolder}) m_pList->AddSmallIcon(QIcon(DrawUiIcon(icon, nIconSize)));
  m_pList->ApplyImageLists();
}

void CDlg_File_Cleanup::EnableButtons(bool bEnable) {
  for (QPushButton* pButton : {m_pCancel, m_pBack, m_pNext}) pButton->setEnabled(bEnable);
}

// Outside step 2 the list shows rule sets, in step 2 results; Next needs a
// ticked row (and waits in step 2/3 for the worker).
void CDlg_File_Cleanup::UpdateNext() {
  // In the collecting step the button is left as it is; OnNext and OnBack have switched it off
  // there.
  if (m_nStep != kStepCollecting) m_pNext->setEnabled(m_pList->CountChecked() > 0);
}

// Rule-set rows stand in the order of their entries.
CDlg_File_Cleanup::RuleSetEntry* CDlg_File_Cleanup::EntryOfRow(int nRow) {
  // The pointer leads into m_entries, so it must not be kept across a change to the number of
  // entries. A row of -1 or one past the end gives null.
  return nRow >= 0 && static_cast<size_t>(nRow) < m_entries.size() ? &m_entries[nRow] : nullptr;
}

// The row a menu was opened on, else the selected one.
int CDlg_File_Cleanup::HeldRow() const {
  return m_pList->GetHoldItem() >= 0 ? m_pList->GetHoldItem() : m_pList->GetFirstSelected();
}

// The later rows move up by one.
void CDlg_File_Cleanup::RemoveEntry(size_t index) {
  const QSignalBlocker blocker(m_pList);
  m_pList->DeleteItem(static_cast<int>(index));
  m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(index));
  // Keeps the rule that an entry's index equals its row: when 1 of the rows 0 to 3 goes, the old 2
  // and 3 become 1 and 2.
  for (size_t i = index; i < m_entries.size(); ++i) m_entries[i].nRow = static_cast<int>(i);
}

// After an edit: the file may have a new name; name, size and box start afresh.
void CDlg_File_Cleanup::RefreshEntry(RuleSetEntry& entry, const std::string& strFile) {
  // A collector of its own is used here, so the rule set loaded in the worker's m_collect is not
  // disturbed.
  CFSCollect collect;
  entry.strFile = strFile;
  // If the file cannot be read, the entry keeps its old name and box, but its size is still reset.
  if (collect.LoadFromFile(strFile)) {
    entry.strName = collect.GetName();
    entry.bEnabled = entry.bChecked = collect.IsEnabled();
  }
  // An unknown size and a cleared bPassed are what make CollectPass take the set up again.
  entry.qwTotalSize = kSizeUnknown;
  entry.bPassed = false;
  const QSignalBlocker blocker(m_pList);
  m_pList->SetItemText(entry.nRow, 0, QString::fromStdString(entry.strName));
  m_pList->SetItemText(entry.nRow, kColumnSize, LoadQText(kStrNotAvailable));
  m_pList->SetCheck(entry.nRow, entry.bChecked);
}

// ---- Rule sets

void CDlg_File_Cleanup::LoadRulesets() {
  LogInfo("CDlg_File_Cleanup::LoadRulesets()...");
  // The entries are thrown away below, and the worker may be holding a reference to one of them.
  PauseWorker();
  SetUpRuleSetList();
  m_entries.clear();
  {
    const QSignalBlocker blocker(m_pList);
    for (const CRuleSetFolder::Entry& file : CRuleSetFolder::List()) {
      RuleSetEntry entry;
      // Rows and entries are added side by side, which gives each entry a row equal to its index.
      // EntryOfRow depends on that.
      entry.nRow = m_pList->InsertItem(-1, QString::fromStdString(file.strName));
      entry.strName = file.strName;
      entry.strFile = file.strFile;
      entry.bEnabled = entry.bChecked = file.bEnabled;
      m_pList->SetItemText(entry.nRow, kColumnSize, LoadQText(kStrNotAvailable));
      m_pList->SetCheck(entry.nRow, entry.bEnabled);
      m_entries.push_back(entry);
    }
  }
  // Has no effect when called in the collecting step, so OnBack sets the button itself after
  // loading.
  UpdateNext();
  StartWorkerThread();
  LogInfo("CDlg_File_Cleanup::LoadRulesets()");
}

void CDlg_File_Cleanup::ResetSizes() {
  const QSignalBlocker blocker(m_pList);
  for (RuleSetEntry& entry : m_entries) {
    // Makes the worker walk every ticked set again. bPassed stays, so a set that could not be
    // loaded or was disabled is still skipped.
    entry.qwTotalSize = kSizeUnknown;
    m_pList->SetItemText(entry.nRow, kColumnSize, LoadQText(kStrNotAvailable));
  }
}

void CDlg_File_Cleanup::SetSizeText(int nRow, const QString& text) {
  const QSignalBlocker blocker(m_pList);
  m_pList->SetItemText(nRow, kColumnSize, text);
}

// Each lambda builds its page anew on the same pCollect, so changes made on one page are there
// when another opens. The result is true only when the chain was completed, not when it was
// cancelled.
bool CDlg_File_Cleanup::RunEditor(CFSCollect* pCollect) {
  const auto params = [&] { return CDlg_FSCollect_Params(pCollect, this).exec(); };
  const auto advanced = [&] { return CDlg_FSCollect_Advanced(pCollect, this).exec(); };
  const auto rules = [&] { return CDlg_FSCollect_RuleList(pCollect, this).exec(); };
  return CPageChain::Run({params, advanced, rules}) == CPageChain::kDone;
}

bool CDlg_File_Cleanup::CreateNewRuleset() {
  LogInfo("CDlg_File_Cleanup::CreateNewRuleset()...");
  // The new set lives only in this local until the editor is done, so cancelling writes nothing.
  // The caller gets false both for a cancel and for a failed save.
  CFSCollect collect;
  if (!RunEditor(&collect)) return false;
  std::string base;
  const bool bSaved = CRuleSetFolder::SaveNew(collect, &base);
  if (!bSaved)
    CMessageBoxService::Show(kBoxError,
                             FormatPageText(kStrSaveFailed, collect.GetName(),
                                            platform::ErrorCodeText(platform::LastErrorCode())),
                             LoadQText(kStrCleanupErrorTitle), LoadQText(kStrSaveFailedHeading), 0, this);
  LogInfo("CDlg_File_Cleanup::CreateNewRuleset()");
  return bSaved;
}

bool CDlg_File_Cleanup::EditRuleset(const std::string& strFile, std::string* pNewFile) {
  LogInfo("CDlg_File_Cleanup::EditRuleset(strFile = '%s')...", strFile);
  // The editor works on a copy loaded from the file, so the file is untouched until SaveEdited.
  // *pNewFile is of use only when the method returns true.
  CFSCollect collect;
  if (!collect.LoadFromFile(strFile)) {
    LogError("CDlg_File_Cleanup::EditRuleset() Could not load ruleset from file %s...", strFile);
    CMessageBoxService::Show(kBoxError, FormatPageText(kStrLoadFailed, strFile), LoadQText(kStrCleanupErrorTitle),
                             LoadQText(kStrLoadFailedHeading), 0, this);
    return false;
  }
  if (!RunEditor(&collect)) return false;
  if (!CRuleSetFolder::SaveEdited(collect, strFile, pNewFile)) {
    CMessageBoxService::Show(kBoxError,
                             FormatPageText(kStrSaveFailed, collect.GetName(),
                                            platform::ErrorCodeText(platform::LastErrorCode())),
                             LoadQText(kStrCleanupErrorTitle), LoadQText(kStrSaveFailedHeading), 0, this);
    return false;
  }
  LogInfo("CDlg_File_Cleanup::EditRuleset()");
  return true;
}

// Asks first; a rule set whose file stays keeps its row.
void CDlg_File_Cleanup::OnDeleteRuleset() {
  LogInfo("CDlg_File_Cleanup::OnDeleteRuleset()...");
  const int nRow = HeldRow();
  RuleSetEntry* pEntry = EntryOfRow(nRow);
  if (!pEntry) {
    LogInfo("CDlg_File_Cleanup::OnDeleteRuleset()");
    return;
  }
  // Copied because RemoveEntry erases the element that pEntry points at, while the name and file
  // are needed for the question, the log and the error box.
  const RuleSetEntry entry = *pEntry;
  const int nAnswer = CMessageBoxService::Show(kBoxYesNo, FormatPageText(kStrConfirmDeleteRuleSet, entry.strName),
                                               LoadQText(kStrQuestionTitle), LoadQText(kStrDeleteRuleSetHeading), 0,
                                               this);
  if (nAnswer == kBoxResultYes) {
    LogNotice("  Deleting rule '%s', file '%s'...", entry.strName, CFSCollect::RuleSetPath(entry.strFile));
    if (CRuleSetFolder::Delete(entry.strFile)) {
      RemoveEntry(static_cast<size_t>(nRow));
    } else {
      CMessageBoxService::Show(kBoxError,
                               FormatPageText(kStrDeleteFailed, entry.strName,
                                              platform::ErrorCodeText(platform::LastErrorCode())),
                               LoadQText(kStrCleanupErrorTitle), LoadQText(kStrDeleteFailedHeading), 0, this);
    }
  }
  LogInfo("CDlg_File_Cleanup::OnDeleteRuleset()");
}

// The enabled flag in the file follows the row's box; a file that does not
// take the change puts the box back.
void CDlg_File_Cleanup::SwitchRuleSet(RuleSetEntry& entry, bool bEnabled) {
  if (CRuleSetFolder::SetEnabled(entry.strFile, bEnabled)) {
    // The worker may have passed over the set because it was disabled, so it gets another chance.
    entry.bPassed = false;
  } else {
    // The file was not changed, so the box returns to the state last known to be in it.
    bEnabled = entry.bEnabled;
  }
  entry.bEnabled = entry.bChecked = bEnabled;
  // Without the blocker, setting the box would come back through OnItemChanged.
  const QSignalBlocker blocker(m_pList);
  m_pList->SetCheck(entry.nRow, bEnabled);
}

// With bInvert set, bEnabled is ignored and each box turns to its opposite. The worker stops once
// for the whole run and not once for each set.
void CDlg_File_Cleanup::SetAllRuleSets(bool bEnabled, bool bInvert) {
  PauseWorker();
  for (RuleSetEntry& entry : m_entries) {
    const bool bTarget = bInvert ? !entry.bChecked : bEnabled;
    // A set that is already in the wanted state is left out, which spares a write to its file.
    if (bTarget != entry.bChecked) SwitchRuleSet(entry, bTarget);
  }
  StartWorkerThread();
  UpdateNext();
}

// ---- Commands

void CDlg_File_Cleanup::OnCommand(uint32_t nCommand) {
  const bool bResults = m_nStep == kStepResults;
  switch (nCommand) {
    case kCmdAddRuleSet:
      // The worker rests while the dialogs are open, because it reads the same entries and
      // rule-set files that the commands change.
      PauseWorker();
      if (CreateNewRuleset()) {
        // LoadRulesets starts the worker itself, so only the other branch has to do it.
        LoadRulesets();
        m_pCancel->setEnabled(true);
      } else {
        StartWorkerThread();
      }
      break;
    case kCmdDeleteRuleSet:
      PauseWorker();
      OnDeleteRuleset();
      StartWorkerThread();
      UpdateNext();
      break;
    case kCmdEditRuleSet: {
      RuleSetEntry* pEntry = EntryOfRow(HeldRow());
      if (!pEntry) break;
      PauseWorker();
      std::string newFile;
      // EditRuleset works on the file and leaves m_entries alone, so pEntry still points at the
      // same entry here.
      if (EditRuleset(pEntry->strFile, &newFile)) RefreshEntry(*pEntry, newFile);
      StartWorkerThread();
      UpdateNext();
      break;
    }
    case kCmdSelectAll:
      // Among the results a tick only picks an item for deletion. Among the rule sets it is also
      // written to each file, which is why SetAllRuleSets is used there.
      bResults ? m_pList->CheckAll() : SetAllRuleSets(true, false);
      UpdateNext();
      break;
    case kCmdUnselectAll:
      bResults ? m_pList->UncheckAll() : SetAllRuleSets(false, false);
      UpdateNext();
      break;
    case kCmdInvertSelection:
      bResults ? m_pList->InvertChecks() : SetAllRuleSets(false, true);
      UpdateNext();
      break;
    case kCmdOpenFolder: {
      const int nRow = HeldRow();
      if (bResults && nRow >= 0) CSystem::ExploreFolder(m_pList->GetItemText(nRow, kColumnFolder).toStdString());
      break;
    }
  }
}

// ---- Steps

void CDlg_File_Cleanup::OnNext() {
  if (m_nStep == kStepRuleSets) {
    LogNotice("  Moving to step 2/3...");
    m_pBack->setEnabled(true);
    m_pNext->setEnabled(false);
    // Both m_results and m_nStep are used by the worker, so it has to be stopped before they
    // change.
    PauseWorker();
    m_results.Clear();
    SetStep(kStepCollecting);
    // Sets already sized in step 1/3 would be skipped for having a size; resetting it has them
    // walked again, this time gathering the matches.
    ResetSizes();
    m_pList->update();
    StartWorkerThread();
    return;
  }
  // From here on the ticked results are deleted. Any answer but Yes leaves the page in the results
  // step with its ticks kept.
  if (m_nStep != kStepResults) return;
  const int nChecked = m_pList->CountChecked();
  const std::string items = Word(nChecked, kStrCleanupItemWord, kStrCleanupItemsWord);
  const int nAnswer =
      CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrCleanupConfirmDelete, nChecked, items, items),
                               LoadQText(kStrCleanupWarningTitle), LoadQText(kStrCleanupConfirmHeading), 0, this);
  if (nAnswer != kBoxResultYes) return;
  LogNotice("  Moving to delete phase...");
  DeleteSelectedFiles();
  EndNext();
}

void CDlg_File_Cleanup::OnBack() {
  if (m_nStep == kStepCollecting) {
    LogNotice("  Moving to step 1/3...");
    PauseWorker();
    SetStep(kStepRuleSets);
    m_pBack->setEnabled(false);
    ResetSizes();
    UpdateNext();
    m_pList->update();
    StartWorkerThread();
  } else if (m_nStep == kStepResults) {
    LogNotice("  Moving to step 2/3...");
    PauseWorker();
    m_results.Clear();
    // The step has to be set before LoadRulesets, which starts the worker: CollectPass looks at
    // m_nStep to decide whether to gather matches or only count sizes. Going back from the results
    // therefore collects everything afresh.
    SetStep(kStepCollecting);
    LoadRulesets();
    m_pCancel->setEnabled(true);
    m_pBack->setEnabled(true);
    m_pNext->setEnabled(false);
  }
}

// In step 1/3 a tap on a row switches its rule set, in step 2/3 only the
// row's box; the list ticks a box itself when the tap hit it.
void CDlg_File_Cleanup::OnListTap(int nRow) {
  // When the tap hit the box, OnItemChanged has already noted the row, and switching it once more
  // would undo the tap.
  const bool bToggled = m_nTapToggled == nRow;
  if (m_nStep != kStepResults && !bToggled) {
    // Signals are not blocked here on purpose: the change reaches OnItemChanged, which does the
    // actual switching.
    if (RuleSetEntry* pEntry = EntryOfRow(nRow)) m_pList->SetCheck(pEntry->nRow, !pEntry->bChecked);
  }
  // Comes after SetCheck, because the OnItemChanged it sets off stores the row in m_nTapToggled
  // again.
  m_nTapToggled = -1;
  m_nextTimer.start();
}

void CDlg_File_Cleanup::OnItemChanged(int nRow) {
  if (m_nStep == kStepResults) return;
  RuleSetEntry* pEntry = EntryOfRow(nRow);
  // Drops text changes and boxes that already agree with their entry, so the worker is not stopped
  // for nothing.
  if (!pEntry || m_pList->GetCheck(nRow) == pEntry->bChecked) return;
  // A tap that ticked the box is reported right after this, within the
  // same event; any later tap is a tap of its own.
  m_nTapToggled = nRow;
  // A timer of 0 fires only after the current event is finished, so the tap that belongs to this
  // change still sees the row.
  QTimer::singleShot(0, this, [this] { m_nTapToggled = -1; });
  const bool bChecked = m_pList->GetCheck(nRow);
  PauseWorker();
  if (m_nStep == kStepRuleSets) {
    SwitchRuleSet(*pEntry, bChecked);
  } else {
    // While collecting, the file keeps its enabled flag and only the box that CollectPass tests is
    // changed.
    pEntry->bChecked = bChecked;
  }
  StartWorkerThread();
  m_nextTimer.start();
}

// ---- Worker

bool CDlg_File_Cleanup::StartWorkerThread() {
  if (IsWorkerRunning()) {
    LogWarning("  Thread already created, aborting...");
    return false;
  }
  // Must be cleared before the thread starts, or WorkerProc would leave its loop at once.
  m_bStop = false;
  m_worker = std::thread(&Page::WorkerProc, this);
  return true;
}

void CDlg_File_Cleanup::PauseWorker() {
  // Can be called whether or not a worker is running, without the warning that StopWorkerThread
  // would log.
  if (IsWorkerRunning()) StopWorkerThread();
}

bool CDlg_File_Cleanup::StopWorkerThread() {
  if (!IsWorkerRunning()) {
    LogWarning("  Thread not running, aborting...");
    return false;
  }
  {
    // The flag is set under the mutex of the waits, so it cannot slip in between a waiting
    // worker's test of the flag and its going to sleep.
    const std::lock_guard lock(m_callMutex);
    m_bStop = true;
  }
  // Wakes the worker from either wait, the rest between passes or the one in CallInterface.
  // Without that, the join could block the very thread the worker is waiting for.
  m_callChanged.notify_all();
  m_worker.join();
  return true;
}

void CDlg_File_Cleanup::WorkerProc() {
  // A worker whose priority cannot be lowered runs at the usual one.
  (void)platform::Thread::SetCurrentPriority(platform::kThreadPriorityLowest);
  while (!m_bStop) {
    // Once the results are shown no further pass runs, and the worker only rests until it is
    // stopped.
    const bool bProcessed = m_nStep < kStepResults && CollectPass();
    // Nothing was processed, so each ticked set has its size or was passed over, and collecting is
    // complete. With no usable set at all this happens on the first pass.
    if (!bProcessed && m_nStep == kStepCollecting && !m_bStop) {
      LogNotice("  Moving to step 3/3...");
      CallInterface([this] { ShowResults(); });
    }
    // A collecting pass is followed at once by the pass that shows what it found.
    if (bProcessed && m_nStep == kStepCollecting) continue;
    std::unique_lock lock(m_callMutex);
    // A stop ends the rest early; otherwise the next pass begins after 500 ms and picks up sets
    // whose size is unknown.
    m_callChanged.wait_for(lock, kPassPause, [this] { return m_bStop.load(); });
  }
}

// A set whose walk was stopped keeps its size unknown and adds nothing, so
// the next pass collects it again from the start.
bool CDlg_File_Cleanup::CollectPass() {
  bool bProcessed = false;
  for (RuleSetEntry& entry : m_entries) {
    if (m_bStop) break;
    // Work is left only for a set that is ticked, has no size yet and was not passed over.
    if (entry.qwTotalSize != kSizeUnknown || !entry.bChecked || entry.bPassed) continue;
    // One collector serves all the sets in turn, so it is reset before the next one is loaded.
    m_collect.ResetRuleSet();
    if (!m_collect.LoadFromFile(entry.strFile) || !m_collect.IsEnabled()) {
      // Remembered so that a set that is unreadable or disabled is not loaded again on every pass.
      // SwitchRuleSet and RefreshEntry clear the mark.
      entry.bPassed = true;
      continue;
    }
    LogNotice("CDlg_File_Cleanup::WorkerProc() Calculating file size for rule '%s'...", entry.strName);
    // Passing the entry by reference works because the worker stays in CallInterface and m_entries
    // is changed only with the worker stopped.
    CallInterface([this, &entry] { SetSizeText(entry.nRow, LoadQText(kStrScanning)); });
    // In step 1/3 only the size is wanted, so no result list is handed over and found stays empty.
    const bool bCollect = m_nStep == kStepCollecting;
    CCollectResultList found;
    m_collect.CollectFiles(!bCollect, bCollect ? &found : nullptr);
    // Leaves before the size is stored, as a broken-off walk has only part of the total.
    if (m_bStop) break;
    const uint64_t qwTotal = m_collect.GetTotalSize();
    LogNotice("  Total file size for rule '%s' is %I64d bytes...", entry.strName, qwTotal);
    entry.qwTotalSize = qwTotal;
    // The matches are gathered in a list of their own and join the shared results only after a
    // whole walk.
    m_results.Merge(found);
    CallInterface([this, &entry] { SetSizeText(entry.nRow, SizeText(entry.qwTotalSize)); });
    bProcessed = true;
  }
  return bProcessed;
}

// Hands one call to the interface thread and waits until it has run. Returns false if the worker
// was told to stop before the call was finished. Must be called from the worker, since the
// interface thread would wait for itself.
bool CDlg_File_Cleanup::CallInterface(std::function<void()> call) {
  std::unique_lock lock(m_callMutex);
  // With a stop requested, the interface thread may already be waiting in join and would not get
  // to the call.
  if (m_bStop) return false;
  m_pendingCall = std::move(call);
  QMetaObject::invokeMethod(this, &Page::RunPendingCall, Qt::QueuedConnection);
  // The wait gives up the mutex, which RunPendingCall needs to fetch the call and to mark it done.
  m_callChanged.wait(lock, [this] { return !m_pendingCall || m_bStop; });
  const bool bRan = !m_pendingCall;
  // After a stop the call may still be in its slot; emptying it keeps the queued RunPendingCall
  // from running it later.
  m_pendingCall = nullptr;
  return bRan;
}

// The worker waits meanwhile, so the call may touch what it uses.
void CDlg_File_Cleanup::RunPendingCall() {
  std::function<void()> call;
  {
    const std::lock_guard lock(m_callMutex);
    if (!m_pendingCall || m_bStop) return;
    // Copied and not moved, because the worker takes an empty m_pendingCall as the sign that the
    // call has run. The copy also survives if the worker empties the slot after a stop.
    call = m_pendingCall;
  }
  // Runs without the mutex. During ShowResults a Cancel on this same thread goes on to
  // StopWorkerThread, which locks it.
  call();
  {
    const std::lock_guard lock(m_callMutex);
    m_pendingCall = nullptr;
  }
  m_callChanged.notify_all();
}

// ---- Results and the delete phase

// Runs on the interface thread while the worker waits for it. Cancel
// stays answered while the list fills: it ends the page, and the fill.
void CDlg_File_Cleanup::ShowResults() {
  CCleanupDeleter::CountMatches(m_results.Items(), &m_outcome);
  EnableButtons(false);
  m_pCancel->setEnabled(true);
  CWaitWindow wait(this);
  wait.SetTexts(LoadQText(kStrPleaseWait), LoadQText(kStrProcessingResults));
  wait.Show();
  BeginWait();
  m_pList->setUpdatesEnabled(false);
  SetUpResultList();
  {
    const QSignalBlocker blocker(m_pList);
    std::vector<CollectResult>& items = m_results.Items();
    m_pList->FillRows(
        items.size(),
        [&](size_t i) {
          CollectResult& item = items[i];
          item.nRow = m_pList->AddItem(-1, QString::fromStdString(CFSUtil::GetFileNamePart(item.strPath)),
                                       item.bFolder ? kImageFolder : kImageFile);
          m_pList->SetItemText(item.nRow, kColumnSize, SizeText(item.qwSize));
          m_pList->SetItemText(item.nRow, kColumnFolder,
                               QString::fromStdString(CFSUtil::GetParentFolder(item.strPath)));
          m_pList->SetItemText(item.nRow, 3, QString::fromStdString(item.strMatchingRules));
          // Keeps the index into m_results with the row, so DeleteSelectedFiles can find the item
          // wherever the row stands.
          m_pList->SetItemData(item.nRow, i);
        },
        [this] { return m_bStop.load(); });
  }
  // A stopped fill also passes through here, so painting and the wait state are restored before
  // the method leaves.
  m_pList->setUpdatesEnabled(true);
  EndWait();
  wait.Close();
  // The worker was stopped during the fill, so the page does not go on to the results step.
  if (m_bStop) return;
  m_pBack->setEnabled(true);
  SetStep(kStepResults);
  // The summary box is left to a timer, because the worker stays blocked until this method
  // returns.
  m_resultsTimer.start();
}

void CDlg_File_Cleanup::OnResultsShown() {
  UpdateNext();
  m_pList->update();
  // The results are complete, so the worker is not needed in this step; OnBack starts a new one.
  PauseWorker();
  const CleanupOutcome& o = m_outcome;
  const QString text = FormatPageText(
      kStrMatchesSummary, o.dwMatchingFiles, Word(o.dwMatchingFiles, kStrCleanupFileWord, kStrCleanupFilesWord),
      o.dwMatchingFolders, Word(o.dwMatchingFolders, kStrCleanupFolderWord, kStrCleanupFoldersWord), o.qwTotalBytes,
      SizeText(o.qwTotalBytes).toStdString());
  CMessageBoxService::Show(kBoxInformation, text, LoadQText(kStrCleanupNoticeTitle),
                           LoadQText(kStrCleanupMatchesHeading), kSummaryRememberID, this);
}

void CDlg_File_Cleanup::DeleteSelectedFiles() {
  LogInfo("CDlg_File_Cleanup::DeleteSelectedFiles()...");
  PauseWorker();
  // The flags are kept by result index, not by row. A result that has no row keeps false and is
  // not picked.
  std::vector<bool> checked(m_results.Size(), false);
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow) {
    const uintptr_t index = m_pList->GetItemData(nRow);
    // If row 0 carries index 7, its tick goes to checked[7]. An index outside the results is
    // ignored.
    if (index < checked.size()) checked[index] = m_pList->GetCheck(nRow);
  }
  EnableButtons(false);
  BeginWait();
  CWaitWindow wait(this);
  // OnDeleting reports into this local window, so the pointer is set only for the length of the
  // deletion and cleared before the window closes.
  m_pWait = &wait;
  CCleanupDeleter::DeleteSelected(m_results.Items(), checked, &m_outcome, this);
  m_pWait = nullptr;
  wait.Close();
  raise();
  activateWindow();
  EnableButtons(true);
  EndWait();
  LogInfo("CDlg_File_Cleanup::DeleteSelectedFiles()");
}

void CDlg_File_Cleanup::OnDeleting(const std::string& title, const std::string& details) {
  // Without a wait window there is nowhere to show the progress, so the call does nothing.
  if (!m_pWait) return;
  m_pWait->SetTexts(QString::fromStdString(title), QString::fromStdString(details));
  // The first report opens the window, and later ones only renew its texts.
  if (m_pWait->isVisible()) {
    m_pWait->UpdateTexts();
  } else {
    m_pWait->Show();
  }
  // The deletion runs on the interface thread, so the window is repainted only if messages are
  // handled in between.
  PumpOneMessage();
}
