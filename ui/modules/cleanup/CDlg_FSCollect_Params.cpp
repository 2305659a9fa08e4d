#include "ui/modules/cleanup/CDlg_FSCollect_Params.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "picker/CFSComboBox.h"
#include "resources/StringIds.h"
#include "tools/cleanup/FSCollect.h"
#include "ui/controls/FontCache.h"

namespace {

using Page = CDlg_FSCollect_Params;

// The tables hold only this page's own controls; Back and Next come from the base class through
// m_buttons.
const PlacementRecord kPortrait[] = {
    {Page::kIdNameLabel, 2, 22, 156, 8, 0, 0, kFont8},
    {Page::kIdName, 2, 31, 156, 12, 0, 0, kFont8},
    {Page::kIdStartFolderLabel, 2, 46, 156, 8, 0, 0, kFont8},
    {Page::kIdStartFolder, 2, 55, 156, 12, 0, 0, kFont8},
    {Page::kIdMaskLabel, 2, 70, 156, 8, 0, 0, kFont8},
    {Page::kIdMask, 2, 79, 156, 12, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 95, 156, 10, 0, 0, kFont8},
    {},
};
const PlacementRecord kLandscape[] = {
    {Page::kIdNameLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdName, 54, 21, 157, 12, 0, 0, kFont8},
    {Page::kIdStartFolderLabel, 2, 37, 50, 8, 0, 0, kFont8},
    {Page::kIdStartFolder, 54, 35, 157, 12, 0, 0, kFont8},
    {Page::kIdMaskLabel, 2, 51, 50, 8, 0, 0, kFont8},
    {Page::kIdMask, 54, 49, 157, 12, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 65, 209, 10, 0, 0, kFont8},
    {},
};
const PlacementRecord kSquare[] = {
    {Page::kIdNameLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdName, 54, 21, 104, 12, 0, 0, kFont8},
    {Page::kIdStartFolderLabel, 2, 37, 50, 8, 0, 0, kFont8},
    {Page::kIdStartFolder, 54, 35, 104, 12, 0, 0, kFont8},
    {Page::kIdMaskLabel, 2, 51, 50, 8, 0, 0, kFont8},
    {Page::kIdMask, 54, 49, 104, 12, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 65, 156, 10, 0, 0, kFont8},
    {},
};

}  // namespace

CDlg_FSCollect_Params::CDlg_FSCollect_Params(CFSCollect* pFSCollect, QWidget* pParent)
    : CDlg_FSCollect_Rules(pFSCollect, kStrRuleSetTitleParams, kStrParamsSubtitle, pParent) {
  AddLabel(kIdNameLabel, kStrLabelRuleSetName);
  m_pName = AddTextField(kIdName);
  AddLabel(kIdStartFolderLabel, kStrLabelStartFolder);
  m_pStartFolder = AddFolderPicker(kIdStartFolder);
  AddLabel(kIdMaskLabel, kStrLabelGlobalMask);
  m_pMask = AddMaskField(kIdMask);
  m_pEnabled = AddCheckBox(kIdEnabled, kStrEnableRuleSet);
  SetPageTables(kPortrait, kLandscape, kSquare);
  // Nothing comes before the first page.
  m_buttons.pBack->setEnabled(false);
  // Next must store the fields before the page ends. Slots run in the order they were connected,
  // so with the direct link to EndNext still in place the page would end before OnNext had stored
  // anything.
  disconnect(m_buttons.pNext, &QPushButton::clicked, this, &CWizardPage::EndNext);
  connect(m_buttons.pNext, &QPushButton::clicked, this, &Page::OnNext);

  // Without a rule set the fields stay empty and UpdateNext keeps Next shut.
  if (m_pFSCollect) {
    m_pName->setText(QString::fromStdString(m_pFSCollect->GetName()));
    m_pStartFolder->SetPath(QString::fromStdString(m_pFSCollect->GetStartFolder()), false);
    m_pMask->setEditText(QString::fromStdString(m_pFSCollect->GetGlobalMask()));
    m_pEnabled->setChecked(m_pFSCollect->IsEnabled());
  }
  // Connected after the filling, so showing the stored name does not write it back to the rule
  // set.
  connect(m_pName, &QLineEdit::textChanged, this, &Page::OnNameEdited);
  // The picker's text changes when a folder is chosen and when one is typed.
  connect(m_pStartFolder, &QComboBox::editTextChanged, this, &Page::UpdateNext);
  connect(m_pMask, &QComboBox::editTextChanged, this, &Page::UpdateNext);
  UpdateNext();
}

// The header follows the typing.
void CDlg_FSCollect_Params::OnNameEdited(const QString& name) {
  // The new name must be in the rule set before the title is refreshed. The fields can be edited
  // without a rule set, hence the test. An emptied field stores an empty name too, and UpdateNext
  // then shuts Next.
  if (m_pFSCollect) m_pFSCollect->SetName(name.toStdString());
  UpdateTitle();
  UpdateNext();
}

void CDlg_FSCollect_Params::UpdateNext() {
  // The enabled box plays no part, so its changes are not connected. For an editable combo box
  // currentText is the text in its edit field, so a typed mask counts like a chosen one.
  m_buttons.pNext->setEnabled(m_pFSCollect && !m_pName->text().isEmpty() && !m_pMask->currentText().isEmpty() &&
                              !m_pStartFolder->currentText().isEmpty());
}

void CDlg_FSCollect_Params::OnNext() {
  m_pFSCollect->SetName(m_pName->text().toStdString());
  m_pFSCollect->SetStartFolder(m_pStartFolder->currentText().toStdString());
  m_pFSCollect->SetGlobalMask(m_pMask->currentText().toStdString());
  m_pFSCollect->SetEnabled(m_pEnabled->isChecked());
  // Comes last, since it ends the page.
  EndNext();
}
