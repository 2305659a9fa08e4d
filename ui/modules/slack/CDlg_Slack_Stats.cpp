/*
 * Shows one volume's slack figures as a list with one row per cluster size. The constructor copies
 * the name and the FSSTATS into the page, sets the header and fills the list once, so later
 * changes to the caller's figures do not reach it. FillList sets up columns and icons first,
 * because the rows need the icon numbers.
 */
#include "ui/modules/slack/CDlg_Slack_Stats.h"

#include "resources/StringIds.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/slack/SlackTexts.h"

namespace {

constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kClusterColumnWidth = 80;
constexpr int kSlackColumnWidth = 50;
constexpr int kWastedColumnWidth = 50;
// The doubled percent sign prints a single one: 12.5 becomes "12.50%".
constexpr const char* kPercentFormat = "%.2f%%";

}  // namespace

CDlg_Slack_Stats::CDlg_Slack_Stats(const std::string& volumeName, const FSSTATS& stats, QWidget* pParent)
    : CListPage(kRoleNext, pParent), m_strVolume(volumeName), m_stats(stats) {
  SetHeader(LoadQText(kStrSlackTitle), FormatPageText(kStrSlackSubtitle, m_strVolume),
            DrawUiIcon(UiIcon::kSlack, Scaled(kHeaderIconSize)), kSeparatorButtons);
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
    // The row gets the success icon only if its size equals the volume's cluster size; if no
    // listed size matches, no row is marked. The other cells are written to the row number AddItem
    // returns, not to k.
    const int nRow =
        m_pList->AddItem(-1, ClusterSizeText(dwSize), dwSize == m_stats.dwClusterSize ? nCurrentSize : nOtherSize);
    m_pList->SetItemText(nRow, 1,
                         QString::fromStdString(FormatText(kPercentFormat, static_cast<double>(slack.fSlackPct))));
    m_pList->SetItemText(nRow, 2, SizedAmountText(slack.qwSlackBytes));
  }
  m_pList->AutoSizeColumns();
}
