/*
 * Presents the rules of one rule set as list rows and lets menu commands change them in place.
 * Each row carries its rule's kind and index packed into its item data, so a command goes from row
 * to RuleRef to the element in the rule set's own vectors. OnCommand gathers the RuleRefs, hands
 * them to the add, edit, delete or enable step, and then has Fill rebuild the rows. A RuleRef is a
 * plain position, so it holds only until a rule is added to or removed from its vector.
 */
#include "ui/modules/cleanup/CDlg_FSCollect_RuleList.h"

#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "app/StringTable.h"
#include "resources/StringIds.h"
#include "tools/cleanup/FSCollect.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/cleanup/CDlg_FSCollect_FileRule.h"
#include "ui/modules/cleanup/CDlg_FSCollect_FolderRule.h"

namespace {

constexpr int kSmallIconSize = 16;
// For example, kind 2 with index 5 packs to 2 * 1048576 + 5 = 2097157. An index has to stay below
// 1048576, or it would spill into the kind.
constexpr int kKindShift = 20;  // row data: kind << kKindShift | index
constexpr size_t kIndexMask = (size_t{1} << kKindShift) - 1;
// Has to match the number of RuleKind values, since the constructor adds one icon per kind.
constexpr int kRuleKinds = 4;

using Page = CDlg_FSCollect_RuleList;

// The empty record closes the table: SetPageTables copies records until it meets a control ID of
// zero.
const PlacementRecord kPortrait[] = {{Page::kIdList, 2, 20, 156, 126, 0, 0, kFont8}, {}};
const PlacementRecord kLandscape[] = {{Page::kIdList, 2, 20, 209, 77, 0, 0, kFont8}, {}};
const PlacementRecord kSquare[] = {{Page::kIdList, 2, 20, 156, 77, 0, 0, kFont8}, {}};

// Fill writes its cells by number, so this order is tied to the cell numbers 0 to 3 used there.
const uint32_t kColumns[] = {kStrRuleColName, kStrRuleColType, kStrRuleColEnabled, kStrRuleColParameters};

// The add command of each kind, in kind order.
const uint32_t kAddCommands[] = {Page::kCmdAddIncludeFolder, Page::kCmdAddIncludeFile, Page::kCmdAddExcludeFolder,
                                 Page::kCmdAddExcludeFile};

// Folder kinds are 0 and 2, file kinds 1 and 3. The kind picks between two vector types, so this
// test comes before any call of Folders or Files.
bool IsFolderKind(int kind) { return kind == Page::kIncludeFolder || kind == Page::kExcludeFolder; }
// Relies on both exclude kinds, 2 and 3, standing after the include kinds in RuleKind.
bool IsExcludeKind(int kind) { return kind >= Page::kExcludeFolder; }

// A folder or a file, crossed out for the exclude rules.
QIcon KindIcon(int kind) {
  const int nSize = Scaled(kSmallIconSize);
  QPixmap icon = DrawUiIcon(IsFolderKind(kind) ? UiIcon::kFolder : UiIcon::kFile, nSize);
  if (IsExcludeKind(kind)) {
    QPainter painter(&icon);
    // The cross fills the lower right quarter: with nSize 16 it is 8 wide and starts at 8, 8. The
    // painter ends with this block, before the pixmap is copied into the icon.
    painter.drawPixmap(nSize / 2, nSize / 2, DrawUiIcon(UiIcon::kCross, nSize / 2));
  }
  return QIcon(icon);
}

// The command number travels in the action's data, where the triggered handler set up in
// BuildMenus reads it back.
QAction* AddCommand(QMenu* pMenu, uint32_t nTextID, uint32_t nCommand) {
  QAction* pAction = pMenu->addAction(LoadQText(nTextID));
  pAction->setData(nCommand);
  return pAction;
}

// The text of each add command, in command order 33100 to 33103.
uint32_t AddText(uint32_t nCommand) { return kStrMenuAddIncludeFolderRule + (nCommand - Page::kCmdAddIncludeFolder); }

}  // namespace

