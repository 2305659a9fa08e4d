#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/cleanup/FSCollect.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Rules.h"

class CSortListCtrl;
class QMenu;

// The last page of the rule-set editor: every rule of the rule set, include
// folder rules first, then include file rules, exclude folder rules and
// exclude file rules. The rules are added, edited, deleted, enabled and
// disabled through the list's menus, directly in the rule set; the check
// boxes pick rows for the "selected" commands.
class CDlg_FSCollect_RuleList : public CDlg_FSCollect_Rules {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdList = 1111 };
  enum RuleKind : int { kIncludeFolder = 0, kIncludeFile = 1, kExcludeFolder = 2, kExcludeFile = 3 };
  enum Command : uint32_t {
    kCmdAddIncludeFolder = 33100,
    kCmdAddExcludeFolder = 33101,
    kCmdAddIncludeFile = 33102,
    kCmdAddExcludeFile = 33103,
    kCmdDeleteRule = 33104,
    kCmdEditRule = 33105,
    kCmdDeleteSelected = 33106,
    kCmdEnableRule = 33114,
    kCmdEnableSelected = 33115,
    kCmdDisableRule = 33116,
    kCmdDisableSelected = 33117,
    kCmdEnableAll = 33118,
    kCmdDisableAll = 33119,
    kCmdDeleteAll = 33120,
    kCmdSelectAll = 32815,
    kCmdUnselectAll = 32816,
    kCmdInvertSelection = 32819,
  };

  explicit CDlg_FSCollect_RuleList(CFSCollect* pFSCollect, QWidget* pParent = nullptr);

  CSortListCtrl* List() const { return m_pList; }
  QMenu* RowMenu() const { return m_pRowMenu; }
  QMenu* EmptyMenu() const { return m_pEmptyMenu; }
  // Runs a command of the menus.
  void OnCommand(uint32_t nCommand);

 private:
  struct RuleRef {
    int kind;
    size_t index;
  };

  std::vector<FolderRule>& Folders(int kind) const;
  std::vector<FileRule>& Files(int kind) const;
  size_t Count(int kind) const;
  bool& Enabled(const RuleRef& rule) const;

  void BuildMenus();
  void Fill();
  std::vector<RuleRef> AllRules() const;
  RuleRef RuleOfRow(int nRow) const;
  // The row the command acts on: the one held for the menu, else the
  // selected one.
  [[nodiscard]] bool CurrentRule(RuleRef* pRule) const;
  std::vector<RuleRef> CheckedRules() const;
  void AddRule(int kind);
  [[nodiscard]] bool AppendFolderRule(int kind, const FolderRule& rule);
  [[nodiscard]] bool AppendFileRule(int kind, const FileRule& rule);
  // Says that a list of the rule set is full.
  void ShowListFull();
  void EditRule(const RuleRef& rule);
  void DeleteRules(std::vector<RuleRef> rules);
  void EnableRules(const std::vector<RuleRef>& rules, bool bEnable);

  CSortListCtrl* m_pList = nullptr;
  QMenu* m_pRowMenu = nullptr;    // menu 1021
  QMenu* m_pEmptyMenu = nullptr;  // menu 1022
};
