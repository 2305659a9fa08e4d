#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "Buttons": how the page buttons are drawn.
class CDlg_Sett_Btn_Ctrl : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdIsFlat = 1153, kIdFlatBorder = 1154, kIdFlatFocus = 1155, kIdHasIcons = 1156 };

  explicit CDlg_Sett_Btn_Ctrl(QWidget* pParent = nullptr);

 protected:
  void UpdateEnabling() override;
};
