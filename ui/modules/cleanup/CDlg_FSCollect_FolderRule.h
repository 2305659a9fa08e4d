#pragma once

#include "tools/cleanup/FSCollect.h"
#include "ui/modules/cleanup/CCleanupFormPage.h"

class CFlatButton;
class CFSComboBox;
class QCheckBox;
class QLineEdit;

// Edits one folder rule of a rule set. An include rule says what of the
// folder is collected (the folder itself, its sub-folders, the files in
// them, or only empty folders); an exclude rule always covers the folder
// and its files, and optionally its sub-folders. OK opens once name and
// folder are filled in and the rule collects something.
class CDlg_FSCollect_FolderRule : public CCleanupFormPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdFolder = 1104,
    kIdName = 1106,
    kIdEnabled = 1107,
    kIdFilesInSubfolders = 1108,
    kIdSubfolders = 1109,
    kIdRoot = 1111,
    kIdEmptyOnly = 1129,
    kIdNameLabel = 1200,
    kIdFolderLabel = 1201,
  };
  static constexpr const char* kHelpFile = "fldr_rules.htm";

  CDlg_FSCollect_FolderRule(const FolderRule& rule, bool bExclude, QWidget* pParent = nullptr);

  // The rule as entered; its reserved word is the one it came with.
  const FolderRule& Rule() const { return m_rule; }

  QLineEdit* NameField() const { return m_pName; }
  CFSComboBox* FolderField() const { return m_pFolder; }
  QCheckBox* Box(uint32_t nID) const;
  CFlatButton* OkButton() const { return m_pOk; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateControls();
  void OnOk();

  FolderRule m_rule;
  bool m_bExclude;
  QLineEdit* m_pName = nullptr;
  CFSComboBox* m_pFolder = nullptr;
  CFlatButton* m_pOk = nullptr;
};