// Without a rule set the page is still built, with its columns and menus, but its list stays
// empty.
CDlg_FSCollect_RuleList::CDlg_FSCollect_RuleList(CFSCollect* pFSCollect, QWidget* pParent)
    : CDlg_FSCollect_Rules(pFSCollect, kStrRuleSetTitleRules, kStrRulesSubtitle, pParent) {
  m_pList = AddControl(kIdList, new CSortListCtrl(this));
  for (uint32_t nHeading : kColumns) m_pList->InsertColumn(-1, LoadQText(nHeading));
  m_pList->SetExtendedStyle(CSortListCtrl::kExCheckBoxes | CSortListCtrl::kExFullRowSelect);
  m_pList->SetAlternateColors(true);
  m_pList->CreateImageLists(IsHighResolution());
  // Icons are added in kind order so that Fill can pass the kind itself as the image number.
  for (int kind = 0; kind < kRuleKinds; ++kind) m_pList->AddSmallIcon(KindIcon(kind));
  m_pList->ApplyImageLists();
  SetPageTables(kPortrait, kLandscape, kSquare);
  BuildMenus();
  // Fill reaches the rules through m_pFSCollect without testing it, so the test has to be made
  // here.
  if (m_pFSCollect) Fill();
}

// The row menu has the commands for a single rule: edit, delete, enable and disable. The menu for
// the empty area leaves those out, as no row was hit, and keeps the ones for ticked rows and for
// all rules.
void CDlg_FSCollect_RuleList::BuildMenus() {
  m_pRowMenu = new QMenu(this);
  QMenu* pAdd = m_pRowMenu->addMenu(LoadQText(kStrRuleMenuAdd));
  // AddText counts on the four menu strings being numbered like the commands: 33102 lies 2 after
  // 33100 and so takes the third string.
  for (uint32_t nCommand : {kCmdAddIncludeFolder, kCmdAddExcludeFolder}) AddCommand(pAdd, AddText(nCommand), nCommand);
  pAdd->addSeparator();
  for (uint32_t nCommand : {kCmdAddIncludeFile, kCmdAddExcludeFile}) AddCommand(pAdd, AddText(nCommand), nCommand);
  QMenu* pControl = m_pRowMenu->addMenu(LoadQText(kStrRuleMenuControl));
  AddCommand(pControl, kStrMenuEnableRule, kCmdEnableRule);
  AddCommand(pControl, kStrMenuEnableSelectedRules, kCmdEnableSelected);
  AddCommand(pControl, kStrMenuEnableAllRules, kCmdEnableAll);
  pControl->addSeparator();
  AddCommand(pControl, kStrMenuDisableRule, kCmdDisableRule);
  AddCommand(pControl, kStrMenuDisableSelectedRules, kCmdDisableSelected);
  AddCommand(pControl, kStrMenuDisableAllRules, kCmdDisableAll);
  QMenu* pDelete = m_pRowMenu->addMenu(LoadQText(kStrRuleMenuDelete));
  AddCommand(pDelete, kStrMenuDeleteRule, kCmdDeleteRule);
  AddCommand(pDelete, kStrMenuDeleteSelectedRules, kCmdDeleteSelected);
  AddCommand(pDelete, kStrMenuDeleteAllRules, kCmdDeleteAll);
  m_pRowMenu->addSeparator();
  AddCommand(m_pRowMenu, kStrCleanupMenuSelectAll, kCmdSelectAll);
  AddCommand(m_pRowMenu, kStrCleanupMenuUnselectAll, kCmdUnselectAll);
  AddCommand(m_pRowMenu, kStrCleanupMenuInvertSelection, kCmdInvertSelection);
  m_pRowMenu->addSeparator();
  AddCommand(m_pRowMenu, kStrMenuEditRule, kCmdEditRule);

  m_pEmptyMenu = new QMenu(this);
  QMenu* pEmptyAdd = m_pEmptyMenu->addMenu(LoadQText(kStrRuleMenuAdd));
  for (uint32_t nCommand : {kCmdAddExcludeFolder, kCmdAddIncludeFolder, kCmdAddIncludeFile, kCmdAddExcludeFile})
    AddCommand(pEmptyAdd, AddText(nCommand), nCommand);
  QMenu* pEmptyControl = m_pEmptyMenu->addMenu(LoadQText(kStrRuleMenuControl));
  AddCommand(pEmptyControl, kStrMenuEnableSelectedRules, kCmdEnableSelected);
  AddCommand(pEmptyControl, kStrMenuEnableAllRules, kCmdEnableAll);
  pEmptyControl->addSeparator();
  AddCommand(pEmptyControl, kStrMenuDisableSelectedRules, kCmdDisableSelected);
  AddCommand(pEmptyControl, kStrMenuDisableAllRules, kCmdDisableAll);
  QMenu* pEmptyDelete = m_pEmptyMenu->addMenu(LoadQText(kStrRuleMenuDelete));
  AddCommand(pEmptyDelete, kStrMenuDeleteSelectedRules, kCmdDeleteSelected);
  AddCommand(pEmptyDelete, kStrMenuDeleteAllRules, kCmdDeleteAll);
  m_pEmptyMenu->addSeparator();
  AddCommand(m_pEmptyMenu, kStrCleanupMenuSelectAll, kCmdSelectAll);
  AddCommand(m_pEmptyMenu, kStrCleanupMenuInvertSelection, kCmdInvertSelection);
  AddCommand(m_pEmptyMenu, kStrCleanupMenuUnselectAll, kCmdUnselectAll);

  // Qt also reports an action of a submenu through the menu it hangs from, so connecting the two
  // top menus is enough.
  for (QMenu* pMenu : {m_pRowMenu, m_pEmptyMenu})
    connect(pMenu, &QMenu::triggered, this, [this](QAction* pAction) {
      // Actions made without a command number, such as the titles of the submenus, have no valid
      // data and are passed over.
      if (pAction->data().isValid()) OnCommand(pAction->data().toUInt());
    });
  m_pList->SetContextMenus(m_pRowMenu, m_pEmptyMenu);
}

