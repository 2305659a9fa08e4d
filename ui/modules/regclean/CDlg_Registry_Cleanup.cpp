#include "ui/modules/regclean/CDlg_Registry_Cleanup.h"

#include <QMenu>
#include <QPushButton>

#include "app/AppLog.h"
#include "app/RegHelpers.h"
#include "app/StringTable.h"
#include "resources/StringIds.h"
#include "tools/regclean/CRegCleanup.h"
#include "tools/regclean/CRegCleanupReport.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kScanTimerPeriod = 250;  // timer 12218
constexpr int kNextTimerPeriod = 10;   // timer 12219
constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;

struct ColumnLook {
  uint32_t nHeading;
  int nWidth;
};
const ColumnLook kColumns[] = {{kStrRegCleanColName, 120}, {kStrRegCleanColType, 60}, {kStrRegCleanColReason, 160}};

// The wait window's text for each check of the scan.
struct CheckText {
  uint32_t dwEvent;
  uint32_t nText;
};
const CheckText kCheckTexts[] = {{kEventRegCheckComClasses, kStrCheckComClasses},
                                 {kEventRegCheckInstallations, kStrCheckInstallations},
                                 {kEventRegCheckFileTypes, kStrCheckFileTypes},
                                 {kEventRegCheckEmptyKeys, kStrCheckEmptyKeys}};

using Page = CDlg_Registry_Cleanup;

// IsFile() is asked first because bIsValue only tells values from keys, among entries that are not
// files. ShowScanSummary and ShowDeleting sort entries in the same order.
int ImageOf(const REGCLEANUPENTRY& entry) {
  if (entry.IsFile()) return Page::kImageFile;
  return entry.bIsValue ? Page::kImageValue : Page::kImageKey;
}

// Only a count of exactly 1 takes the singular; 0 takes the plural like 2 does.
std::string Word(uint32_t count, uint32_t nOne, uint32_t nMany) { return LoadPageText(count == 1 ? nOne : nMany); }

}  // namespace

CDlg_Registry_Cleanup::CDlg_Registry_Cleanup(const RegistryCleanupSettings& settings, QWidget* pParent)
    : CListPage(kRoleDelete, pParent), m_settings(settings) {
  SetHeader(LoadQText(kStrRegCleanTitle), LoadQText(kStrRegCleanSubtitle),
            DrawUiIcon(UiIcon::kRegistryCleanup, Scaled(kHeaderIconSize)), kSeparatorButtons);
  disconnect(m_pNext, &QPushButton::clicked, this, &CWizardPage::EndNext);
  connect(m_pNext, &QPushButton::clicked, this, &CDlg_Registry_Cleanup::OnNext);
  SetUpList();
  EnableButtons(false);

  m_scanTimer.setSingleShot(true);
  m_scanTimer.setInterval(kScanTimerPeriod);
  connect(&m_scanTimer, &QTimer::timeout, this, &CDlg_Registry_Cleanup::OnScanTimer);
  m_nextTimer.setSingleShot(true);
  m_nextTimer.setInterval(kNextTimerPeriod);
  connect(&m_nextTimer, &QTimer::timeout, this, &CDlg_Registry_Cleanup::UpdateNext);
}

void CDlg_Registry_Cleanup::SetUpList() {
  for (const ColumnLook& column : kColumns) m_pList->InsertColumn(-1, LoadQText(column.nHeading), Qt::AlignLeft, Scaled(column.nWidth));
  m_pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect | CSortListCtrl::kExCheckBoxes);
  m_pList->SetAlternateColors(true);
  m_pList->CreateImageLists(IsHighResolution());
  const int nIconSize = Scaled(kSmallIconSize);
  for (UiIcon icon : {UiIcon::kFile, UiIcon::kRegistryValue, UiIcon::kRegistryKey})
    m_pList->AddSmallIcon(QIcon(DrawUiIcon(icon, nIconSize)));
  m_pList->ApplyImageLists();

  m_pMenu = new QMenu(this);
  connect(m_pMenu->addAction(LoadQText(kStrRegCleanSelectAll)), &QAction::triggered, this, &Page::OnSelectAll);
  connect(m_pMenu->addAction(LoadQText(kStrRegCleanUnselectAll)), &QAction::triggered, this, &Page::OnUnselectAll);
  connect(m_pMenu->addAction(LoadQText(kStrRegCleanInvertSelection)), &QAction::triggered, this,
          &Page::OnInvertSelection);
  m_pList->SetContextMenus(m_pMenu, m_pMenu);
  // A tick changes what Next may do; it is looked at once the tap is over.
  connect(m_pList, &QTreeWidget::itemChanged, this, [this] { m_nextTimer.start(); });
}

