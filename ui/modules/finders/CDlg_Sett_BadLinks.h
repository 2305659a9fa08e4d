#pragma once

#include "ui/modules/finders/CFinderSettingsPage.h"

// The invalid-shortcut finder's settings: where it looks.
class CDlg_Sett_BadLinks : public CFinderSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdSkipRAM = 1091, kIdSkipStorage = 1092 };

  explicit CDlg_Sett_BadLinks(QWidget* pParent = nullptr);

 protected:
  void UpdateEnabling() override;
  void Store() override;
};
