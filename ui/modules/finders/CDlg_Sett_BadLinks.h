#pragma once

#include "ui/frame/CCheckBoxPage.h"

// The invalid-shortcut finder's settings: where it looks.
class CDlg_Sett_BadLinks : public CCheckBoxPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdSkipRAM = 1091, kIdSkipStorage = 1092 };

  explicit CDlg_Sett_BadLinks(QWidget* pParent = nullptr);

 protected:
  void UpdateControls() override;
  void StoreValues() override;
};
