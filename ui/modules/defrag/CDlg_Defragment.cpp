#include "ui/modules/defrag/CDlg_Defragment.h"

#include <QLabel>

#include <algorithm>

#include "app/StringTable.h"
#include "defrag/DefragReport.h"
#include "fat/FATEngine.h"
#include "fat/FATHelper.h"
#include "platform/Clock.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "ui/controls/CFATMapCtrl.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/defrag/ReadOnlyMediaBox.h"

namespace {

constexpr int kStartTimerPeriod = 100;  // timer 35842
constexpr int kHeaderIconSize = 32;
constexpr uint32_t kFullPercent = 100;
constexpr const char* kFolderStatusFormat = "<%s>";

using Page = CDlg_Defragment;

// Each row holds a control, its left, top, width and height, then its role and flags; the empty
// record ends the table. The three buttons share the width of the map: the last starts at 108 and
// is 50 wide, so it ends at 158, as the map does with 2 + 156.
const PlacementRecord kPortraitTable[] = {
    {Page::kIdMap, 2, 20, 156, 52, 0, 0, kFont8},
    {Page::kIdMainStatus, 2, 74, 156, 9, 0, 0, kFont8},
    {Page::kIdMainBar, 2, 84, 156, 13, 0, 0, kFont8},
    {Page::kIdExtStatus, 2, 99, 156, 9, 0, 0, kFont8},
    {Page::kIdExtBar, 2, 109, 156, 13, 0, 0, kFont8},
    {Page::kIdStart, 2, 132, 156, 13, kRoleNone, 0, kFont8 | kPlaceKeepText},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
// The map takes the left side, up to 102, and the bars and texts stand beside it from 106 to 211.
// The button row below spans both columns and also ends at 211 (145 + 66).
const PlacementRecord kLandscapeTable[] = {
    {Page::kIdMap, 2, 20, 100, 77, 0, 0, kFont8},
    {Page::kIdMainStatus, 106, 20, 105, 9, 0, 0, kFont8},
    {Page::kIdMainBar, 106, 30, 105, 13, 0, 0, kFont8},
    {Page::kIdExtStatus, 106, 46, 105, 9, 0, 0, kFont8},
    {Page::kIdExtBar, 106, 56, 105, 13, 0, 0, kFont8},
    {Page::kIdStart, 106, 82, 105, 13, kRoleNone, 0, kFont8 | kPlaceKeepText},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
// The portrait order with a flatter map, 20 units high instead of 52, and tighter rows.
const PlacementRecord kSquareTable[] = {
    {Page::kIdMap, 2, 20, 156, 20, 0, 0, kFont8},
    {Page::kIdMainStatus, 2, 41, 156, 9, 0, 0, kFont8},
    {Page::kIdMainBar, 2, 50, 156, 11, 0, 0, kFont8},
    {Page::kIdExtStatus, 2, 62, 156, 9, 0, 0, kFont8},
    {Page::kIdExtBar, 2, 71, 156, 11, 0, 0, kFont8},
    {Page::kIdStart, 2, 85, 156, 13, kRoleNone, 0, kFont8 | kPlaceKeepText},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};

// A null text becomes an empty one, because a std::string must not be built from a null pointer.
QString Text(const char* psz) { return QString::fromStdString(psz ? psz : ""); }

// A folder's name in the status line, in angle brackets.
QString FolderStatusText(const char* psz) {
  // "Music" is shown as "<Music>"; a null name leaves just the brackets.
  return QString::fromStdString(FormatText(kFolderStatusFormat, psz ? psz : ""));
}

}  // namespace

CDlg_Defragment::CDlg_Defragment(const std::string& volumeFolder, QWidget* pParent)
    : CWizardPage(pParent), m_strVolume(CFSUtil::GetFileNamePart(volumeFolder)) {
  SetHeader(LoadQText(kStrDefragTitle), FormatPageText(kStrStorageCardSubtitle, m_strVolume),
            DrawUiIcon(UiIcon::kDefragment, Scaled(kHeaderIconSize)), kSeparatorButtons);
  m_pMap = new CFATMapCtrl(this);
  m_pMainStatus = new QLabel(this);
  m_pMainBar = new CGradientProgressCtrl(this);
  m_pExtStatus = new QLabel(this);
  m_pExtBar = new CGradientProgressCtrl(this);
  m_pStart = new CFlatButton(this);
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pCancel = buttons.pCancel;
  m_pBack = buttons.pBack;
  m_pNext = buttons.pNext;
  connect(m_pStart, &QPushButton::clicked, this, &CDlg_Defragment::OnStartStop);

  Frame().BindControl(kIdMap, m_pMap);
  Frame().BindControl(kIdMainStatus, m_pMainStatus);
  Frame().BindControl(kIdMainBar, m_pMainBar);
  Frame().BindControl(kIdExtStatus, m_pExtStatus);
  Frame().BindControl(kIdExtBar, m_pExtBar);
  Frame().BindControl(kIdStart, m_pStart);
  SetPlacementTables(kPortraitTable, kLandscapeTable, kSquareTable);
  EnableNavigation(false);
  m_pStart->setEnabled(false);

  m_startTimer.setInterval(kStartTimerPeriod);
  connect(&m_startTimer, &QTimer::timeout, this, &CDlg_Defragment::OnStartTimer);
}

// done() closed the volume and told a failure; this closes it for a page
// torn down without it, which has no one left to tell.
CDlg_Defragment::~CDlg_Defragment() { (void)CloseVolume(); }

// Opening the volume is put off to the timer, so that the long work does not hold up the showing
// of the page.
void CDlg_Defragment::OnFirstShow() { m_startTimer.start(); }

void CDlg_Defragment::EnableNavigation(bool bEnable) {
  for (QPushButton* button : {m_pCancel, m_pBack, m_pNext}) button->setEnabled(bEnable);
}

void CDlg_Defragment::OnStartTimer() {
  m_startTimer.stop();
  BeginWait();
  EnableNavigation(false);
  CFATEngine::SetProgressSink(this);
  m_bOpened = CFATHelper::FATInit(&m_vol, m_strVolume);
  if (!m_bOpened || !m_pMap->CreateImages() || !m_gfx.CreateFATMap(&m_vol, m_pMap->GetCellCount())) {
    // Nothing was written yet: the page's own message is the one to show.
    (void)CloseVolume();
    EndWait();
    m_pMap->SetNotAvailable(true);
    CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrNoRawDefrag, m_strVolume), QString(),
                             LoadQText(kStrNoRawDefragHeader), kNoRawRememberID, this);
    ResetDisplay();
    return;
  }
  m_pMap->Attach(&m_gfx);
  m_pMap->SetNotifySink(this);
  m_pMap->Start();
  m_pMap->SetReady(true);
  m_gfx.InitMap();
  m_pMap->Refresh(true);
  repaint();
  PumpOneMessage();
  m_gfx.RefreshMap();
  m_pMap->Refresh(true);
  repaint();
  PumpOneMessage();
  EndWait();
  CFATDefrag check;
  check.CheckFragmentation(&m_vol, nullptr);
  m_current = check.Statistics();
  // Nothing can be moved on read-only media: the page says so at once and
  // offers no run, as the defragmenter would refuse it.
  m_bReadOnly = m_vol.pDevice->ReadOnly();
  ResetDisplay();
  if (m_bReadOnly) ShowReadOnlyMediaBox(m_strVolume, this);
}

