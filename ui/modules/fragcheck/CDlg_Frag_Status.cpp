/*
 * Shows how a volume's files are fragmented, as a cluster map and a list, and defragments single
 * items from that list. Work moves along by timers: the first show starts one that opens the
 * volume and draws the map, and that one starts another that runs the check. The check calls back
 * into OnFragmentedItem for each row. Refreshing clears the list and starts the check timer again,
 * and defragmenting an item ends in a refresh. The flag m_bOpened guards the shared volume: the
 * handlers do nothing without it, and CloseVolume clears it.
 */
#include "ui/modules/fragcheck/CDlg_Frag_Status.h"

#include <QMenu>
#include <QPainter>

#include "app/AppLog.h"
#include "defrag/DefragReport.h"
#include "fat/FATHelper.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "ui/controls/CFATMapCtrl.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/defrag/ReadOnlyMediaBox.h"

namespace {

constexpr int kStartTimerPeriod = 100;  // timer 35840
constexpr int kCheckTimerPeriod = 100;  // timer 35841
constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr uint32_t kFolderAttribute = 0x10;
constexpr const char* kPercentFormat = "%.2f%%";
constexpr const char* kNumberFormat = "%d";

using Page = CDlg_Frag_Status;

struct ColumnLook {
  uint32_t nHeading;
  int nWidth;  // scaled
  Qt::Alignment align;
  int nKind;
};
// The order here sets the column numbers, so it has to agree with the kCol constants by which
// OnFragmentedItem writes the cells and the tap handlers read them.
const ColumnLook kColumns[] = {
    {kStrDefragColFile, 80, Qt::AlignLeft, CSortListCtrl::kKindText},
    {kStrDefragColFragmentation, 25, Qt::AlignRight, CSortListCtrl::kKindFloat},
    {kStrDefragColStartCluster, 25, Qt::AlignRight, CSortListCtrl::kKindNumber},
    {kStrDefragColSize, 25, Qt::AlignRight, CSortListCtrl::kKindNumber},
    {kStrDefragColFragClusters, 25, Qt::AlignRight, CSortListCtrl::kKindNumber},
    {kStrDefragColFullPath, 40, Qt::AlignLeft, CSortListCtrl::kKindText},
};

const PlacementRecord kPortraitTable[] = {
    {Page::kIdMap, 2, 20, 156, 60, 0, 0, kFont8},
    {Page::kIdList, 2, 83, 156, 63, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kLandscapeTable[] = {
    {Page::kIdMap, 2, 20, 100, 77, 0, 0, kFont8},
    {Page::kIdList, 105, 20, 106, 77, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kSquareTable[] = {
    {Page::kIdMap, 2, 20, 156, 36, 0, 0, kFont8},
    {Page::kIdList, 2, 58, 156, 39, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};

// A file or folder icon; a badly fragmented item gets a red corner mark.
QIcon ItemIcon(UiIcon kind, bool bHigh) {
  const int nSize = Scaled(kSmallIconSize);
  QPixmap pixmap = DrawUiIcon(kind, nSize);
  if (bHigh) {
    // The painter lives only in this block, so it has finished with the pixmap before the icon is
    // made from it.
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 0, 0));
    // The mark fills the lower right quarter less one pixel: for a 16-pixel icon it starts at 8, 8
    // and is 7 wide and high.
    painter.drawEllipse(QRectF(nSize / 2.0, nSize / 2.0, nSize / 2.0 - 1, nSize / 2.0 - 1));
  }
  return QIcon(pixmap);
}

}  // namespace

CDlg_Frag_Status::CDlg_Frag_Status(const std::string& volumeFolder, QWidget* pParent)
    : CWizardPage(pParent), m_strVolume(CFSUtil::GetFileNamePart(volumeFolder)) {
  SetHeader(LoadQText(kStrFragStatusTitle), FormatPageText(kStrStorageCardSubtitle, m_strVolume),
            DrawUiIcon(UiIcon::kFragmentation, Scaled(kHeaderIconSize)), kSeparatorButtons);
  m_pMap = new CFATMapCtrl(this);
  m_pList = new CSortListCtrl(this);
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pCancel = buttons.pCancel;
  m_pBack = buttons.pBack;
  m_pNext = buttons.pNext;

  Frame().BindControl(kIdMap, m_pMap);
  Frame().BindControl(kIdList, m_pList);
  SetPlacementTables(kPortraitTable, kLandscapeTable, kSquareTable);
  SetUpList();
  // The buttons stay off until OnStartTimer has opened the volume or failed to.
  EnableButtons(false);

  // The timers are only set up here; OnFirstShow starts the first, and the first starts the
  // second.
  m_startTimer.setInterval(kStartTimerPeriod);
  m_checkTimer.setInterval(kCheckTimerPeriod);
  connect(&m_startTimer, &QTimer::timeout, this, &CDlg_Frag_Status::OnStartTimer);
  connect(&m_checkTimer, &QTimer::timeout, this, &CDlg_Frag_Status::OnCheckTimer);
}

// done() closed the volume and told a failure; this closes it for a page
// torn down without it, which has no one left to tell.
CDlg_Frag_Status::~CDlg_Frag_Status() { (void)CloseVolume(); }

void CDlg_Frag_Status::SetUpList() {
  for (size_t k = 0; k < std::size(kColumns); ++k) {
    const ColumnLook& column = kColumns[k];
    m_pList->InsertColumn(-1, LoadQText(column.nHeading), column.align, Scaled(column.nWidth));
    m_pList->SetColumnKind(static_cast<int>(k), column.nKind);
  }
  // Defragmenting needs a selected row, so only the item menu offers it; refreshing is in both.
  m_pItemMenu = new QMenu(this);
  connect(m_pItemMenu->addAction(ButtonRoleText(kRoleDefragment)), &QAction::triggered, this,
          &CDlg_Frag_Status::OnDefragmentItem);
  connect(m_pItemMenu->addAction(ButtonRoleText(kRoleRefresh)), &QAction::triggered, this,
          &CDlg_Frag_Status::OnRefresh);
  m_pEmptyMenu = new QMenu(this);
  connect(m_pEmptyMenu->addAction(ButtonRoleText(kRoleRefresh)), &QAction::triggered, this,
          &CDlg_Frag_Status::OnRefresh);
  m_pList->SetContextMenus(m_pItemMenu, m_pEmptyMenu);
  m_pList->SetSortOnHeaderTap(true);
  m_pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect);
  m_pList->SetAlternateColors(true);
  // The columns fit each item as the check lists it, so that no text of
  // the list is cut while it runs (a fit measures the new texts only).
  m_pList->CreateImageLists(IsHighResolution());
  // The order of these four calls gives the icons their numbers, which must match the kIcon
  // constants OnFragmentedItem chooses from.
  m_pList->AddSmallIcon(ItemIcon(UiIcon::kFile, false));
  m_pList->AddSmallIcon(ItemIcon(UiIcon::kFile, true));
  m_pList->AddSmallIcon(ItemIcon(UiIcon::kFolder, false));
  m_pList->AddSmallIcon(ItemIcon(UiIcon::kFolder, true));
  m_pList->ApplyImageLists();
  connect(m_pList, &CSortListCtrl::Tapped, this, &CDlg_Frag_Status::OnListTapped);
}

// Opening the volume is left to a timer tick, so that the event loop can paint the page before the
// long work starts.
void CDlg_Frag_Status::OnFirstShow() { m_startTimer.start(); }

void CDlg_Frag_Status::EnableButtons(bool bEnable) {
  for (QPushButton* button : {m_pCancel, m_pBack, m_pNext}) button->setEnabled(bEnable);
}

void CDlg_Frag_Status::OnStartTimer() {
  // A QTimer repeats until stopped. Stopping it first keeps a second tick from opening the volume
  // again while messages are pumped or the box below is open.
  m_startTimer.stop();
  BeginWait();
  m_bOpened = CFATHelper::FATInit(&m_vol, m_strVolume);
  // The order of the tests matters: the images are created only for an open volume, and the cell
  // count is read only once they exist. Any failure leaves the page without a map but with working
  // buttons.
  if (!m_bOpened || !m_pMap->CreateImages() || !m_gfx.CreateFATMap(&m_vol, m_pMap->GetCellCount())) {
    // Nothing was written yet: the page's own message is the one to show.
    (void)CloseVolume();
    EndWait();
    m_pMap->SetNotAvailable(true);
    EnableButtons(true);
    CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrNoRawCheck, m_strVolume),
                             LoadQText(kStrDefragWarningTitle), QString(), 0, this);
    repaint();
    return;
  }
  // The map control must have its data before RedrawMap refreshes it.
  m_pMap->Attach(&m_gfx);
  m_pMap->SetNotifySink(this);
  m_pMap->Start();
  m_pMap->SetReady(true);
  RedrawMap();
  EndWait();
  EnableButtons(true);
  // Started last, so the check begins on a later tick, with the finished map already on the
  // screen.
  m_checkTimer.start();
}

