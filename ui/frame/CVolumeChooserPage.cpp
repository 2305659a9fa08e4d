/*
 * Lists the volumes that suit the page's mode and lets the user pick one, or several where the
 * mode uses check boxes. Fill builds the rows from CFSUtil's volume list and stores each volume's
 * index in its row; the later steps use that index to find the volume again. A tap on a row shows
 * its size and usage below the list, while a change of ticks or selection decides whether Next is
 * enabled. Next turns the chosen rows into m_selectedFolders and m_selectedIndices before the page
 * ends.
 */
#include "app/SizeText.h"
#include "ui/frame/CVolumeChooserPage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "app/Cfg.h"
#include "app/StringTable.h"
#include "resources/StringIds.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr const char* kHelpFile = "html_cho.htm";
// Holds the volume's index in CFSUtil's list. Row numbers cannot serve for this, as Fill skips
// volumes: with volume 1 left out, row 1 stands for volume 2.
constexpr int kVolumeIndexRole = Qt::UserRole;
constexpr int kHeaderIconSize = 32;

enum ControlId : uint32_t { kIdList = 1002, kIdStatus = 1003, kIdUsage = 1004 };
using Page = CVolumeChooserPage;

const PlacementRecord kPortraitTable[] = {
    {kIdList, 2, 20, 156, 98, 0, 0, kFont8},
    {kIdStatus, 2, 121, 156, 9, 0, 0, kFont8},
    {kIdUsage, 2, 131, 156, 10, 0, 0, kFont7},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kLandscapeTable[] = {
    {kIdList, 2, 20, 209, 52, 0, 0, kFont8},
    {kIdStatus, 2, 74, 209, 9, 0, 0, kFont8},
    {kIdUsage, 2, 84, 209, 10, 0, 0, kFont7},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
// The widths of the portrait table with the heights and tops of the landscape one.
const PlacementRecord kSquareTable[] = {
    {kIdList, 2, 20, 156, 52, 0, 0, kFont8},
    {kIdStatus, 2, 74, 156, 9, 0, 0, kFont8},
    {kIdUsage, 2, 84, 156, 10, 0, 0, kFont7},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};

// In the order of the modes, as the constructor picks by mode index.
const UiIcon kModeIcons[] = {UiIcon::kDefragment, UiIcon::kFragmentation, UiIcon::kSlack, UiIcon::kFormat};

const QColor kUsageLow(255, 0, 0);
const QColor kUsageHigh(0, 255, 0);
const QColor kUsageUnknown(255, 255, 0);
constexpr int kPlainBarShare = 75;  // percent of the own colour without gradients

// Integer arithmetic per channel, for shares from 0 to 100. Red (255, 0, 0) at 75 percent with
// green (0, 255, 0) gives (191, 63, 0), the bar colour without gradients.
QColor Mix(const QColor& a, const QColor& b, int nPercentOfA) {
  auto channel = [&](int x, int y) { return (x * nPercentOfA + y * (100 - nPercentOfA)) / 100; };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// A known FAT type goes before the flags, so a network or file store volume that has one shows the
// type.
std::string KindText(const FATINFO& volume) {
  if (!volume.strFATType.empty()) return volume.strFATType;
  if (volume.bFileStore) return LoadStringText(kStrVolumeKindFileStore);
  if (volume.bNetwork) return LoadStringText(kStrVolumeKindNetwork);
  return LoadStringText(kStrVolumeKindUnknown);
}

// The size the status line names: the whole raw device for a card.
uint64_t ShownSize(const FATINFO& volume) {
  // A card whose raw device is not found falls through to the size of the volume.
  if (volume.nRawIndex >= 0)
    if (const DSKINFO* raw = CDsk::GetCardDI(volume.nRawIndex)) return raw->qwSize;
  return volume.qwTotalBytes;
}

}  // namespace

CVolumeChooserPage::CVolumeChooserPage(int nMode, QWidget* pParent) : CWizardPage(pParent), m_nMode(nMode) {
  // The string IDs must lie in title and subtitle pairs in mode order: index 2 reads the first ID
  // plus 4 and plus 5. An unknown mode borrows the texts and icon of index 0, while m_nMode keeps
  // the value it was given.
  const int nModeIndex = (nMode >= kModeDefragment && nMode <= kModeFormat) ? nMode - 1 : 0;
  SetHeader(LoadQText(kStrChooserDefragTitle + 2 * nModeIndex), LoadQText(kStrChooserDefragTitle + 2 * nModeIndex + 1),
            DrawUiIcon(kModeIcons[nModeIndex], Scaled(kHeaderIconSize)), kSeparatorButtons);

  m_pList = new CSortListCtrl(this);
  for (uint32_t nHeading : {kStrChooserNameColumn, kStrChooserTypeColumn, kStrChooserSizeColumn, kStrChooserUsedColumn})
    m_pList->InsertColumn(-1, LoadQText(nHeading));
  m_pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect | (IsCheckMode() ? CSortListCtrl::kExCheckBoxes : 0));
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pStatus = new QLabel(this);
  m_pUsage = new CGradientProgressCtrl(this);
  m_pUsage->SetRange32(0, 100);
  // The bar shows how full a volume is, not work under way: no time texts.
  m_pUsage->ShowStatus(false);

  auto* cancel = new CFlatButton(this);
  auto* back = new CFlatButton(this);
  m_pNext = new CFlatButton(this);
  m_pNext->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, &CWizardPage::EndCancel);
  connect(m_pNext, &QPushButton::clicked, this, &CVolumeChooserPage::OnNext);
  connect(m_pList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ShowVolume(item); });
  // Ticks arrive as itemChanged and selections as the signal below; with both connected, Next
  // follows the choice in either mode.
  connect(m_pList, &QTreeWidget::itemChanged, this, [this] { UpdateNext(); });
  connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateNext(); });
  m_pContextMenu = new QMenu(this);
  m_pContextMenu->addAction(LoadQText(kStrChooserInfo))->setEnabled(false);
  connect(m_pContextMenu->addAction(LoadQText(kStrChooserRefresh)), &QAction::triggered, this,
          &CVolumeChooserPage::Refresh);
  m_pList->SetContextMenus(m_pContextMenu, m_pContextMenu);

  Frame().BindControl(kIdList, m_pList);
  Frame().BindControl(kIdStatus, m_pStatus);
  Frame().BindControl(kIdUsage, m_pUsage);
  Frame().BindControl(kIdCancel, cancel);
  Frame().BindControl(kIdBack, back);
  Frame().BindControl(kIdNext, m_pNext);
  // Placed first: the columns are fitted to the texts in the list's own font.
  SetPlacementTables(kPortraitTable, kLandscapeTable, kSquareTable);
  Fill();
}

