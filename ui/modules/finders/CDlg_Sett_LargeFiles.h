#pragma once

#include "ui/frame/CCheckBoxPage.h"

// The large-file finder's settings: how many files it keeps and what it
// leaves out.
class CDlg_Sett_LargeFiles : public CCheckBoxPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdSkipRAM = 1091,
    kIdSkipStorage = 1092,
    kIdSkipReadOnly = 1093,
    kIdSkipSystem = 1094,
    kIdSkipHidden = 1095,
    kIdSkipROM = 1096,
    kIdCountLabel = 1098,
    kIdCount = 1099,
  };

  explicit CDlg_Sett_LargeFiles(QWidget* pParent = nullptr);

 protected:
  void UpdateControls() override;
  void StoreValues() override;
};
