#include "ui/modules/notifyq/CDlg_Notify_Queue.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "app/AppLog.h"
#include "platform/Clock.h"
#include "platform/LastError.h"
#include "resources/StringIds.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kScanTimerPeriod = 250;  // timer 34322
// The least number of ticks between two moves of the progress bar.
constexpr uint32_t kProgressInterval = 201;
constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;
// Starting widths before scaling; a successful scan replaces them through AutoSizeColumns.
constexpr int kColumnWidths[NOTIFICATIONROW::kColumns] = {60, 60, 60, 25, 25, 25, 25};
// Row images: a generic one, then one per trigger type.
constexpr UiIcon kRowIcons[] = {UiIcon::kNotifications, UiIcon::kInformation, UiIcon::kTool, UiIcon::kRefresh,
                                UiIcon::kWarning};

using Page = CDlg_Notify_Queue;

// A record holds the control's ID, then its position and size; an empty record ends the table. The
// list runs from 45 to 146 here, which leaves a gap of 4 above the buttons at 150.
const PlacementRecord kScanPortrait[] = {
    {Page::kIdStatus, 2, 20, 156, 8, 0, 0, kFont8},
    {Page::kIdProgress, 2, 30, 156, 12, 0, 0, kFont8},
    {Page::kIdList, 2, 45, 156, 101, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kScanLandscape[] = {
    {Page::kIdStatus, 2, 20, 209, 8, 0, 0, kFont8},
    {Page::kIdProgress, 2, 30, 209, 12, 0, 0, kFont8},
    {Page::kIdList, 2, 45, 209, 52, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kScanSquare[] = {
    {Page::kIdStatus, 2, 20, 156, 8, 0, 0, kFont8},
    {Page::kIdProgress, 2, 30, 156, 12, 0, 0, kFont8},
    {Page::kIdList, 2, 45, 156, 52, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};
// After the scan the list takes the place of the status line and the bar.
const PlacementRecord kListPortrait[] = {
    {Page::kIdStatus, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdProgress, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdList, 2, 20, 156, 126, 0, 0, kFont8},
    {},
};
// The list grows upwards only: 20 + 77 ends at 97, just as 45 + 52 does in the scan layout, so it
// stays clear of the buttons.
const PlacementRecord kListLandscape[] = {
    {Page::kIdStatus, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdProgress, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdList, 2, 20, 209, 77, 0, 0, kFont8},
    {},
};
const PlacementRecord kListSquare[] = {
    {Page::kIdStatus, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdProgress, 0, 0, 0, 0, 0, 0, kPlaceHide},
    {Page::kIdList, 2, 20, 156, 77, 0, 0, kFont8},
    {},
};

// Only a count of exactly 1 takes the singular; 0 takes the plural.
std::string Word(int32_t count, uint32_t nOne, uint32_t nMany) { return LoadPageText(count == 1 ? nOne : nMany); }

}  // namespace

CDlg_Notify_Queue::CDlg_Notify_Queue(const NotificationQueueSettings& settings, QWidget* pParent)
    : CWizardPage(pParent), m_settings(settings) {
  SetHeader(LoadQText(kStrQueueTitle), LoadQText(kStrQueueSubtitle),
            DrawUiIcon(UiIcon::kNotifications, Scaled(kHeaderIconSize)), kSeparatorButtons);
  m_pStatus = new QLabel(this);
  m_pProgress = new CGradientProgressCtrl(this);
  m_pList = new CSortListCtrl(this);
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pCancel = buttons.pCancel;
  m_pBack = buttons.pBack;
  m_pNext = buttons.pNext;
  disconnect(m_pCancel, &QPushButton::clicked, this, &CWizardPage::EndCancel);
  connect(m_pCancel, &QPushButton::clicked, this, &Page::OnBtnCancel);

  Frame().BindControl(kIdStatus, m_pStatus);
  Frame().BindControl(kIdProgress, m_pProgress);
  Frame().BindControl(kIdList, m_pList);
  SetScanPlacement(true);
  m_pBack->setEnabled(false);
  SetUpList();

  m_scanTimer.setSingleShot(true);
  m_scanTimer.setInterval(kScanTimerPeriod);
  connect(&m_scanTimer, &QTimer::timeout, this, &Page::EnumerateNotifications);
}

void CDlg_Notify_Queue::SetUpList() {
  for (size_t c = 0; c < NOTIFICATIONROW::kColumns; ++c)
    m_pList->InsertColumn(-1, LoadQText(kStrQueueColApplication + c), Qt::AlignLeft, Scaled(kColumnWidths[c]));
  m_pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect | CSortListCtrl::kExCheckBoxes);
  m_pList->SetAlternateColors(true);
  m_pList->CreateImageLists(IsHighResolution());
  for (UiIcon icon : kRowIcons) m_pList->AddSmallIcon(QIcon(DrawUiIcon(icon, Scaled(kSmallIconSize))));
  m_pList->ApplyImageLists();
  m_pList->SetContextMenus(CreateMenu(true), CreateMenu(false));
}

QMenu* CDlg_Notify_Queue::CreateMenu(bool bOnItem) {
  auto* pMenu = new QMenu(this);
  connect(pMenu->addAction(LoadQText(kStrQueueMenuSelectAll)), &QAction::triggered, this, &Page::OnSelectAll);
  connect(pMenu->addAction(LoadQText(kStrQueueMenuUnselectAll)), &QAction::triggered, this, &Page::OnUnselectAll);
  connect(pMenu->addAction(LoadQText(kStrQueueMenuInvert)), &QAction::triggered, this, &Page::OnInvertSelection);
  pMenu->addSeparator();
  connect(pMenu->addAction(LoadQText(kStrQueueMenuSelectDuplicates)), &QAction::triggered, this,
          &Page::OnSelectDuplicates);
  pMenu->addSeparator();
  if (bOnItem) connect(pMenu->addAction(LoadQText(kStrQueueMenuDelete)), &QAction::triggered, this, &Page::OnDelete);
  connect(pMenu->addAction(LoadQText(kStrQueueMenuDeleteSelected)), &QAction::triggered, this, &Page::OnDeleteSelected);
  pMenu->addSeparator();
  connect(pMenu->addAction(LoadQText(kStrQueueMenuRefresh)), &QAction::triggered, this, &Page::OnRefresh);
  return pMenu;
}

// Screens without a table of their own take the portrait layout.
void CDlg_Notify_Queue::SetScanPlacement(bool bScanning) {
  if (bScanning) {
    SetPlacementTables(kScanPortrait, kScanLandscape, kScanSquare);
  } else {
    SetPlacementTables(kListPortrait, kListLandscape, kListSquare);
  }
}

// Starting through the timer returns to the event loop first, so the page can appear before the
// scan occupies the thread.
void CDlg_Notify_Queue::OnFirstShow() { m_scanTimer.start(); }

void CDlg_Notify_Queue::EnableControls(bool bEnable) {
  for (QWidget* control : std::initializer_list<QWidget*>{m_pCancel, m_pBack, m_pNext, m_pList})
    control->setEnabled(bEnable);
}

int32_t CDlg_Notify_Queue::EnumerateNotifications() {
  LogInfo("CDlg_Notify_Queue::EnumerateNotifications()...");
  m_bCancelRequested = false;
  m_bScanning = true;
  m_pBack->setEnabled(false);
  m_pNext->setEnabled(false);
  m_nListed = 0;
  m_nRowsShown = 0;
  m_dwLastProgress = 0;
  std::vector<NOTIFICATIONROW> rows;
  m_pList->BeginFill();
  const int32_t nResult = CNotifyQueue::Enumerate(
      m_settings, &rows, [this](uint32_t k, uint32_t count, const std::vector<NOTIFICATIONROW>& sofar) {
        return OnScanStep(k, count, sofar);
      });
  m_dwScanError = nResult == kUnknown ? platform::LastErrorCode() : 0;
  AddRows(rows);
  m_pList->EndFill();
  if (nResult != kUnknown) m_pList->AutoSizeColumns();
  m_bScanning = false;
  SetScanPlacement(false);
  m_nDuplicates = kUnknown;
  m_nListed = nResult;
  // The page stays as it is until the duplicate check and its deletion end.
  EnableControls(false);
  ShowScanResult();
  EnableControls(true);
  LogInfo("CDlg_Notify_Queue::EnumerateNotifications()");
  return nResult;
}

// Before each notification: the status line, pending events (Cancel among
// them), the rows read so far and, now and then, the bar.
bool CDlg_Notify_Queue::OnScanStep(uint32_t k, uint32_t count, const std::vector<NOTIFICATIONROW>& rows) {
  if (k == 1) {
    m_pProgress->SetRange32(0, static_cast<int>(count));
    m_pProgress->SetPos(0);
  }
  m_pStatus->setText(FormatPageText(kStrProcessing, k, count));
  AddRows(rows);
  const uint32_t dwNow = platform::Clock::TickCount();
  // The unsigned difference stays right when the tick counter wraps: from 4294967200 to 120 it
  // gives 216, which is enough for an update. The bar shows k - 1, the notifications already done,
  // while the text names the one in hand.
  if (dwNow - m_dwLastProgress >= kProgressInterval) {
    m_pProgress->SetPos(static_cast<int>(k - 1));
    m_dwLastProgress = dwNow;
  }
  // OnBtnCancel can run inside this call, so the flag is read after it; false asks the scan to
  // stop.
  PumpOneMessage();
  return !m_bCancelRequested;
}

// Takes the whole list read so far on every call and appends only what is new. With 2 rows shown
// and 5 passed in, it adds indexes 2 to 4.
void CDlg_Notify_Queue::AddRows(const std::vector<NOTIFICATIONROW>& rows) {
  for (size_t i = m_nRowsShown; i < rows.size(); ++i) {
    const NOTIFICATIONROW& row = rows[i];
    const int nRow = m_pList->AddItem(-1, QString::fromStdString(row.columns[0]), row.nImage);
    for (size_t c = 1; c < NOTIFICATIONROW::kColumns; ++c)
      m_pList->SetItemText(nRow, static_cast<int>(c), QString::fromStdString(row.columns[c]));
    m_pList->SetItemData(nRow, row.hNotification);
    m_records[row.hNotification] = row.dwSize;
  }
  m_nRowsShown = rows.size();
}

void CDlg_Notify_Queue::ShowScanResult() {
  if (m_nListed == kUnknown) {
    CMessageBoxService::Show(kBoxError, FormatPageText(kStrScanFailed, platform::ErrorCodeText(m_dwScanError)),
                             LoadQText(kStrQueueErrorTitle), LoadQText(kStrScanFailedHeading), 0, this);
    return;
  }
  if (!m_settings.dwCheckDuplicates) return;
  m_nDuplicates = CheckDuplicates(false);
  const std::string notifications = Word(m_nListed, kStrNotification, kStrNotifications);
  const std::string was = Word(m_nListed, kStrWas, kStrWere);
  if (m_nDuplicates == 0) {
    CMessageBoxService::Show(kBoxSuccess, FormatPageText(kStrNoDuplicatesScanned, m_nListed, notifications, was),
                             LoadQText(kStrQueueNoticeTitle), LoadQText(kStrScanFinishedHeading),
                             kScanFinishedRememberID, this);
    return;
  }
  const QString text = FormatPageText(kStrDuplicatesQuestion, m_nListed, notifications, was, m_nDuplicates,
                                      Word(m_nDuplicates, kStrNotification, kStrNotifications),
                                      Word(m_nDuplicates, kStrWas, kStrWere));
  if (CMessageBoxService::Show(kBoxYesNoWarning, text, LoadQText(kStrDuplicatesTitle),
                               LoadQText(kStrDuplicatesHeading), 0, this) != kBoxResultYes)
    return;
  CheckDuplicates(true);
  DeleteSelection();
}

// Compares the texts as displayed, not the notifications themselves. Marking only adds ticks;
// those already set on other rows remain.
int CDlg_Notify_Queue::CheckDuplicates(bool bMark) {
  CWaitWindow wait(this);
  wait.SetTexts(LoadQText(kStrDuplicateCheckTitle), LoadQText(kStrDuplicateCheckText));
  wait.Show();
  std::vector<NOTIFICATIONROW::Texts> texts(m_pList->GetItemCount());
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow)
    for (size_t c = 0; c < NOTIFICATIONROW::kColumns; ++c)
      texts[nRow][c] = m_pList->GetItemText(nRow, static_cast<int>(c)).toStdString();
  const std::vector<bool> duplicate = CNotifyQueue::FindDuplicates(texts);
  int nCount = 0;
  for (int nRow = 0; nRow < static_cast<int>(duplicate.size()); ++nRow) {
    if (!duplicate[nRow]) continue;
    ++nCount;
    if (bMark) m_pList->SetCheck(nRow, true);
  }
  wait.Close();
  raise();
  activateWindow();
  return nCount;
}

void CDlg_Notify_Queue::OnSelectAll() { m_pList->CheckAll(); }

void CDlg_Notify_Queue::OnUnselectAll() { m_pList->UncheckAll(); }

void CDlg_Notify_Queue::OnInvertSelection() { m_pList->InvertChecks(); }

void CDlg_Notify_Queue::OnSelectDuplicates() {
  const int n = CheckDuplicates(true);
  if (n == 0) {
    CMessageBoxService::Show(kBoxInformation, LoadQText(kStrNoDuplicatesText), LoadQText(kStrQueueNoticeTitle),
                             LoadQText(kStrNoDuplicatesHeading), kNoneMarkedRememberID, this);
    return;
  }
  CMessageBoxService::Show(kBoxInformation,
                           FormatPageText(kStrMarkedText, n, Word(n, kStrNotification, kStrNotifications),
                                          Word(n, kStrWas, kStrWere)),
                           LoadQText(kStrQueueNoticeTitle), LoadQText(kStrMarkedHeading), kMarkedRememberID, this);
}

// Clears the row's notification; true when it is gone. The row stays.
bool CDlg_Notify_Queue::DeleteRow(int nRow) {
  const uint32_t handle = static_cast<uint32_t>(m_pList->GetItemData(nRow));
  const auto record = m_records.find(handle);
  // A handle without a record is never passed to Delete. Erasing the record afterwards means a
  // handle cannot be deleted or counted twice.
  if (record == m_records.end() || !CNotifyQueue::Delete(handle)) return false;
  ++m_nDeleted;
  m_qwReclaimed += record->second;
  m_records.erase(record);
  return true;
}

void CDlg_Notify_Queue::OnDelete() {
  if (m_bScanning) return;
  const int nRow = m_pList->GetHoldItem();
  if (nRow < 0 || m_records.count(static_cast<uint32_t>(m_pList->GetItemData(nRow))) == 0) return;
  if (CMessageBoxService::Show(kBoxYesNoWarning, LoadQText(kStrConfirmOne), LoadQText(kStrQueueWarningTitle),
                               LoadQText(kStrQueueConfirmHeading), 0, this) != kBoxResultYes)
    return;
  if (DeleteRow(nRow)) m_pList->DeleteItem(nRow);
}

void CDlg_Notify_Queue::OnDeleteSelected() {
  if (m_bScanning) return;
  const int n = m_pList->CountChecked();
  if (n == 0) return;
  const std::string notifications = Word(n, kStrNotification, kStrNotifications);
  if (CMessageBoxService::Show(kBoxYesNoWarning,
                               FormatPageText(kStrConfirmMany, n, notifications, notifications, notifications),
                               LoadQText(kStrQueueWarningTitle), LoadQText(kStrQueueConfirmHeading), 0,
                               this) != kBoxResultYes)
    return;
  DeleteSelection();
}

// Deletes in two passes: the first clears notifications and notes their rows, the second removes
// those rows. The list keeps its length during the first, so nRow stays valid. Rows that failed
// remain, still ticked.
void CDlg_Notify_Queue::DeleteSelection() {
  LogInfo("CDlg_Notify_Queue::DeleteSelection()...");
  const int n = m_pList->CountChecked();
  if (n == 0) {
    LogInfo("CDlg_Notify_Queue::DeleteSelection()");
    return;
  }
  // Events are handled between notifications: neither the page nor the
  // ticks may change half way through.
  EnableControls(false);
  CWaitWindow wait(this);
  wait.SetTexts(LoadQText(kStrDeletingQueueTitle), FormatPageText(kStrDeletingQueueText, 1, n));
  wait.Show();
  std::vector<int> deleted;
  int m = 0;
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow) {
    if (!m_pList->GetCheck(nRow)) continue;
    // Counts attempts, including those that fail, so the text reaches n of n.
    wait.SetTexts(LoadQText(kStrDeletingQueueTitle), FormatPageText(kStrDeletingQueueText, ++m, n));
    wait.UpdateTexts();
    PumpOneMessage();
    if (DeleteRow(nRow)) deleted.push_back(nRow);
  }
  // Goes from the bottom up because removing a row shifts those below it. With rows 2 and 5 noted,
  // taking out 2 first would turn 5 into 4.
  for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) m_pList->DeleteItem(*it);
  wait.Close();
  EnableControls(true);
  raise();
  activateWindow();
  LogInfo("CDlg_Notify_Queue::DeleteSelection()");
}

void CDlg_Notify_Queue::OnRefresh() {
  // Also covers the wait for the timer, so a second refresh before the scan begins does nothing.
  if (IsScanning()) return;
  SetScanPlacement(true);
  m_records.clear();
  m_pList->DeleteAllItems();
  m_pStatus->clear();
  m_pProgress->SetPos(0);
  m_scanTimer.start();
}

// Closes the page when idle. During a scan it only sets the flag, which OnScanStep passes on, and
// the page stays open; the button is enabled again once the scan has ended. Closing through reject
// takes the same path.
void CDlg_Notify_Queue::OnBtnCancel() {
  if (!m_bScanning) {
    EndCancel();
    return;
  }
  LogNotice("CDlg_Notify_Queue::OnBtnCancel() Canceling enumeration...");
  m_bCancelRequested = true;
  m_pCancel->setEnabled(false);
}