void CDlg_Defragment::ResetDisplay() {
  for (CGradientProgressCtrl* bar : {m_pMainBar, m_pExtBar}) bar->SetPos(0);
  SetStatus(m_pMainStatus, LoadQText(m_bReadOnly ? kStrReadOnlyMediaHeader : kStrDefragReady));
  SetStatus(m_pExtStatus, QString());
  m_pStart->setText(FormatPageText(kStrStartButton, m_strVolume));
  m_bRunning = false;
  EnableNavigation(true);
  m_pStart->setEnabled(m_bOpened && !m_bReadOnly);
  m_pMainBar->repaint();
  m_pExtBar->repaint();
  repaint();
}

void CDlg_Defragment::OnStartStop() {
  if (m_bRunning) {
    RequestStop();
  } else if (m_bOpened && !m_bReadOnly) {
    Run();
  }
}

void CDlg_Defragment::Run() {
  const int nAnswer = CMessageBoxService::Show(
      kBoxYesNoWarning, FormatPageText(kStrStartQuestion, LoadStringText(kStrProductName), m_strVolume),
      LoadQText(kStrStartTitle), LoadQText(kStrStartHeader), 0, this);
  if (nAnswer != kBoxResultYes) return;
  m_pStart->setText(LoadQText(kStrStopButton));
  EnableNavigation(false);
  m_bRunning = true;
  m_defrag.AttachProgressSink(this);
  // The medium was checked when the page opened it; one that stopped
  // taking writes since is refused before anything moves.
  const bool bRan = m_defrag.DefragmentVolume(&m_vol);
  m_before = m_defrag.Before();
  m_after = m_defrag.After();
  m_bHasRun = true;
  ResetDisplay();
  if (bRan) {
    CMessageBoxService::Show(kBoxInformation, FormatPageText(kStrFinishedText, m_strVolume),
                             LoadQText(kStrFinishedTitle), LoadQText(kStrFinishedHeader), kFinishedRememberID, this);
  } else {
    ShowReadOnlyMediaBox(m_strVolume, this);
  }
  repaint();
  // A later run that moved nothing must not hide an earlier one that did.
  m_bRebootNeeded = m_bRebootNeeded || m_defrag.IsRebootNeeded();
}

