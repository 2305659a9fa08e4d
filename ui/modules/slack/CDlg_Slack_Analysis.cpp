#include "ui/modules/slack/CDlg_Slack_Analysis.h"

#include <array>

#include "app/SizeText.h"
#include "platform/Clock.h"
#include "resources/StringIds.h"
#include "ui/controls/CChartCtrl.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/slack/SlackTexts.h"

namespace {

constexpr int kStartTimerPeriod = 250;  // timer 38418
constexpr int kHeaderIconSize = 32;
constexpr const char* kAllItems = "*";
constexpr const char* kPercentSuffix = "%";
constexpr const char* kCurrentMark = "*";

// The axis reaches half as far again as the slack at 64 KB clusters, the
// largest of the eight.
constexpr float kAxisHeadroom = 1.5f;
constexpr int kFullAxis = 100;
constexpr int kFullAxisStep = 10;

struct AxisStep {
  int nBelow;  // for maxima below this
  int nStep;
};
// Must stay in ascending order, because SlackAxis takes the first row whose limit lies above the
// maximum. From 51 on no row fits and the step stays at kFullAxisStep.
constexpr AxisStep kAxisSteps[] = {{11, 1}, {21, 2}, {51, 5}};

// Indexed like aSlack and FSSTATS::SlackClusterSize, so the order has to match theirs.
const std::array<const char*, FSSTATS::kSlackSizes> kClusterLabels = {"512", "1K", "2K", "4K", "8K", "16K", "32K", "64K"};

using Page = CDlg_Slack_Analysis;

const PlacementRecord kPortraitTable[] = {
    {Page::kIdChart, 2, 20, 156, 126, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kLandscapeTable[] = {
    {Page::kIdChart, 2, 20, 209, 77, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kSquareTable[] = {
    {Page::kIdChart, 2, 20, 156, 77, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};

}  // namespace

CDlg_Slack_Analysis::CDlg_Slack_Analysis(const std::string& volumeName, QWidget* pParent)
    : CWizardPage(pParent), m_strVolume(volumeName) {
  SetHeader(LoadQText(kStrSlackTitle), FormatPageText(kStrSlackSubtitle, m_strVolume),
            DrawUiIcon(UiIcon::kSlack, Scaled(kHeaderIconSize)), kSeparatorButtons);
  m_pChart = new CChartCtrl(this);
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pCancel = buttons.pCancel;
  m_pBack = buttons.pBack;
  m_pNext = buttons.pNext;

  Frame().BindControl(kIdChart, m_pChart);
  SetPlacementTables(kPortraitTable, kLandscapeTable, kSquareTable);
  EnableButtons(false);
  m_pChart->CreateSurface();
  m_pChart->Update();

  m_startTimer.setInterval(kStartTimerPeriod);
  connect(&m_startTimer, &QTimer::timeout, this, &CDlg_Slack_Analysis::OnStartTimer);
}

void CDlg_Slack_Analysis::OnFirstShow() { m_startTimer.start(); }

void CDlg_Slack_Analysis::reject() {
  if (!m_bCollecting) CWizardPage::reject();
}

void CDlg_Slack_Analysis::EnableButtons(bool bEnable) {
  for (QPushButton* button : {m_pCancel, m_pBack, m_pNext}) button->setEnabled(bEnable);
}

void CDlg_Slack_Analysis::OnStartTimer() {
  // The timer is not single-shot. Left running, it would fire again while messages are handled
  // during the walk and start a second collection inside the first.
  m_startTimer.stop();
  CollectStats();
}

void CDlg_Slack_Analysis::CollectStats() {
  CWaitWindow wait(this);
  wait.SetTexts(LoadQText(kStrSlackWaitTitle), FormatPageText(kStrSlackWaitText, m_strVolume));
  wait.Show();
  BeginWait();
  m_bCollecting = true;
  // The volume name becomes a path from the root: Storage Card turns into \Storage Card.
  m_fsStats.CollectStats(FormatText("\\%s", m_strVolume), kAllItems, true, &m_stats, true, this);
  m_bCollecting = false;
  EndWait();
  EnableButtons(true);
  wait.Close();
  raise();
  activateWindow();

  ShowSummary();
  // Draws the final figures; OnStatsChanged skips calls that come too soon, so the last items may
  // not be in the chart yet.
  RebuildChart(m_stats);
  PumpOneMessage();
}

void CDlg_Slack_Analysis::ShowSummary() {
  const FSSTATS& s = m_stats;
  const QString text = FormatPageText(
      kStrSlackSummary, m_strVolume, s.dwFileCount, LoadPageText(s.dwFileCount == 1 ? kStrFileUnit : kStrFilesUnit),
      s.dwFolderCount, LoadPageText(s.dwFolderCount == 1 ? kStrFolderUnit : kStrFoldersUnit),
      s.qwFileSize + s.qwFolderSize, s.qwFileSizeOnDisk + s.qwFolderSizeOnDisk,
      ClusterSizeText(s.dwClusterSize).toStdString(), static_cast<double>(s.fSlackPct), s.qwSlackBytes,
      FormatSize(s.qwSlackBytes, false, true));
  CMessageBoxService::Show(kBoxInformation, text, LoadQText(kStrSlackSummaryTitle),
                           FormatPageText(kStrSlackSummarySubtitle, m_strVolume), kSummaryRememberID, this);
}

// Called for every counted item; the chart is redrawn only now and then,
// so the walk is not slowed down by painting.
void CDlg_Slack_Analysis::OnStatsChanged(FSSTATS* pStats) {
  const uint32_t dwNow = platform::Clock::TickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000500
  // it gives 1536, which is enough for a redraw.
  if (dwNow - m_dwLastUpdate < kUpdateInterval) return;
  m_dwLastUpdate = dwNow;
  // RebuildChart reads the slack figures as they stand, so they are worked out from the current
  // totals first.
  m_fsStats.ComputeSlack();
  RebuildChart(*pStats);
  PumpOneMessage();
}

// The maximum is cut to a whole number. A slack of 12% gives 18, which is below 21, so the step is
// 2; 40% gives 60 and step 10. At 70% the result would be 105, and at 0.5% it would be 0, so both
// fall back to an axis of 100 with step 10.
void CDlg_Slack_Analysis::SlackAxis(float fSlackPct64K, int* pMaximum, int* pStep) {
  const int nMaximum = static_cast<int>(kAxisHeadroom * fSlackPct64K);
  if (nMaximum > kFullAxis || nMaximum <= 0) {
    *pMaximum = kFullAxis;
    *pStep = kFullAxisStep;
    return;
  }
  *pMaximum = nMaximum;
  *pStep = kFullAxisStep;
  for (const AxisStep& step : kAxisSteps) {
    if (nMaximum < step.nBelow) {
      *pStep = step.nStep;
      break;
    }
  }
}

// The chart starts afresh each time, so its axis labels stay centred on
// their lines.
void CDlg_Slack_Analysis::RebuildChart(const FSSTATS& stats) {
  int nMaximum = 0;
  int nStep = 0;
  // The last element is the 64 KB one, which sets the scale for all bars.
  SlackAxis(stats.aSlack[FSSTATS::kSlackSizes - 1].fSlackPct, &nMaximum, &nStep);
  m_pChart->Reset();
  m_pChart->SetAxis(nMaximum, nStep, 0, QString(), kPercentSuffix, Qt::white, false);
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k) {
    const SLACKINFO& slack = stats.aSlack[k];
    QString below = kClusterLabels[k];
    // Marks the volume's own cluster size, as in 4K*. If the volume uses a size outside the table,
    // no bar is marked.
    if (FSSTATS::SlackClusterSize(k) == stats.dwClusterSize) below += kCurrentMark;
    m_pChart->AddPoint(QString::fromStdString(FormatSize(slack.qwSlackBytes, false, true)), below,
                       static_cast<double>(slack.fSlackPct));
  }
  m_pChart->Update();
  // Paints at once; during the walk there is no regular return to the event loop that would do it.
  m_pChart->repaint();
}
