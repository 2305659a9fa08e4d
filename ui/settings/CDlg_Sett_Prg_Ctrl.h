#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "Progress controls": the look of progress bars and the
// times they show.
class CDlg_Sett_Prg_Ctrl : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdIsGradient = 1150, kIdShowStatus = 1151, kIdShowTotalTime = 1152 };

  explicit CDlg_Sett_Prg_Ctrl(QWidget* pParent = nullptr);

 protected:
  void UpdateEnabling() override;
};
