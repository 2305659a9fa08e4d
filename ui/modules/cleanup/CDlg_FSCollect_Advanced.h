#pragma once

#include <cstdint>

#include "platform/FileSystem.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Rules.h"

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;

// The second page of the rule-set editor: where not to look (RAM, storage
// cards) and the limits on file size and last access. Each limit's field
// is open only while its box is ticked; Back and Next both keep the page.
class CDlg_FSCollect_Advanced : public CDlg_FSCollect_Rules {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdSkipRAM = 1091,
    kIdSkipCards = 1092,
    kIdMinSize = 1117,
    kIdMinSizeBox = 1118,
    kIdMaxSize = 1119,
    kIdMaxSizeBox = 1120,
    kIdBeforeBox = 1125,
    kIdAfterBox = 1126,
    kIdBefore = 1127,
    kIdAfter = 1128,
    kIdMinSizeUnit = 1201,
    kIdMaxSizeUnit = 1202,
  };

  explicit CDlg_FSCollect_Advanced(CFSCollect* pFSCollect, QWidget* pParent = nullptr);

  QCheckBox* Box(uint32_t nID) const;
  QLineEdit* MinSizeField() const { return m_pMinSize; }
  QLineEdit* MaxSizeField() const { return m_pMaxSize; }
  QDateTimeEdit* BeforeField() const { return m_pBefore; }
  QDateTimeEdit* AfterField() const { return m_pAfter; }

  // A size as typed: a whole number of bytes, 0 or more.
  [[nodiscard]] static bool ParseSize(const QString& text, uint64_t* pSize);

 private:
  void Fill();
  void UpdateControls();
  [[nodiscard]] bool Store();

  QLineEdit* m_pMinSize = nullptr;
  QLineEdit* m_pMaxSize = nullptr;
  QDateTimeEdit* m_pBefore = nullptr;
  QDateTimeEdit* m_pAfter = nullptr;
};