// Returns the rule set's own vector, so a change through the reference is a change to the rule
// set. Each kind but kIncludeFolder ends up at the exclude folders, so a file kind must not be
// passed.
std::vector<FolderRule>& CDlg_FSCollect_RuleList::Folders(int kind) const {
  return kind == kIncludeFolder ? m_pFSCollect->IncludeFolders() : m_pFSCollect->ExcludeFolders();
}

// As with Folders, a kind that is not kIncludeFile gives the exclude list, so folder kinds have to
// be sorted out before.
std::vector<FileRule>& CDlg_FSCollect_RuleList::Files(int kind) const {
  return kind == kIncludeFile ? m_pFSCollect->IncludeFiles() : m_pFSCollect->ExcludeFiles();
}

size_t CDlg_FSCollect_RuleList::Count(int kind) const {
  return IsFolderKind(kind) ? Folders(kind).size() : Files(kind).size();
}

// Gives a reference to the flag inside the rule, which lets EnableRules assign through it. The
// index is not checked against the size of the vector.
bool& CDlg_FSCollect_RuleList::Enabled(const RuleRef& rule) const {
  return IsFolderKind(rule.kind) ? Folders(rule.kind)[rule.index].bEnabled : Files(rule.kind)[rule.index].bEnabled;
}

// Rebuilds every row from the rule set. The ticks go with the old rows, as nothing here sets a
// box.
void CDlg_FSCollect_RuleList::Fill() {
  m_pList->DeleteAllItems();
  for (const RuleRef& rule : AllRules()) {
    const bool bFolder = IsFolderKind(rule.kind);
    const std::string& name = bFolder ? Folders(rule.kind)[rule.index].strName : Files(rule.kind)[rule.index].strName;
    const std::string& parameters =
        bFolder ? Folders(rule.kind)[rule.index].strPath : Files(rule.kind)[rule.index].strMask;
    const int nRow = m_pList->AddItem(-1, QString::fromStdString(name), rule.kind);
    // The type strings are numbered in kind order, so kExcludeFolder takes the string 2 after
    // kStrRuleIncludeFolder.
    m_pList->SetItemText(nRow, 1, LoadQText(kStrRuleIncludeFolder + rule.kind));
    m_pList->SetItemText(nRow, 2, LoadQText(Enabled(rule) ? kStrYes : kStrNo));
    m_pList->SetItemText(nRow, 3, QString::fromStdString(parameters));
    // The rule is found from this value and not from the row number, so a row may stand anywhere
    // in the list.
    m_pList->SetItemData(nRow, (static_cast<uintptr_t>(rule.kind) << kKindShift) | rule.index);
  }
}

