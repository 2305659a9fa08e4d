#pragma once

#include "ui/settings/CSettingsPage.h"

class CFSComboBox;

// Settings page "Debug": the log file's folder, which levels are logged
// and whether the log starts empty.
class CDlg_Sett_Debug : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdLogEmerg = 1092,  // then one box per level up to kIdLogDebug
    kIdLogDebug = 1099,
    kIdFolder = 1104,
    kIdTruncateLog = 1149,
    kIdFolderLabel = 1200,
  };

  explicit CDlg_Sett_Debug(QWidget* pParent = nullptr);

  CFSComboBox* FolderPicker() const { return m_pFolder; }

 protected:
  void FillOwnControls() override;

 private:
  void OnPickerCommand(uint32_t nID, uint32_t nCode);

  CFSComboBox* m_pFolder = nullptr;
};
