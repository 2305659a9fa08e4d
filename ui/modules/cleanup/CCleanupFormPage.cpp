#include "ui/modules/cleanup/CCleanupFormPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>

#include "picker/CFSComboBox.h"
#include "picker/FSInitParams.h"
#include "tools/cleanup/PathTokens.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/frame/PageHelpers.h"

CCleanupFormPage::CCleanupFormPage(QWidget* pParent) : CWizardPage(pParent) {}

QWidget* CCleanupFormPage::Control(uint32_t nID) const {
  const auto it = m_controls.find(nID);
  return it == m_controls.end() ? nullptr : it->second;
}

QLabel* CCleanupFormPage::AddLabel(uint32_t nID, uint32_t nTextID) {
  return AddControl(nID, new QLabel(LoadQText(nTextID), this));
}

QCheckBox* CCleanupFormPage::AddCheckBox(uint32_t nID, uint32_t nTextID) {
  return AddControl(nID, new QCheckBox(LoadQText(nTextID), this));
}

QLineEdit* CCleanupFormPage::AddTextField(uint32_t nID) {
  auto* pField = AddControl(nID, new QLineEdit(this));
  // The filter brings the field's focus events to eventFilter, which raises the input panel.
  pField->installEventFilter(this);
  return pField;
}

QComboBox* CCleanupFormPage::AddMaskField(uint32_t nID) {
  auto* pCombo = AddControl(nID, new QComboBox(this));
  pCombo->setEditable(true);
  // A typed mask stays in the edit field and is not added to the list of suggestions.
  pCombo->setInsertPolicy(QComboBox::NoInsert);
  for (const char* mask : kSuggestedMasks) pCombo->addItem(mask);
  pCombo->lineEdit()->installEventFilter(this);
  return pCombo;
}

CFSComboBox* CCleanupFormPage::AddFolderPicker(uint32_t nID) {
  auto* pPicker = AddControl(nID, new CFSComboBox(this));
  pPicker->SetDlgCtrlID(nID);
  pPicker->SetInitParams(IsHighResolution() ? kFSPageInitParamsHighRes : kFSPageInitParams);
  // Without a cached font the picker keeps the one it has.
  if (const QFont* font = GetCachedFont(kFont8)) pPicker->SetFont(*font, false);
  pPicker->lineEdit()->installEventFilter(this);
  return pPicker;
}

CFlatButton* CCleanupFormPage::AddDialogButtons() {
  auto* pCancel = AddControl(kIdCancel, new CFlatButton(this));
  connect(pCancel, &QPushButton::clicked, this, &CWizardPage::EndCancel);
  auto* pOk = AddControl(kIdOk, new CFlatButton(this));
  // As the default button, OK is also pressed by Enter in a field.
  pOk->setDefault(true);
  return pOk;
}

// Text is typed with the input panel, which comes up with the focus.
bool CCleanupFormPage::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // The event is only observed and then passed on, so the field still handles its own focus.
  if (pEvent->type() == QEvent::FocusIn) QGuiApplication::inputMethod()->show();
  return CWizardPage::eventFilter(pWatched, pEvent);
}
