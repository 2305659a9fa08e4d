#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "Shell": how modules start from the launcher and how its
// fonts are drawn.
class CDlg_Sett_Shell : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdDblClickActivation = 1158, kIdUseClearType = 1159 };

  explicit CDlg_Sett_Shell(QWidget* pParent = nullptr);
};
