#include "ui/modules/slack/CDlg_Slack_Stats.h"

#include "resources/StringIds.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/slack/SlackTexts.h"

namespace {

constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kClusterColumnWidth = 80;
constexpr int kSlackColumnWidth = 50;
constexpr int kWastedColumnWidth = 50;
constexpr const char* kPercentFormat = "%.2f%%";

using Page = CDlg_Slack_Stats;

const PlacementRecord kPortraitTable[] = {
    {Page::kIdList, 2, 20, 156, 126, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kLandscapeTable[] = {
    {Page::kIdList, 2, 20, 209, 77, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8},
    {},
};
const PlacementRecord kSquareTable[] = {
    {Page::kIdList, 2, 20, 156, 77, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
    {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8},
    {},
};

}  // namespace

CDlg_Slack_Stats::CDlg_Slack_Stats(const std::string& volumeName, const FSSTATS& stats, QWidget* pParent)
    : CWizardPage(pParent), m_strVolume(volumeName), m_stats(stats) {
  SetHeader(LoadQText(kStrSlackTitle), FormatPageText(kStrSlackSubtitle, m_strVolume),
            DrawUiIcon(UiIcon::kSlack, Scaled(kHeaderIconSize)), kSeparatorButtons);
  m_pList = new CSortListCtrl(this);
  const auto [cancel, back, next] = CreateNavigationButtons();

  Frame().BindControl(kIdList, m_pList);
  Frame().BindControl(kIdCancel, cancel);
  Frame().BindControl(kIdBack, back);
  Frame().BindControl(kIdNext, next);
  Frame().SetResourceTable(kPortraitTable);
  Frame().RegisterTables(kTableClass1 | kTableClass2 | kTableClass5,
                         {kPortraitTable, kLandscapeTable, nullptr, nullptr, kSquareTable});
  ApplyPlacement();
  FillList();
}

void CDlg_Slack_Stats::FillList() {
  m_pList->InsertColumn(-1, LoadQText(kStrSlackClusterColumn), Qt::AlignLeft, Scaled(kClusterColumnWidth));
  m_pList->InsertColumn(-1, LoadQText(kStrSlackSlackColumn), Qt::AlignLeft, Scaled(kSlackColumnWidth));
  m_pList->InsertColumn(-1, LoadQText(kStrSlackWastedColumn), Qt::AlignLeft, Scaled(kWastedColumnWidth));
  m_pList->CreateImageLists(IsHighResolution());
  const int nIconSize = Scaled(kSmallIconSize);
  const int nOtherSize = m_pList->AddSmallIcon(QIcon(DrawUiIcon(UiIcon::kSlack, nIconSize)));
  const int nCurrentSize = m_pList->AddSmallIcon(QIcon(DrawUiIcon(UiIcon::kSuccess, nIconSize)));
  m_pList->ApplyImageLists();
  m_pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect);
  m_pList->SetAlternateColors(true);

  for (int k = 0; k < FSSTATS::kSlackSizes; ++k) {
    const uint32_t dwSize = FSSTATS::SlackClusterSize(k);
    const SLACKINFO& slack = m_stats.aSlack[k];
    const int nRow =
        m_pList->AddItem(-1, ClusterSizeText(dwSize), dwSize == m_stats.dwClusterSize ? nCurrentSize : nOtherSize);
    m_pList->SetItemText(nRow, 1,
                         QString::fromStdString(FormatText(kPercentFormat, static_cast<double>(slack.fSlackPct))));
    m_pList->SetItemText(nRow, 2, SizedAmountText(slack.qwSlackBytes));
  }
  m_pList->AutoSizeColumns();
}
