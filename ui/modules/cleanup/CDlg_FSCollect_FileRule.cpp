#include "ui/modules/cleanup/CDlg_FSCollect_FileRule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "resources/StringIds.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

using Page = CDlg_FSCollect_FileRule;

const PlacementRecord kPortrait[] = {
    {Page::kIdNameLabel, 2, 22, 156, 8, 0, 0, kFont8},
    {Page::kIdName, 2, 31, 156, 12, 0, 0, kFont8},
    {Page::kIdMaskLabel, 2, 46, 156, 8, 0, 0, kFont8},
    {Page::kIdMask, 2, 55, 156, 12, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 71, 156, 10, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdOk, 108, 150, 50, 13, kRoleOk, 1, kFont8},
    {},
};
// Labels stand beside their fields here, 2 units lower, which centres a label 8 high on a field 12
// high.
const PlacementRecord kLandscape[] = {
    {Page::kIdNameLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdName, 54, 21, 157, 12, 0, 0, kFont8},
    {Page::kIdMaskLabel, 2, 37, 50, 8, 0, 0, kFont8},
    {Page::kIdMask, 54, 35, 157, 12, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 51, 209, 10, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdOk, 145, 101, 66, 13, kRoleOk, 1, kFont8},
    {},
};
const PlacementRecord kSquare[] = {
    {Page::kIdNameLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdName, 54, 21, 104, 12, 0, 0, kFont8},
    {Page::kIdMaskLabel, 2, 37, 50, 8, 0, 0, kFont8},
    {Page::kIdMask, 54, 35, 104, 12, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 51, 156, 10, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdOk, 108, 101, 50, 13, kRoleOk, 1, kFont8},
    {},
};

}  // namespace

CDlg_FSCollect_FileRule::CDlg_FSCollect_FileRule(const FileRule& rule, bool bExclude, QWidget* pParent)
    : CCleanupFormPage(pParent), m_rule(rule) {
  const uint32_t nTitle = kStrFileIncludeRuleTitle + (bExclude ? 2 : 0);
  SetHeader(LoadQText(nTitle), LoadQText(nTitle + 1), DrawUiIcon(UiIcon::kFile, Scaled(kHeaderIconSize)),
            kSeparatorButtons);
  AddLabel(kIdNameLabel, kStrRuleColName);
  m_pName = AddTextField(kIdName);
  AddLabel(kIdMaskLabel, kStrLabelFileMask);
  m_pMask = AddMaskField(kIdMask);
  m_pEnabled = AddCheckBox(kIdEnabled, kStrEnableRule);
  m_pOk = AddDialogButtons();
  SetPlacementTables(kPortrait, kLandscape, kSquare);

  m_pName->setText(QString::fromStdString(rule.strName));
  m_pMask->setEditText(QString::fromStdString(rule.strMask));
  m_pEnabled->setChecked(rule.bEnabled);
  connect(m_pName, &QLineEdit::textChanged, this, &Page::UpdateOk);
  connect(m_pMask, &QComboBox::editTextChanged, this, &Page::UpdateOk);
  connect(m_pOk, &QPushButton::clicked, this, &Page::OnOk);
  UpdateOk();
}

void CDlg_FSCollect_FileRule::UpdateOk() {
  // Text is not trimmed: a single space counts as filled in.
  m_pOk->setEnabled(!m_pName->text().isEmpty() && !m_pMask->currentText().isEmpty());
}

void CDlg_FSCollect_FileRule::OnOk() {
  // m_rule changes only here, so after a cancel Rule() still gives the rule passed in.
  m_rule.strName = m_pName->text().toStdString();
  m_rule.strMask = m_pMask->currentText().toStdString();
  m_rule.bEnabled = m_pEnabled->isChecked();
  done(kDialogOk);
}