// A fresh scan of the FAT and a fresh walk of the items, each shown at once.
void CDlg_Frag_Status::RedrawMap() {
  m_gfx.InitMap();
  m_pMap->Refresh(true);
  repaint();
  // The caller holds up the event loop, so each stage is painted directly and one message is let
  // through before the next scan.
  PumpOneMessage();
  m_gfx.RefreshMap();
  m_pMap->Refresh(true);
  repaint();
  PumpOneMessage();
}

// Does one check per start. The flag is set before the long work so that a tick arriving during it
// returns at once; OnRefresh clears it for the next round.
void CDlg_Frag_Status::OnCheckTimer() {
  if (m_bChecked) return;
  m_bChecked = true;
  m_checkTimer.stop();
  EnableButtons(false);
  BeginWait();
  CFATDefrag defrag;
  defrag.CheckFragmentation(&m_vol, this);
  // The statistics are copied out because the defragmenter is local to this method.
  m_stats = defrag.Statistics();
  m_pList->AutoSizeColumns();
  EndWait();
  EnableButtons(true);
  ShowCheckResult();
}

void CDlg_Frag_Status::ShowCheckResult() {
  // The number comes from the list itself, so the entries OnFragmentedItem skips are not counted.
  const int nRows = m_pList->GetItemCount();
  if (nRows > 0) {
    CMessageBoxService::Show(kBoxInformation, FormatPageText(kStrFoundText, nRows, m_strVolume),
                             LoadQText(kStrFoundTitle), LoadQText(kStrFoundHeader), kFoundRememberID, this);
  } else {
    CMessageBoxService::Show(kBoxInformation, FormatPageText(kStrNoneFoundText, m_strVolume),
                             LoadQText(kStrNoneFoundTitle), LoadQText(kStrNoneFoundHeader), kNoneFoundRememberID,
                             this);
  }
}

