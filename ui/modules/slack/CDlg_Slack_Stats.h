#pragma once

#include <cstdint>
#include <string>

#include "tools/slack/FSStats.h"
#include "ui/frame/CWizardPage.h"

class CSortListCtrl;

// The second page of the slack analysis: the slack the volume's files
// would have at each cluster size from 512 bytes to 64 KB, the volume's own
// size marked.
class CDlg_Slack_Stats : public CWizardPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdList = 1071, kIdNext = 1022, kIdCancel = 1026, kIdBack = 1030 };

  CDlg_Slack_Stats(const std::string& volumeName, const FSSTATS& stats, QWidget* pParent = nullptr);

  CSortListCtrl* List() const { return m_pList; }

 private:
  void FillList();

  CSortListCtrl* m_pList = nullptr;
  std::string m_strVolume;
  FSSTATS m_stats;
};
