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
class CGradientProgressCtrl;
class QLabel;
class QPushButton;

// The work page of the defragment module: runs the defragmenter over one
// card, showing its progress on two bars, two status lines and the map.
class CDlg_Defragment : public CWizardPage, public IProgressSink {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdMap = 1034,
    kIdMainBar = 1036,
    kIdMainStatus = 1037,
    kIdExtBar = 1038,
    kIdExtStatus = 1039,
    kIdStart = 1040,
  };
  // One id for each message box of the page that passes one; the question before a run passes 0.
  static constexpr uint32_t kStopRememberID = 1;
  static constexpr uint32_t kFinishedRememberID = 2;
  static constexpr uint32_t kNoRawRememberID = 3;
  // Bars follow the run at most this often, except when forced.
  static constexpr uint32_t kBarInterval = 201;

  // volumeFolder: the card's folder ("\Storage Card").
  explicit CDlg_Defragment(const std::string& volumeFolder, QWidget* pParent = nullptr);
  ~CDlg_Defragment() override;

  // What the report takes once the page has ended.
  const FRAGSTATS& Current() const { return m_current; }
  // Before and After describe the latest run and mean nothing until HasRun is true.
  const FRAGSTATS& Before() const { return m_before; }
  const FRAGSTATS& After() const { return m_after; }
  const FATVOLUME& Volume() const { return m_vol; }
  // Errors of opening and of all runs gather in one list, in the order they were reported.
  const std::vector<std::string>& Errors() const { return m_errors; }
  // Once true it stays true, whatever later runs do.
  bool IsRebootNeeded() const { return m_bRebootNeeded; }
  const std::string& VolumeName() const { return m_strVolume; }

  bool IsOpened() const { return m_bOpened; }
  // The card lies on read-only media: it is measured, never run.
  bool IsReadOnly() const { return m_bReadOnly; }
  bool IsRunning() const { return m_bRunning; }
  bool HasRun() const { return m_bHasRun; }
  QPushButton* StartButton() const { return m_pStart; }
  QPushButton* NextButton() const { return m_pNext; }
  QPushButton* BackButton() const { return m_pBack; }
  CGradientProgressCtrl* MainBar() const { return m_pMainBar; }
  CGradientProgressCtrl* ExtBar() const { return m_pExtBar; }
  QLabel* MainStatus() const { return m_pMainStatus; }
  QLabel* ExtStatus() const { return m_pExtStatus; }
  CFATMapCtrl* Map() const { return m_pMap; }
  const CFATGfx& MapModel() const { return m_gfx; }

  // The start/stop button.
  void OnStartStop();

  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override;

  void done(int nResult) override;
  // Navigation is off while the run goes on; closing the window is too.
  void reject() override;

 protected:
  void OnFirstShow() override;

 private:
  void OnStartTimer();
  void Run();
  void RequestStop();
  void ResetDisplay();
  void EnableNavigation(bool bEnable);
  bool UpdateBar(CGradientProgressCtrl* pBar, uint32_t dwPosition, uint32_t dwTotal, bool bForce);
  void ResetBar(CGradientProgressCtrl* pBar);
  void EndBar(CGradientProgressCtrl* pBar, QLabel* pStatus);
  void SetStatus(QLabel* pStatus, const QString& text);
  void ItemStarts(const char* pszName, const char* pszFolder, const QString& status, uint32_t dwPosition,
                  uint32_t dwTotal);
  void ItemEnds(const QString& status, uint32_t dwPosition, uint32_t dwTotal);
  // false when the engine could not write the cached FAT back or release
  // the device (which it logs).
  [[nodiscard]] bool CloseVolume();

  std::string m_strVolume;
  FATVOLUME m_vol;
  bool m_bOpened = false;
  bool m_bReadOnly = false;
  // Built on the address of m_vol, which is declared earlier and so is destroyed later. The map
  // control points to this object until CloseVolume detaches it.
  CFATGfx m_gfx;
  // A member, so that RequestStop can reach it while Run is still inside DefragmentVolume.
  CFATDefrag m_defrag;
  // Measured once at opening, before any run.
  FRAGSTATS m_current;
  FRAGSTATS m_before;
  FRAGSTATS m_after;
  std::vector<std::string> m_errors;
  bool m_bRebootNeeded = false;
  bool m_bRunning = false;
  bool m_bHasRun = false;
  // End of the range last shown in a status text. FAT reading, chain search and map scan share it,
  // and the start event of each sets it anew.
  uint32_t m_dwLast = 0;
  // Shared by both bars, so drawing one also delays the next unforced drawing of the other.
  uint32_t m_dwLastBarTick = 0;
  QTimer m_startTimer;  // timer 35842
  CFATMapCtrl* m_pMap = nullptr;
  CGradientProgressCtrl* m_pMainBar = nullptr;
  CGradientProgressCtrl* m_pExtBar = nullptr;
  QLabel* m_pMainStatus = nullptr;
  QLabel* m_pExtStatus = nullptr;
  QPushButton* m_pStart = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pBack = nullptr;
  QPushButton* m_pNext = nullptr;
};