// The scan blocks until it is done, so it is put off by the timer; the event loop runs in between
// and the page can appear first.
void CDlg_Registry_Cleanup::OnFirstShow() { m_scanTimer.start(); }

// Events are still handled while the page works, for instance through PumpOneMessage in
// ShowDeleting, so a request to close can arrive in the middle of a deletion. It is dropped, not
// remembered.
void CDlg_Registry_Cleanup::reject() {
  if (!m_bBusy) CWizardPage::reject();
}

void CDlg_Registry_Cleanup::EnableButtons(bool bEnable) {
  for (QPushButton* button : {m_pCancel, m_pBack, m_pNext}) button->setEnabled(bEnable);
}

void CDlg_Registry_Cleanup::OnScanTimer() { Scan(); }

// Runs the whole scan in one call, on the calling thread. The scanner gets the sink, the target
// vector and the settings before Enumerate, and writes straight into m_entries, so FillList can
// only follow it.
void CDlg_Registry_Cleanup::Scan() {
  m_bBusy = true;
  EnableButtons(false);
  CWaitWindow wait(this);
  m_pWait = &wait;
  wait.SetTexts(LoadQText(kStrScanWaitTitle), LoadQText(kStrScanWaitText));
  wait.Show();
  BeginWait();
  CRegCleanup scanner;
  scanner.SetSink(this);
  scanner.SetEntries(&m_entries);
  scanner.SetSettings(m_settings);
  scanner.Enumerate();
  FillList();
  EndWait();
  wait.Close();
  // The wait window dies with this function, so the pointer is cleared; Notify takes null as a
  // sign that there is nothing to update.
  m_pWait = nullptr;
  raise();
  activateWindow();
  m_pBack->setEnabled(true);
  m_pCancel->setEnabled(true);
  UpdateNext();
  m_bBusy = false;
  m_bScanned = true;
  ShowScanSummary();
}

// Looks the event up in kCheckTexts and shows the text beside it; an event that is not in the
// table leaves the wait window as it was.
void CDlg_Registry_Cleanup::Notify(const char*, const char*, uint32_t, uint32_t, uint32_t dwEvent, uint32_t,
                                   uint32_t) {
  if (!m_pWait) return;
  for (const CheckText& check : kCheckTexts) {
    if (check.dwEvent != dwEvent) continue;
    m_pWait->SetTexts(LoadQText(kStrCheckWaitTitle), LoadQText(check.nText));
    m_pWait->UpdateTexts();
  }
}

void CDlg_Registry_Cleanup::FillList() {
  m_pList->setUpdatesEnabled(false);
  m_pList->DeleteAllItems();
  m_pList->BeginFill();
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const REGCLEANUPENTRY& entry = m_entries[i];
    const int nRow = m_pList->AddItem(-1, QString::fromStdString(CRegCleanupReport::EntryName(entry)), ImageOf(entry));
    m_pList->SetItemText(nRow, 1, QString::fromStdString(CRegCleanupReport::EntryType(entry)));
    m_pList->SetItemText(nRow, 2, QString::fromStdString(CRegCleanup::ReasonText(entry.dwReason, entry.strArgument)));
    m_pList->SetItemData(nRow, i);
  }
  m_pList->EndFill();
  m_pList->setUpdatesEnabled(true);
}

