#pragma once

#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "app/IProgressSink.h"
#include "defrag/FATDefrag.h"
#include "defrag/FATGfx.h"
#include "fat/FATVolume.h"
#include "ui/frame/CWizardPage.h"

class CFATMapCtrl;
class CSortListCtrl;
class QMenu;
class QPushButton;

// The work page of the fragmentation check: the cluster map of one card
// and its fragmented files and folders, each of which can be
// defragmented on its own.
class CDlg_Frag_Status : public CWizardPage, public IFragmentedItemSink, public IProgressSink {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdMap = 1034, kIdList = 1035 };
  enum Column : int { kColName, kColFragmentation, kColStart, kColSize, kColFragClusters, kColPath };
  // Icons of the list, in this order.
  enum Icon : int { kIconFile, kIconFileHigh, kIconFolder, kIconFolderHigh };
  static constexpr uint32_t kFoundRememberID = 5;
  static constexpr uint32_t kNoneFoundRememberID = 4;
  // From this share of broken clusters on an item counts as badly fragmented.
  static constexpr float kHighFragmentationPct = 30.0f;

  // volumeFolder: the card's folder ("\Storage Card").
  explicit CDlg_Frag_Status(const std::string& volumeFolder, QWidget* pParent = nullptr);
  ~CDlg_Frag_Status() override;

  // What the report takes once the page has ended.
  const FRAGSTATS& Stats() const { return m_stats; }
  const FATVOLUME& Volume() const { return m_vol; }
  const std::vector<std::string>& Errors() const { return m_errors; }
  bool IsRebootNeeded() const { return m_bRebootNeeded; }
  const std::string& VolumeName() const { return m_strVolume; }

  bool IsChecked() const { return m_bChecked; }
  bool IsOpened() const { return m_bOpened; }
  CSortListCtrl* List() const { return m_pList; }
  CFATMapCtrl* Map() const { return m_pMap; }
  const CFATGfx& MapModel() const { return m_gfx; }
  QPushButton* NextButton() const { return m_pNext; }

  // The list's commands: a tap on a row, "Refresh" and "Defragment".
  void OnListTapped();
  void OnRefresh();
  void OnDefragmentItem();

  void OnFragmentedItem(const std::string& strFolder, FATFINDDATA* pFind, uint32_t dwFragmented,
                        uint32_t dwTotal) override;
  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override;

  void done(int nResult) override;

 protected:
  void OnFirstShow() override;

 private:
  void SetUpList();
  void OnStartTimer();
  void OnCheckTimer();
  void ShowCheckResult();
  void RedrawMap();
  void EnableButtons(bool bEnable);
  // false when the engine could not write the cached FAT back or release
  // the device (which it logs).
  [[nodiscard]] bool CloseVolume();

  std::string m_strVolume;
  FATVOLUME m_vol;
  bool m_bOpened = false;
  CFATGfx m_gfx;
  FRAGSTATS m_stats;
  std::vector<std::string> m_errors;
  bool m_bChecked = false;
  bool m_bRebootNeeded = false;
  QTimer m_startTimer;  // timer 35840
  QTimer m_checkTimer;  // timer 35841
  CFATMapCtrl* m_pMap = nullptr;
  CSortListCtrl* m_pList = nullptr;
  QMenu* m_pItemMenu = nullptr;
  QMenu* m_pEmptyMenu = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pBack = nullptr;
  QPushButton* m_pNext = nullptr;
};
