#pragma once

#include <QTimer>

#include <cstdint>
#include <string>

#include "tools/slack/FSStats.h"
#include "ui/frame/CWizardPage.h"

class CChartCtrl;
class QPushButton;

// The first page of the slack analysis: collects the statistics of one
// volume, drawing the slack of every cluster size as a bar chart while the
// walk goes on, then sums them up in a box.
class CDlg_Slack_Analysis : public CWizardPage, public IFSStatsSink {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdChart = 1103 };
  static constexpr uint32_t kSummaryRememberID = 18;
  // The chart follows the walk at most this often.
  static constexpr uint32_t kUpdateInterval = 1501;

  // volumeName: the volume's folder name ("Storage Card").
  explicit CDlg_Slack_Analysis(const std::string& volumeName, QWidget* pParent = nullptr);

  // The figures of the last collection.
  const FSSTATS& Stats() const { return m_stats; }
  CChartCtrl* Chart() const { return m_pChart; }
  QPushButton* NextButton() const { return m_pNext; }

  void OnStatsChanged(FSSTATS* pStats) override;
  void OnStatsDone() override {}

  // The axis of the chart from the slack at 64 KB clusters: maximum and step.
  static void SlackAxis(float fSlackPct64K, int* pMaximum, int* pStep);

  // The user cannot leave while the volume is walked.
  void reject() override;

 protected:
  void OnFirstShow() override;

 private:
  void OnStartTimer();
  void CollectStats();
  void ShowSummary();
  void RebuildChart(const FSSTATS& stats);
  void EnableButtons(bool bEnable);

  std::string m_strVolume;
  CFSStats m_fsStats;
  FSSTATS m_stats;
  QTimer m_startTimer;  // timer 38418
  uint32_t m_dwLastUpdate = 0;
  bool m_bCollecting = false;
  CChartCtrl* m_pChart = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pBack = nullptr;
  QPushButton* m_pNext = nullptr;
};