void CDlg_Registry_Cleanup::ShowScanSummary() {
  uint32_t dwKeys = 0, dwValues = 0, dwFiles = 0;
  for (const REGCLEANUPENTRY& entry : m_entries) {
    if (entry.IsFile()) ++dwFiles;
    else if (entry.bIsValue) ++dwValues;
    else ++dwKeys;
  }
  if (m_entries.empty()) {
    CMessageBoxService::Show(kBoxInformation, LoadQText(kStrNothingFound), LoadQText(kStrRegCleanNoticeTitle),
                             LoadQText(kStrRegCleanMatchesHeading), kNothingFoundRememberID, this);
    return;
  }
  const QString text = FormatPageText(kStrFoundSummary, dwKeys, Word(dwKeys, kStrRegCleanKeyWord, kStrRegCleanKeysWord),
                                      dwValues, Word(dwValues, kStrRegCleanValueWord, kStrRegCleanValuesWord), dwFiles,
                                      Word(dwFiles, kStrRegCleanFileWord, kStrRegCleanFilesWord));
  CMessageBoxService::Show(kBoxInformation, text, LoadQText(kStrRegCleanNoticeTitle),
                           LoadQText(kStrRegCleanMatchesHeading), kFoundRememberID, this);
}

void CDlg_Registry_Cleanup::UpdateNext() { m_pNext->setEnabled(!m_bBusy && m_pList->CountChecked() > 0); }

void CDlg_Registry_Cleanup::OnSelectAll() {
  m_pList->CheckAll();
  UpdateNext();
}

void CDlg_Registry_Cleanup::OnUnselectAll() {
  m_pList->UncheckAll();
  UpdateNext();
}

void CDlg_Registry_Cleanup::OnInvertSelection() {
  m_pList->InvertChecks();
  UpdateNext();
}

void CDlg_Registry_Cleanup::OnNext() {
  const int nTicked = m_pList->CountChecked();
  if (nTicked == 0) return;
  const std::string items = Word(nTicked, kStrRegCleanItemWord, kStrRegCleanItemsWord);
  const int nAnswer =
      CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrRegCleanConfirmDelete, nTicked, items, items),
                               LoadQText(kStrRegCleanWarningTitle), LoadQText(kStrRegCleanConfirmHeading), 0, this);
  if (nAnswer != kBoxResultYes) return;
  DeleteSelectedItems();
  EndNext();
}

void CDlg_Registry_Cleanup::DeleteSelectedItems() {
  LogInfo("CDlg_Registry_Cleanup::DeleteSelectedItems()...");
  std::vector<REGCLEANUPENTRY> confirmed;
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow)
    if (m_pList->GetCheck(nRow)) confirmed.push_back(m_entries[m_pList->GetItemData(nRow)]);
  m_bBusy = true;
  EnableButtons(false);
  BeginWait();
  CWaitWindow wait(this);
  m_pWait = &wait;
  wait.SetTexts(LoadQText(kStrCheckWaitTitle), QString());
  wait.Show();
  const bool bDeleted =
      m_deleter.Delete(confirmed, m_settings, [this](const REGCLEANUPENTRY& entry) { ShowDeleting(entry); });
  wait.Close();
  m_pWait = nullptr;
  EndWait();
  if (!bDeleted) {
    const QString text = FormatPageText(kStrBackupNotWritten, m_deleter.BackupFile(), m_deleter.BackupError());
    CMessageBoxService::Show(kBoxError, text, LoadQText(kStrRegCleanWarningTitle),
                             QString::fromStdString(LoadStringText(kStrRowBackup)), 0, this);
  }
  m_bBusy = false;
  EnableButtons(true);
  UpdateNext();
  LogInfo("CDlg_Registry_Cleanup::DeleteSelectedItems()");
}

void CDlg_Registry_Cleanup::ShowDeleting(const REGCLEANUPENTRY& entry) {
  const std::string key = RegKeyToText(entry.hRoot, entry.strPath);
  QString text;
  if (entry.IsFile()) {
    text = FormatPageText(kStrRegCleanDeletingFile, entry.strPath);
  } else if (entry.bIsValue) {
    text = FormatPageText(kStrRegCleanDeletingValue, key, entry.strValueName);
  } else {
    text = FormatPageText(kStrRegCleanDeletingKey, key);
  }
  m_pWait->SetTexts(LoadQText(kStrCheckWaitTitle), text);
  m_pWait->UpdateTexts();
  PumpOneMessage();
}
