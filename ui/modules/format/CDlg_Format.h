#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "storage/FormatReport.h"
#include "storage/FormatRequest.h"
#include "ui/frame/CWizardPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The format settings of one storage card: file system, cluster size and
// the format options; the format button formats the card (optionally
// low-level first) after a confirmation. Next opens only after a format
// succeeded.
class CDlg_Format : public CWizardPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdFATTypeLabel = 1066,
    kIdFATType = 1067,
    kIdClusterSizeLabel = 1068,
    kIdClusterSize = 1069,
    kIdBackupFAT = 1070,
    kIdQuick = 1071,
    kIdSurface = 1072,
    kIdLowLevel = 1073,
    kIdVolumeSizeCheck = 1074,
    kIdVolumeSize = 1075,
    kIdSizeText = 1076,
    kIdRootEntriesCheck = 1077,
    kIdRootEntries = 1078,
    kIdFormat = 1081,
    kIdNext = 1022,
    kIdCancel = 1026,
    kIdBack = 1030,
  };
  static constexpr uint32_t kUnsupportedRememberID = 6;

  // volumeName: the volume's folder name ("Storage Card").
  explicit CDlg_Format(const std::string& volumeName, QWidget* pParent = nullptr);

  // What the report reads once the page has ended.
  bool LowLevelRequested() const { return m_bLowLevelRequested; }
  [[nodiscard]] bool LowLevelResult() const { return m_bLowLevelResult; }
  bool Formatted() const { return m_bFormatted; }
  // The volume as last read from the volume table.
  const FORMATSNAPSHOT& Snapshot() const { return m_snapshot; }

  // The control with a template identifier, or nullptr.
  QWidget* Control(uint32_t nID) const;

  // The format button: confirm, format, report the outcome.
  void OnFormat();

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  template <typename T>
  T* AddControl(uint32_t nID, T* pControl);
  QCheckBox* AddCheckBox(uint32_t nID, uint32_t nTextID, bool bChecked);
  QLineEdit* AddNumberField(uint32_t nID);
  void FillFromVolume();
  void DisableVolumeControls();
  void UpdateControls();
  // The format options as the controls show them.
  [[nodiscard]] bool ReadControls(FORMATOPTIONS* pOptions) const;
  // Runs one format request while a wait window names it.
  [[nodiscard]] bool RunInWaitWindow(uint32_t nDetailsID, const std::function<bool()>& format);
  void ReportFailure(uint32_t dwError);
  void ReportSuccess();

  std::string m_strVolume;
  std::string m_strDevice;  // raw device of the volume ("DSK1:")
  FORMATSNAPSHOT m_snapshot;
  uint32_t m_dwTotalSectors = 0;
  uint32_t m_dwBytesPerSector = 0;
  bool m_bLowLevelRequested = false;
  bool m_bLowLevelResult = false;
  bool m_bFormatted = false;

  std::map<uint32_t, QWidget*> m_controls;
  QComboBox* m_pFATType = nullptr;
  QComboBox* m_pClusterSize = nullptr;
  QCheckBox* m_pLowLevel = nullptr;
  QCheckBox* m_pBackupFAT = nullptr;
  QCheckBox* m_pQuick = nullptr;
  QCheckBox* m_pSurface = nullptr;
  QCheckBox* m_pVolumeSizeCheck = nullptr;
  QLineEdit* m_pVolumeSize = nullptr;
  QLabel* m_pSizeText = nullptr;
  QCheckBox* m_pRootEntriesCheck = nullptr;
  QLineEdit* m_pRootEntries = nullptr;
  QPushButton* m_pFormat = nullptr;
  QPushButton* m_pNext = nullptr;
};
