#pragma once

#include "ui/modules/cleanup/CDlg_FSCollect_Rules.h"

class CFSComboBox;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The first page of the rule-set editor: name, start folder, global mask
// and whether the rule set takes part. Next opens once name, folder and
// mask are filled in.
class CDlg_FSCollect_Params : public CDlg_FSCollect_Rules {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdStartFolder = 1104,
    kIdEnabled = 1107,
    kIdMask = 1109,
    kIdName = 1114,
    kIdNameLabel = 1200,
    kIdStartFolderLabel = 1201,
    kIdMaskLabel = 1202,
  };

  explicit CDlg_FSCollect_Params(CFSCollect* pFSCollect, QWidget* pParent = nullptr);

  QLineEdit* NameField() const { return m_pName; }
  CFSComboBox* StartFolder() const { return m_pStartFolder; }
  QComboBox* MaskField() const { return m_pMask; }
  QCheckBox* EnabledBox() const { return m_pEnabled; }

 private:
  void OnNameEdited(const QString& name);
  void UpdateNext();
  void OnNext();

  QLineEdit* m_pName = nullptr;
  CFSComboBox* m_pStartFolder = nullptr;
  QComboBox* m_pMask = nullptr;
  QCheckBox* m_pEnabled = nullptr;
};