// Adds one row for an item the check reports. The two counts give the percentage, which also
// decides between the plain and the marked icon.
void CDlg_Frag_Status::OnFragmentedItem(const std::string& strFolder, FATFINDDATA* pFind, uint32_t dwFragmented,
                                        uint32_t dwTotal) {
  // These two entries stand for the folder itself and its parent, not for items of their own.
  if (pFind->strName == "." || pFind->strName == "..") return;
  const bool bFolder = (pFind->dwFileAttributes & kFolderAttribute) != 0;
  // 3 fragmented clusters of 8 give 37.5, shown as "37.50%". An item with no clusters gets 0
  // instead of a division by zero. Converting before multiplying by 100 keeps a large count from
  // overflowing 32 bits.
  const float fPct = dwTotal ? static_cast<float>(dwFragmented) * 100 / static_cast<float>(dwTotal) : 0.0f;
  const bool bHigh = fPct >= kHighFragmentationPct;
  const int nIcon = bFolder ? (bHigh ? kIconFolderHigh : kIconFolder) : (bHigh ? kIconFileHigh : kIconFile);
  const int nRow = m_pList->AddItem(-1, QString::fromStdString(pFind->strName), nIcon);
  m_pList->SetItemText(nRow, kColFragmentation, QString::fromStdString(FormatText(kPercentFormat, fPct)));
  m_pList->SetItemText(nRow, kColStart, QString::fromStdString(FormatText(kNumberFormat, pFind->dwFirstCluster)));
  m_pList->SetItemText(nRow, kColSize, QString::fromStdString(FormatText(kNumberFormat, dwTotal)));
  m_pList->SetItemText(nRow, kColFragClusters, QString::fromStdString(FormatText(kNumberFormat, dwFragmented)));
  // Only the folder is stored here; the tap and defragment handlers combine it with the name
  // column to find the item again.
  m_pList->SetItemText(nRow, kColPath, QString::fromStdString(strFolder));
}

