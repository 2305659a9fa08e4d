#pragma once

#include "ui/frame/CCheckBoxPage.h"

// The duplicate finder's settings: how files are compared, the smallest
// size compared, and what is left out.
class CDlg_Sett_Duplicates : public CCheckBoxPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdStrictNames = 1084,
    kIdCRC = 1085,
    kIdMinSizeLabel = 1086,
    kIdMinSize = 1087,
    kIdSkipRAM = 1091,
    kIdSkipStorage = 1092,
    kIdSkipReadOnly = 1093,
    kIdSkipSystem = 1094,
    kIdSkipHidden = 1095,
    kIdSkipROM = 1096,
  };
  static constexpr uint32_t kCRCWarningRememberID = 8;

  explicit CDlg_Sett_Duplicates(QWidget* pParent = nullptr);

  // Clearing the CRC box turns name matching on, with a warning.
  void OnCRCClicked();

 protected:
  void UpdateControls() override;
  void StoreValues() override;
};