void CDlg_Defragment::RequestStop() {
  // This only asks for the stop. The run is further up the call stack and ends after this method
  // has returned; Run then resets the display. Until that happens m_bRunning stays true and the
  // button is disabled, so the request is not repeated.
  m_defrag.RequestStop(true);
  CMessageBoxService::Show(kBoxWarning, LoadQText(kStrStoppingText), LoadQText(kStrStoppingTitle),
                           LoadQText(kStrStoppingHeader), kStopRememberID, this);
  m_pStart->setEnabled(false);
  repaint();
  PumpOneMessage();
  PumpOneMessage();
}

void CDlg_Defragment::SetStatus(QLabel* pStatus, const QString& text) {
  pStatus->setText(text);
  // The run occupies the interface thread, so a new text needs a pumped message to get its chance
  // to be drawn.
  PumpOneMessage();
}

void CDlg_Defragment::ResetBar(CGradientProgressCtrl* pBar) {
  // The range is in percent, to match the positions UpdateBar sets.
  pBar->SetRange(0, kFullPercent);
  pBar->SetPos(0);
  pBar->ResetStartTime();
}

void CDlg_Defragment::EndBar(CGradientProgressCtrl* pBar, QLabel* pStatus) {
  int nLower = 0;
  int nUpper = 0;
  pBar->GetRange(&nLower, &nUpper);
  // Fills the bar even if the last step was skipped by the interval or the work ended early.
  pBar->SetPos(nUpper);
  pBar->repaint();
  pStatus->setText(QString());
}

// Draws a bar unless the last drawing of either bar was too recent. False means nothing was drawn,
// and the callers then leave the status text alone too, so bar and text change together.
bool CDlg_Defragment::UpdateBar(CGradientProgressCtrl* pBar, uint32_t dwPosition, uint32_t dwTotal, bool bForce) {
  const uint32_t dwNow = platform::Clock::TickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF9C to 0x64 it
  // gives 200, which is still below the interval of 201.
  if (!bForce && dwNow - m_dwLastBarTick < kBarInterval) return false;
  // The product needs 64 bits: 50,000,000 of 60,000,000 gives 5,000,000,000 / 60,000,000 = 83,
  // while the product alone exceeds 32 bits. A total of zero counts as 0 percent, and a position
  // beyond the total is held at 100.
  const uint64_t qwPercent = dwTotal ? uint64_t{dwPosition} * kFullPercent / dwTotal : 0;
  pBar->SetPos(static_cast<int>(std::min<uint64_t>(qwPercent, kFullPercent)));
  pBar->repaint();
  if (pBar == m_pExtBar) m_pMainBar->repaint();
  m_dwLastBarTick = dwNow;
  PumpOneMessage();
  return true;
}

void CDlg_Defragment::ItemStarts(const char* pszName, const char* pszFolder, const QString& status,
                                 uint32_t dwPosition, uint32_t dwTotal) {
  // HighlightItem takes the folder first and the name second, the reverse of the parameters here.
  m_gfx.HighlightItem(pszFolder ? pszFolder : "", pszName ? pszName : "");
  m_pMap->Refresh(true);
  SetStatus(m_pMainStatus, status);
  UpdateBar(m_pMainBar, dwPosition, dwTotal, true);
}

void CDlg_Defragment::ItemEnds(const QString& status, uint32_t dwPosition, uint32_t dwTotal) {
  // The activity marks go before the map is worked out again, so the finished item is drawn in its
  // new state.
  m_gfx.ClearActivity();
  m_gfx.RefreshMap();
  m_pMap->Refresh(false);
  SetStatus(m_pMainStatus, status);
  UpdateBar(m_pMainBar, dwPosition, dwTotal, true);
}

