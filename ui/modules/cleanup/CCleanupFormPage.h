#pragma once

#include <cstdint>
#include <map>

#include "ui/frame/CWizardPage.h"

class CFSComboBox;
class CFlatButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// A page of labelled fields (the rule-set editor's pages and the rule
// dialogs): controls by template identifier, placed by the page's tables;
// text fields raise the input panel when they get the focus.
class CCleanupFormPage : public CWizardPage {
  Q_OBJECT

 public:
  // The OK button of a dialog; its Cancel (kIdCancel) ends it with kPageCancel.
  enum DialogButton : uint32_t { kIdOk = 1045 };
  static constexpr int kDialogOk = 1;

  // The control with a template identifier, or nullptr.
  QWidget* Control(uint32_t nID) const;

 protected:
  explicit CCleanupFormPage(QWidget* pParent);

  template <typename T>
  T* AddControl(uint32_t nID, T* pControl) {
    m_controls[nID] = pControl;
    Frame().BindControl(nID, pControl);
    return pControl;
  }
  QLabel* AddLabel(uint32_t nID, uint32_t nTextID);
  QCheckBox* AddCheckBox(uint32_t nID, uint32_t nTextID);
  QLineEdit* AddTextField(uint32_t nID);
  // An editable list offering the suggested file masks.
  QComboBox* AddMaskField(uint32_t nID);
  CFSComboBox* AddFolderPicker(uint32_t nID);
  // OK (kIdOk, its tap left to the caller) and Cancel (kIdCancel).
  CFlatButton* AddDialogButtons();

  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  std::map<uint32_t, QWidget*> m_controls;
};
