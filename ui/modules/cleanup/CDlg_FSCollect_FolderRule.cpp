#include "ui/modules/cleanup/CDlg_FSCollect_FolderRule.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "picker/CFSComboBox.h"
#include "resources/StringIds.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

using Page = CDlg_FSCollect_FolderRule;

const PlacementRecord kPortrait[] = {
    {Page::kIdNameLabel, 2, 22, 156, 8, 0, 0, kFont8},
    {Page::kIdName, 2, 31, 156, 12, 0, 0, kFont8},
    {Page::kIdFolderLabel, 2, 46, 156, 8, 0, 0, kFont8},
    {Page::kIdFolder, 2, 55, 156, 12, 0, 0, kFont8},
    {Page::kIdFilesInSubfolders, 2, 71, 156, 10, 0, 0, kFont8},
    {Page::kIdSubfolders, 2, 82, 156, 10, 0, 0, kFont8},
    {Page::kIdRoot, 2, 93, 156, 10, 0, 0, kFont8},
    {Page::kIdEmptyOnly, 2, 104, 156, 10, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 115, 156, 10, 0, 0, kFont8},
    {Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdOk, 108, 150, 50, 13, kRoleOk, 1, kFont8},
    {},
};
const PlacementRecord kLandscape[] = {
    {Page::kIdNameLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdName, 54, 21, 157, 12, 0, 0, kFont8},
    {Page::kIdFolderLabel, 2, 37, 50, 8, 0, 0, kFont8},
    {Page::kIdFolder, 54, 35, 157, 12, 0, 0, kFont8},
    {Page::kIdFilesInSubfolders, 2, 50, 104, 10, 0, 0, kFont8},
    {Page::kIdSubfolders, 108, 50, 103, 10, 0, 0, kFont8},
    {Page::kIdRoot, 2, 61, 104, 10, 0, 0, kFont8},
    {Page::kIdEmptyOnly, 108, 61, 103, 10, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 72, 104, 10, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
    {Page::kIdOk, 145, 101, 66, 13, kRoleOk, 1, kFont8},
    {},
};
// Half the square's width cuts the boxes' texts: they take one column.
const PlacementRecord kSquare[] = {
    {Page::kIdNameLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdName, 54, 21, 104, 12, 0, 0, kFont8},
    {Page::kIdFolderLabel, 2, 37, 50, 8, 0, 0, kFont8},
    {Page::kIdFolder, 54, 35, 104, 12, 0, 0, kFont8},
    {Page::kIdFilesInSubfolders, 2, 50, 156, 9, 0, 0, kFont8},
    {Page::kIdSubfolders, 2, 59, 156, 9, 0, 0, kFont8},
    {Page::kIdRoot, 2, 68, 156, 9, 0, 0, kFont8},
    {Page::kIdEmptyOnly, 2, 77, 156, 9, 0, 0, kFont8},
    {Page::kIdEnabled, 2, 86, 156, 9, 0, 0, kFont8},
    {Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
    {Page::kIdOk, 108, 101, 50, 13, kRoleOk, 1, kFont8},
    {},
};

// One check box and the FolderRule member it shows. A new flag needs an entry here, a control id
// and a record in each of the three placement tables.
struct BoxText {
  uint32_t nID;
  uint32_t nTextID;
  bool FolderRule::*pValue;
};
const BoxText kBoxes[] = {
    {Page::kIdFilesInSubfolders, kStrIncludeFilesInSubfolders, &FolderRule::bIncludeFilesInSubfolders},
    {Page::kIdSubfolders, kStrIncludeSubfolders, &FolderRule::bIncludeSubfolders},
    {Page::kIdRoot, kStrIncludeRoot, &FolderRule::bIncludeRoot},
    {Page::kIdEmptyOnly, kStrEmptyFoldersOnly, &FolderRule::bEmptyFoldersOnly},
    {Page::kIdEnabled, kStrEnableRule, &FolderRule::bEnabled},
};

}  // namespace

CDlg_FSCollect_FolderRule::CDlg_FSCollect_FolderRule(const FolderRule& rule, bool bExclude, QWidget* pParent)
    : CCleanupFormPage(pParent), m_rule(rule), m_bExclude(bExclude) {
  const uint32_t nTitle = kStrFolderIncludeRuleTitle + (bExclude ? 2 : 0);
  SetHeader(LoadQText(nTitle), LoadQText(nTitle + 1), DrawUiIcon(UiIcon::kFolder, Scaled(kHeaderIconSize)),
            kSeparatorButtons);
  AddLabel(kIdNameLabel, kStrRuleColName);
  m_pName = AddTextField(kIdName);
  AddLabel(kIdFolderLabel, kStrCleanupColFolder);
  m_pFolder = AddFolderPicker(kIdFolder);
  for (const BoxText& box : kBoxes) AddCheckBox(box.nID, box.nTextID)->setChecked(rule.*box.pValue);
  m_pOk = AddDialogButtons();
  SetPlacementTables(kPortrait, kLandscape, kSquare);

  m_pName->setText(QString::fromStdString(rule.strName));
  m_pFolder->SetPath(QString::fromStdString(rule.strPath), false);
  // An exclude rule always covers the folder and its files; it never
  // looks at emptiness.
  if (bExclude) {
    for (uint32_t nID : {kIdFilesInSubfolders, kIdRoot, kIdEmptyOnly}) {
      Box(nID)->setChecked(false);
      Box(nID)->setEnabled(false);
    }
  }
  connect(m_pName, &QLineEdit::textChanged, this, &Page::UpdateControls);
  // The picker's text changes when a folder is chosen and when one is typed.
  connect(m_pFolder, &QComboBox::editTextChanged, this, &Page::UpdateControls);
  for (const BoxText& box : kBoxes) connect(Box(box.nID), &QCheckBox::toggled, this, &Page::UpdateControls);
  connect(m_pOk, &QPushButton::clicked, this, &Page::OnOk);
  UpdateControls();
}

// Null if the control with this id is not a check box; the callers in this class pass ids from
// kBoxes and use the result untested.
QCheckBox* CDlg_FSCollect_FolderRule::Box(uint32_t nID) const { return qobject_cast<QCheckBox*>(Control(nID)); }

// A rule must collect something: its root, its sub-folders or their files;
// looking for empty folders, only the first two count.
void CDlg_FSCollect_FolderRule::UpdateControls() {
  const bool bEmptyOnly = Box(kIdEmptyOnly)->isChecked();
  const bool bRoot = Box(kIdRoot)->isChecked();
  const bool bSubfolders = Box(kIdSubfolders)->isChecked();
  // Left out for exclude rules, because their empty-only box is unticked and this line would open
  // the files box that the constructor shut.
  if (!m_bExclude) Box(kIdFilesInSubfolders)->setEnabled(!bEmptyOnly);
  // A shut box keeps its tick but does not count. Take an include rule with only the files and
  // empty-only boxes ticked: bFiles is false and OK stays shut until empty-only is unticked or the
  // root or sub-folders box is ticked.
  const bool bFiles = Box(kIdFilesInSubfolders)->isEnabled() && Box(kIdFilesInSubfolders)->isChecked();
  m_pOk->setEnabled(!m_pName->text().isEmpty() && !m_pFolder->currentText().isEmpty() &&
                    (bRoot || bSubfolders || bFiles));
}

void CDlg_FSCollect_FolderRule::OnOk() {
  m_rule.strName = m_pName->text().toStdString();
  m_rule.strPath = m_pFolder->currentText().toStdString();
  // Stores the ticks as they stand, whether or not a box is open.
  for (const BoxText& box : kBoxes) m_rule.*box.pValue = Box(box.nID)->isChecked();
  done(kDialogOk);
}

void CDlg_FSCollect_FolderRule::keyPressEvent(QKeyEvent* event) {
  // F1 ends here; other keys must go on to the base class, or its own key handling would be lost.
  if (event->key() == Qt::Key_F1) {
    OpenHelp(kHelpFile);
    return;
  }
  CCleanupFormPage::keyPressEvent(event);
}