// Sets the order in which Fill shows the rules, and serves the commands for all rules. An empty
// rule set gives an empty vector.
std::vector<CDlg_FSCollect_RuleList::RuleRef> CDlg_FSCollect_RuleList::AllRules() const {
  std::vector<RuleRef> rules;
  for (int kind : {kIncludeFolder, kIncludeFile, kExcludeFolder, kExcludeFile})
    for (size_t i = 0; i < Count(kind); ++i) rules.push_back({kind, i});
  return rules;
}

// Undoes the packing done in Fill: 1048579 gives kind 1 and index 3.
CDlg_FSCollect_RuleList::RuleRef CDlg_FSCollect_RuleList::RuleOfRow(int nRow) const {
  const uintptr_t data = m_pList->GetItemData(nRow);
  return {static_cast<int>(data >> kKindShift), data & kIndexMask};
}

// Returns false and leaves *pRule as it was when no row is held or selected. Row 0 is a valid held
// row, hence the test for >= 0.
bool CDlg_FSCollect_RuleList::CurrentRule(RuleRef* pRule) const {
  const int nHold = m_pList->GetHoldItem();
  const int nRow = nHold >= 0 ? nHold : m_pList->GetFirstSelected();
  if (nRow < 0) return false;
  *pRule = RuleOfRow(nRow);
  return true;
}

// The rules come in row order, which need not be index order; DeleteRules sorts them for itself.
std::vector<CDlg_FSCollect_RuleList::RuleRef> CDlg_FSCollect_RuleList::CheckedRules() const {
  std::vector<RuleRef> rules;
  for (int nRow = 0; nRow < m_pList->GetItemCount(); ++nRow)
    if (m_pList->GetCheck(nRow)) rules.push_back(RuleOfRow(nRow));
  return rules;
}

// Runs one command and then refills the list. Commands that only change ticks, and unknown ones,
// return before the refill.
void CDlg_FSCollect_RuleList::OnCommand(uint32_t nCommand) {
  if (!m_pFSCollect) return;
  // The place of the command in kAddCommands is the kind to add. 33102 stands at place 1, which is
  // kIncludeFile. Subtracting 33100 would not do, because the commands are numbered in another
  // order than the kinds.
  const auto* pAdd = std::find(std::begin(kAddCommands), std::end(kAddCommands), nCommand);
  RuleRef current{};
  // Taken before the switch, while the rows still match the rule set; the single-rule commands do
  // nothing when it is false.
  const bool bCurrent = CurrentRule(&current);
  switch (nCommand) {
    // The tick commands return at once, because Fill would replace the rows whose boxes they have
    // just set.
    case kCmdSelectAll: m_pList->CheckAll(); return;
    case kCmdUnselectAll: m_pList->UncheckAll(); return;
    case kCmdInvertSelection: m_pList->InvertChecks(); return;
    case kCmdEditRule:
      if (bCurrent) EditRule(current);
      break;
    case kCmdDeleteRule:
      if (bCurrent) DeleteRules({current});
      break;
    case kCmdDeleteSelected: DeleteRules(CheckedRules()); break;
    case kCmdDeleteAll: DeleteRules(AllRules()); break;
    case kCmdEnableRule:
    case kCmdDisableRule:
      if (bCurrent) EnableRules({current}, nCommand == kCmdEnableRule);
      break;
    case kCmdEnableSelected:
    case kCmdDisableSelected: EnableRules(CheckedRules(), nCommand == kCmdEnableSelected); break;
    case kCmdEnableAll:
    case kCmdDisableAll: EnableRules(AllRules(), nCommand == kCmdEnableAll); break;
    default:
      // Not an add command either, so nothing has changed and the rows can stay.
      if (pAdd == std::end(kAddCommands)) return;
      AddRule(static_cast<int>(pAdd - std::begin(kAddCommands)));
  }
  // After an add or a delete the indices in the row data may be out of date, so all rows are made
  // anew. A cancelled dialog also ends here and loses the ticks.
  Fill();
}

// The dialog starts from a default rule, and the rule set is touched only after OK. A false from
// the append is shown to the user as a full list.
void CDlg_FSCollect_RuleList::AddRule(int kind) {
  const bool bExclude = IsExcludeKind(kind);
  if (IsFolderKind(kind)) {
    CDlg_FSCollect_FolderRule dialog(FolderRule(), bExclude, this);
    if (dialog.exec() != kDialogOk) return;
    if (!AppendFolderRule(kind, dialog.Rule())) ShowListFull();
    return;
  }
  CDlg_FSCollect_FileRule dialog(FileRule(), bExclude, this);
  if (dialog.exec() != kDialogOk) return;
  if (!AppendFileRule(kind, dialog.Rule())) ShowListFull();
}

