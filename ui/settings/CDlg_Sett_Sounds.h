#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "Sounds": whether interface events play their sounds.
class CDlg_Sett_Sounds : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdEnableSounds = 1145 };

  explicit CDlg_Sett_Sounds(QWidget* pParent = nullptr);
};