void CDlg_Frag_Status::OnListTapped() {
  const int nRow = m_pList->GetFirstSelected();
  // Without an open volume there is no usable map to highlight in.
  if (nRow < 0 || !m_bOpened) return;
  m_gfx.HighlightItem(m_pList->GetItemText(nRow, kColPath).toStdString(),
                      m_pList->GetItemText(nRow, kColName).toStdString());
  m_pMap->Refresh(true);
}

// Starts the whole display over: the rows are removed so the new check does not list them twice,
// the map is scanned again, and clearing m_bChecked lets the check timer do its work once more.
void CDlg_Frag_Status::OnRefresh() {
  if (!m_bOpened) return;
  m_bChecked = false;
  BeginWait();
  m_pList->DeleteAllItems();
  m_pList->setEnabled(false);
  EnableButtons(false);
  m_pMap->SetReady(false);
  repaint();
  m_pMap->SetReady(true);
  RedrawMap();
  EndWait();
  EnableButtons(true);
  m_checkTimer.start();
  m_pList->setEnabled(true);
}

void CDlg_Frag_Status::OnDefragmentItem() {
  const int nRow = m_pList->GetFirstSelected();
  if (nRow < 0 || !m_bOpened) return;
  // A read-only medium is turned away before the wait window opens.
  if (m_vol.pDevice->ReadOnly()) {
    ShowReadOnlyMediaBox(m_strVolume, this);
    return;
  }
  // The texts are copied now, since the refresh at the end deletes the row they come from.
  const std::string name = m_pList->GetItemText(nRow, kColName).toStdString();
  const std::string folder = m_pList->GetItemText(nRow, kColPath).toStdString();
  repaint();
  PumpOneMessage();
  CWaitWindow wait(this);
  wait.SetTexts(LoadQText(kStrDefragItemTitle), FormatPageText(kStrDefragItemText, name));
  wait.Show();
  CFATDefrag defrag;
  // Makes this page receive the defragmenter's events, from which Notify collects the errors.
  defrag.AttachProgressSink(this);
  const bool bRan = defrag.DefragmentFile(&m_vol, folder, name);
  // Closed before the box below can open, so the two are not on the screen together.
  wait.Close();
  // The medium was checked above; one that stopped taking writes since is
  // refused before anything moves.
  if (!bRan) ShowReadOnlyMediaBox(m_strVolume, this);
  raise();
  activateWindow();
  // A later item that moved nothing must not hide an earlier one that did.
  m_bRebootNeeded = m_bRebootNeeded || defrag.IsRebootNeeded();
  // Runs after a refusal too, and replaces the rows and the map, whose cluster positions may no
  // longer hold.
  OnRefresh();
}

void CDlg_Frag_Status::Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal,
                              uint32_t dwEvent, uint32_t dwValue1, uint32_t dwValue2) {
  // Events that are not errors give an empty text and leave no entry.
  const std::string text = CDefragReport::ErrorText(dwEvent, pszText1, pszText2, dwTotal, dwValue1, dwValue2);
  if (!text.empty()) m_errors.push_back(text);
}

// Can be called more than once: with no open volume it does nothing and returns true. The timer is
// stopped and the map detached before the close, so neither reaches for a volume that is gone. The
// flag is cleared even when the close fails, so the failure is reported by one call only.
bool CDlg_Frag_Status::CloseVolume() {
  if (!m_bOpened) return true;
  m_checkTimer.stop();
  m_pMap->Attach(nullptr);
  const bool bClosed = CFATHelper::FATClose(&m_vol);
  m_bOpened = false;
  return bClosed;
}

// Closes the volume while the page can still show a message over itself. The destructor then finds
// it closed and has nothing left to do.
void CDlg_Frag_Status::done(int nResult) {
  if (!CloseVolume())
    CMessageBoxService::Show(kBoxWarning, LoadQText(kStrFATNotWritten), LoadQText(kStrDefragWarningTitle), QString(),
                             0, this);
  CWizardPage::done(nResult);
}