void CDlg_Defragment::Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal,
                             uint32_t dwEvent, uint32_t dwValue1, uint32_t dwValue2) {
  switch (dwEvent) {
    case kEventFATReadStart:
      ResetBar(m_pMainBar);
      m_dwLast = 0;
      break;
    case kEventFATReadStep:
    case kEventFATReadEnd:
      if (UpdateBar(m_pMainBar, dwPosition, dwTotal, dwEvent == kEventFATReadEnd)) {
        m_dwLast = std::min(m_dwLast, dwPosition);
        SetStatus(m_pMainStatus, FormatPageText(kStrReadingFAT, m_dwLast, dwPosition));
        m_dwLast = dwPosition;
      }
      break;
    case kEventFATFlushStart: SetStatus(m_pExtStatus, LoadQText(kStrFlushingFAT)); break;
    case kEventSearchStart:
      ResetBar(m_pExtBar);
      m_dwLast = dwValue1;
      break;
    case kEventSearchStep:
    case kEventSearchEnd:
      if (UpdateBar(m_pExtBar, dwPosition, dwTotal, dwEvent == kEventSearchEnd)) {
        if (dwValue1 == 0) {
          SetStatus(m_pExtStatus, FormatPageText(kStrSearchingChain, m_dwLast, dwPosition));
          m_dwLast = dwPosition;
        } else {
          SetStatus(m_pExtStatus, FormatPageText(kStrSearchingChain, dwValue1, m_dwLast));
          m_dwLast = dwValue1;
        }
      }
      break;
    case kEventCopyStart:
    case kEventRelinkStart: ResetBar(m_pExtBar); break;
    case kEventCopyStep:
      m_gfx.SetCell(dwValue1, CFATGfx::kCellMoveSource);
      m_gfx.SetCell(dwValue2, CFATGfx::kCellMoveDestination);
      m_pMap->Refresh(false);
      if (UpdateBar(m_pExtBar, dwPosition, dwTotal, false))
        SetStatus(m_pExtStatus, FormatPageText(kStrMovingCluster, dwValue1, dwValue2));
      break;
    case kEventCopyEnd:
      m_pMap->Refresh(false);
      UpdateBar(m_pExtBar, dwPosition, dwTotal, true);
      break;
    case kEventRelinkStep:
      if (UpdateBar(m_pExtBar, dwPosition, dwTotal, false))
        SetStatus(m_pExtStatus, FormatPageText(kStrUpdatingFAT, dwValue1, dwValue2));
      break;
    case kEventDefragStart:
      ResetBar(m_pMainBar);
      m_pMap->update();
      m_pMap->SetBlinking(false);
      break;
    case kEventDefragEnd:
      EndBar(m_pMainBar, m_pMainStatus);
      EndBar(m_pExtBar, m_pExtStatus);
      // The moves of the last batch are written after its items ended, and
      // a walk keeps the marks of moved read-only and system items where
      // they were: the map is built afresh, as a new page builds it.
      m_gfx.InitMap();
      m_gfx.RefreshMap();
      m_pMap->Refresh(true);
      break;
    case kEventFileStart: ItemStarts(pszText1, pszText2, Text(pszText1), dwPosition, dwTotal); break;
    case kEventFileEnd: ItemEnds(Text(pszText1), dwPosition, dwTotal); break;
    case kEventFolderStart:
      ItemStarts(pszText1, pszText2, FolderStatusText(pszText1), dwPosition, dwTotal);
      break;
    case kEventFolderEnd: ItemEnds(FolderStatusText(pszText1), dwPosition, dwTotal); break;
    case kEventDotEntry: SetStatus(m_pExtStatus, LoadQText(kStrUpdatingDot)); break;
    case kEventDotDotEntry: SetStatus(m_pExtStatus, LoadQText(kStrUpdatingDotDot)); break;
    case kEventMapScanStart:
      ResetBar(m_pExtBar);
      m_dwLast = 2;
      break;
    case kEventMapScanStep:
      if (UpdateBar(m_pMainBar, dwPosition, dwTotal, false)) {
        SetStatus(m_pMainStatus, FormatPageText(kStrCheckingClusters, m_dwLast, dwPosition));
        m_dwLast = dwPosition;
      }
      break;
    case kEventMapScanEnd:
      EndBar(m_pMainBar, m_pMainStatus);
      EndBar(m_pExtBar, m_pExtStatus);
      break;
    case kEventMapRefresh: SetStatus(m_pExtStatus, LoadQText(kStrUpdatingMap)); break;
    default: {
      const std::string error = CDefragReport::ErrorText(dwEvent, pszText1, pszText2, dwTotal, dwValue1, dwValue2);
      if (!error.empty()) m_errors.push_back(error);
      break;
    }
  }
}

bool CDlg_Defragment::CloseVolume() {
  bool bClosed = true;
  if (m_bOpened) {
    m_pMap->Attach(nullptr);
    bClosed = CFATHelper::FATClose(&m_vol);
    m_bOpened = false;
  }
  CFATEngine::SetProgressSink(nullptr);
  return bClosed;
}

void CDlg_Defragment::reject() {
  if (!m_bRunning) CWizardPage::reject();
}

void CDlg_Defragment::done(int nResult) {
  if (m_bRunning) return;
  if (!CloseVolume())
    CMessageBoxService::Show(kBoxWarning, LoadQText(kStrFATNotWritten), LoadQText(kStrDefragWarningTitle), QString(),
                             0, this);
  CWizardPage::done(nResult);
}