// The order of the tests matters: a volume with a raw index is listed in every mode, even if it is
// also a network volume or a file store. Volumes that are none of these appear just for
// defragmenting and the fragmentation view.
bool CVolumeChooserPage::IsListed(const FATINFO& volume, int nMode) {
  if (volume.nRawIndex >= 0) return true;
  if (volume.bNetwork) return false;
  if (volume.bFileStore) return nMode == kModeDefragment || nMode == kModeFragmentation || nMode == kModeFormat;
  return nMode == kModeDefragment || nMode == kModeFragmentation;
}

void CVolumeChooserPage::Refresh() {
  BeginWait();
  CFSUtil::Refresh();
  // The rows hold indices into the list that was just refreshed, so they have to be rebuilt at
  // once. Ticks and the selection are lost with the old rows.
  Fill();
  EndWait();
}

void CVolumeChooserPage::Fill() {
  // Setting texts and data emits itemChanged, which would run UpdateNext over a half-built list.
  // As the signals are blocked, the status line, the bar and Next are brought up to date by hand
  // at the end.
  const QSignalBlocker blocker(m_pList);
  m_pList->DeleteAllItems();
  for (int i = 0; i < CFSUtil::GetVolumeCount(); ++i) {
    const FATINFO* volume = CFSUtil::GetVolumeFI(i);
    if (!volume || !IsListed(*volume, m_nMode)) continue;
    const int nRow = m_pList->InsertItem(-1, QString::fromStdString(volume->strFolder));
    m_pList->SetItemText(nRow, 1, QString::fromStdString(KindText(*volume)));
    m_pList->SetItemText(nRow, 2, QString::fromStdString(volume->strTotalSize));
    m_pList->SetItemText(nRow, 3, QString::fromStdString(volume->strUsedPercent));
    m_pList->topLevelItem(nRow)->setData(0, kVolumeIndexRole, i);
  }
  m_pList->AutoSizeColumns();
  ShowVolume(nullptr);
  UpdateNext();
}

