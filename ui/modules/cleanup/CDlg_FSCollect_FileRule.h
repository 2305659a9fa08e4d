#pragma once

#include "tools/cleanup/FSCollect.h"
#include "ui/modules/cleanup/CCleanupFormPage.h"

class CFlatButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

// Edits one file rule of a rule set, to include or to exclude the files
// whose names match its mask. OK opens once name and mask are filled in.
class CDlg_FSCollect_FileRule : public CCleanupFormPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdName = 1106, kIdEnabled = 1107, kIdMask = 1109, kIdNameLabel = 1200, kIdMaskLabel = 1201 };

  CDlg_FSCollect_FileRule(const FileRule& rule, bool bExclude, QWidget* pParent = nullptr);

  // The rule as entered; its reserved word is the one it came with.
  const FileRule& Rule() const { return m_rule; }

  QLineEdit* NameField() const { return m_pName; }
  QComboBox* MaskField() const { return m_pMask; }
  QCheckBox* EnabledBox() const { return m_pEnabled; }
  CFlatButton* OkButton() const { return m_pOk; }

 private:
  void UpdateOk();
  void OnOk();

  FileRule m_rule;
  QLineEdit* m_pName = nullptr;
  QComboBox* m_pMask = nullptr;
  QCheckBox* m_pEnabled = nullptr;
  CFlatButton* m_pOk = nullptr;
};
