#pragma once

#include <cstdint>
#include <string>

#include "tools/slack/FSStats.h"
#include "ui/frame/CListPage.h"

// The second page of the slack analysis: the slack the volume's files
// would have at each cluster size from 512 bytes to 64 KB, the volume's own
// size marked.
class CDlg_Slack_Stats : public CListPage {
  Q_OBJECT

 public:
  CDlg_Slack_Stats(const std::string& volumeName, const FSSTATS& stats, QWidget* pParent = nullptr);

 private:
  void FillList();

  std::string m_strVolume;
  FSSTATS m_stats;
};