void CDlg_FSCollect_RuleList::ShowListFull() {
  CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrRuleListFull, static_cast<uint32_t>(CFSCollect::kMaxRules)),
                           QString(), QString(), 0, this);
}

// The rule set's own adding operations apply their rules (the expanded
// path, what an exclude rule always covers, the size of the list).
bool CDlg_FSCollect_RuleList::AppendFolderRule(int kind, const FolderRule& r) {
  // The exclude call takes no bIncludeFilesInSubfolders, bIncludeRoot or bEmptyFoldersOnly, so
  // those fields of r have no effect for this kind.
  if (kind == kExcludeFolder) return m_pFSCollect->AddExcludeFolder(r.strName, r.strPath, r.bIncludeSubfolders, r.bEnabled, r.dwReserved);
  return m_pFSCollect->AddIncludeFolder(r.strName, r.strPath, r.bIncludeFilesInSubfolders, r.bIncludeSubfolders,
                                        r.bIncludeRoot, r.bEnabled, r.bEmptyFoldersOnly, r.dwReserved);
}

bool CDlg_FSCollect_RuleList::AppendFileRule(int kind, const FileRule& r) {
  if (kind == kExcludeFile) return m_pFSCollect->AddExcludeFileRule(r.strName, r.strMask, r.bEnabled, r.dwReserved);
  return m_pFSCollect->AddIncludeFileRule(r.strName, r.strMask, r.bEnabled, r.dwReserved);
}

// The edited rule is added anew and moved back to where the old one stood.
void CDlg_FSCollect_RuleList::EditRule(const RuleRef& rule) {
  const bool bExclude = IsExcludeKind(rule.kind);
  if (IsFolderKind(rule.kind)) {
    // The vector itself is held by reference, not the element, because the erase below ends the
    // life of the old rule.
    std::vector<FolderRule>& rules = Folders(rule.kind);
    CDlg_FSCollect_FolderRule dialog(rules[rule.index], bExclude, this);
    if (dialog.exec() != kDialogOk) return;
    // With rules A B C D and index 1, the erase leaves A C D, the append makes A C D X, and the
    // rotate from index 1 gives A X C D. This needs the append to put the new rule last.
    rules.erase(rules.begin() + static_cast<ptrdiff_t>(rule.index));
    // The erase made room for it.
    if (AppendFolderRule(rule.kind, dialog.Rule()))
      std::rotate(rules.begin() + static_cast<ptrdiff_t>(rule.index), rules.end() - 1, rules.end());
    return;
  }
  std::vector<FileRule>& rules = Files(rule.kind);
  CDlg_FSCollect_FileRule dialog(rules[rule.index], bExclude, this);
  if (dialog.exec() != kDialogOk) return;
  // A file rule is overwritten where it stands, so the order and size of its list do not change.
  rules[rule.index] = dialog.Rule();
}

void CDlg_FSCollect_RuleList::DeleteRules(std::vector<RuleRef> rules) {
  // From the back, so the indices of the others stay right.
  std::sort(rules.begin(), rules.end(),
            [](const RuleRef& a, const RuleRef& b) { return a.kind != b.kind ? a.kind < b.kind : a.index > b.index; });
  // With indices 1 and 3 out of A B C D, 3 goes first and leaves A B C, then 1 leaves A C. The
  // other way round, index 3 would lie past the end. An empty vector deletes nothing.
  for (const RuleRef& rule : rules) {
    if (IsFolderKind(rule.kind)) {
      Folders(rule.kind).erase(Folders(rule.kind).begin() + static_cast<ptrdiff_t>(rule.index));
    } else {
      Files(rule.kind).erase(Files(rule.kind).begin() + static_cast<ptrdiff_t>(rule.index));
    }
  }
}

// Only flags change here, so the indices in the row data would still be right afterwards; the
// refill is for the text of the enabled column.
void CDlg_FSCollect_RuleList::EnableRules(const std::vector<RuleRef>& rules, bool bEnable) {
  for (const RuleRef& rule : rules) Enabled(rule) = bEnable;
}
