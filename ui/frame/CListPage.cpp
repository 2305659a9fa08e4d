/*
 * Lays out a list above three buttons, as the common base of pages that show a list. The
 * constructor creates the controls, builds one fixed table per screen class from kSkeletons and
 * hands all three to the frame; filling the list is left to the derived page.
 */
#include "ui/frame/CListPage.h"

#include "ui/controls/CFlatButton.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"

namespace {

// Dialog units of each screen class (portrait, landscape, square): the list
// fills the page between the header and the button row.
struct Skeleton {
  int nWidth;
  int nListHeight;
  int nButtonTop;
  int nButtonWidth;
  std::array<int, 3> buttonLefts;  // Cancel, Back, forward
};
constexpr Skeleton kSkeletons[] = {
    {156, 126, 150, 50, {2, 55, 108}},
    {209, 77, 101, 66, {2, 73, 145}},
    {156, 77, 101, 50, {2, 55, 108}},
};
constexpr int kLeft = 2;
constexpr int kTop = 20;
constexpr int kButtonHeight = 13;

// Four controls and the empty end record make up the five entries. A forward role of kRoleNone
// also clears the field after the role, which is set for the other buttons.
std::array<PlacementRecord, 5> SkeletonTable(const Skeleton& s, uint32_t nForwardRole) {
  const auto button = [&s](uint32_t nID, int nIndex, uint32_t nRole) {
    return PlacementRecord{nID, s.buttonLefts[nIndex], s.nButtonTop, s.nButtonWidth, kButtonHeight, nRole,
                           nRole != kRoleNone, kFont8};
  };
  return {{{CListPage::kIdList, kLeft, kTop, s.nWidth, s.nListHeight, 0, 0, kFont8},
           button(CListPage::kIdCancel, 0, kRoleCancel),
           button(CListPage::kIdBack, 1, kRoleBack),
           button(CListPage::kIdNext, 2, nForwardRole),
           {}}};
}

}  // namespace

CListPage::CListPage(uint32_t nForwardRole, QWidget* pParent) : CWizardPage(pParent), m_pList(new CSortListCtrl(this)) {
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pCancel = buttons.pCancel;
  m_pBack = buttons.pBack;
  m_pNext = buttons.pNext;
  Frame().BindControl(kIdList, m_pList);
  // The tables are members, so the pointers passed below stay valid as long as the page lives.
  for (size_t i = 0; i < m_tables.size(); ++i) m_tables[i] = SkeletonTable(kSkeletons[i], nForwardRole);
  SetPlacementTables(m_tables[0].data(), m_tables[1].data(), m_tables[2].data());
}