void CVolumeChooserPage::ShowVolume(QTreeWidgetItem* pItem) {
  const FATINFO* volume = pItem ? CFSUtil::GetVolumeFI(pItem->data(0, kVolumeIndexRole).toInt()) : nullptr;
  if (!volume) {
    m_pStatus->setText(LoadQText(kStrChooserPrompt));
    m_pUsage->SetPos(0);
    return;
  }
  const uint64_t qwSize = ShownSize(*volume);
  // With no known size there is no share to show: the bar stays at 0 and its background takes the
  // colour for unknown.
  if (qwSize == CFSUtil::kUnknownSize) {
    m_pStatus->setText(LoadQText(kStrChooserNoDetails));
    m_pUsage->SetBarColor(kUsageLow);
    m_pUsage->SetBkColor(kUsageUnknown);
    m_pUsage->SetPos(0);
    return;
  }
  m_pStatus->setText(FormatPageText(kStrChooserFree, FormatSize(qwSize, false, false),
                                    static_cast<double>(volume->fFreePercent)));
  // A gradient runs between the pure colours; without one, each colour is mixed with a quarter of
  // the other.
  const bool bGradient = g_Cfg.controls.dwPrgCtrlIsGradient != 0;
  m_pUsage->SetBarColor(bGradient ? kUsageLow : Mix(kUsageLow, kUsageHigh, kPlainBarShare));
  m_pUsage->SetBkColor(bGradient ? kUsageHigh : Mix(kUsageHigh, kUsageLow, kPlainBarShare));
  // The fraction is cut off, not rounded: 99.9 percent used sets the bar to 99.
  m_pUsage->SetPos(static_cast<int>(volume->fUsedPercent));
}

// Gives the rows from top to bottom. Without check boxes there is one at most, as the list allows
// a single selection.
std::vector<QTreeWidgetItem*> CVolumeChooserPage::ChosenItems() const {
  std::vector<QTreeWidgetItem*> chosen;
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_pList->topLevelItem(i);
    if (IsCheckMode() ? item->checkState(0) == Qt::Checked : item->isSelected()) chosen.push_back(item);
  }
  return chosen;
}

void CVolumeChooserPage::UpdateNext() { m_pNext->setEnabled(!ChosenItems().empty()); }

void CVolumeChooserPage::OnNext() {
  // Starts afresh, or a second Next on the same page would add to the earlier choice.
  m_selectedFolders.clear();
  m_selectedIndices.clear();
  for (QTreeWidgetItem* item : ChosenItems()) {
    const int nIndex = item->data(0, kVolumeIndexRole).toInt();
    const FATINFO* volume = CFSUtil::GetVolumeFI(nIndex);
    // A volume that can no longer be found is left out of both lists, so entry n of one still
    // belongs to entry n of the other.
    if (!volume) continue;
    // The folder gets a leading backslash: "Card" becomes "\Card".
    m_selectedFolders.push_back("\\" + volume->strFolder);
    m_selectedIndices.push_back(nIndex);
  }
  // The page ends with Next even if both lists stayed empty, so the caller has to allow for no
  // volume.
  EndNext();
}

void CVolumeChooserPage::keyPressEvent(QKeyEvent* event) {
  // F1 is used up here; other keys keep the handling of the base page.
  if (event->key() == Qt::Key_F1) {
    OpenHelp(kHelpFile);
    return;
  }
  CWizardPage::keyPressEvent(event);
}
