/*
 * Gives the pages of the rule-set editor their common frame: a header with the rule set's name,
 * the navigation buttons and the placement tables. A derived page makes its own controls and
 * passes its tables to SetPageTables, which joins them with the button records. A page without a
 * rule set is still built, and cancels itself after it is first shown.
 */
#include "ui/modules/cleanup/CDlg_FSCollect_Rules.h"

#include "app/AppLog.h"
#include "tools/cleanup/FSCollect.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

using Page = CDlg_FSCollect_Rules;

// The buttons of the portrait, landscape and square screens.
const PlacementRecord kButtons[3][3] = {
    {{Page::kIdCancel, 2, 150, 50, 13, kRoleCancel, 1, kFont8},
     {Page::kIdBack, 55, 150, 50, 13, kRoleBack, 1, kFont8},
     {Page::kIdNext, 108, 150, 50, 13, kRoleNext, 1, kFont8}},
    {{Page::kIdCancel, 2, 101, 66, 13, kRoleCancel, 1, kFont8},
     {Page::kIdBack, 73, 101, 66, 13, kRoleBack, 1, kFont8},
     {Page::kIdNext, 145, 101, 66, 13, kRoleNext, 1, kFont8}},
    {{Page::kIdCancel, 2, 101, 50, 13, kRoleCancel, 1, kFont8},
     {Page::kIdBack, 55, 101, 50, 13, kRoleBack, 1, kFont8},
     {Page::kIdNext, 108, 101, 50, 13, kRoleNext, 1, kFont8}},
};

}  // namespace

CDlg_FSCollect_Rules::CDlg_FSCollect_Rules(CFSCollect* pFSCollect, uint32_t nTitleID, uint32_t nSubtitleID,
                                           QWidget* pParent)
    : CCleanupFormPage(pParent),
      m_pFSCollect(pFSCollect),
      m_nTitleID(nTitleID),
      m_icon(DrawUiIcon(UiIcon::kCleanup, Scaled(kHeaderIconSize))) {
  // Has to come before UpdateTitle, which reads the subtitle back through Subtitle() and sets it
  // again.
  SetHeader(QString(), LoadQText(nSubtitleID), m_icon, kSeparatorButtons);
  m_buttons = CreateNavigationButtons();
  UpdateTitle();
}

void CDlg_FSCollect_Rules::UpdateTitle() {
  // A missing rule set gives an empty name, so the constructor can run without one.
  const std::string name = m_pFSCollect ? m_pFSCollect->GetName() : std::string();
  SetHeader(FormatPageText(m_nTitleID, name), Subtitle(), m_icon, kSeparatorButtons);
}

void CDlg_FSCollect_Rules::SetPageTables(const PlacementRecord* pPortrait, const PlacementRecord* pLandscape,
                                         const PlacementRecord* pSquare) {
  const PlacementRecord* own[3] = {pPortrait, pLandscape, pSquare};
  for (int i = 0; i < 3; ++i) {
    m_tables[i].clear();
    // Each table must end with a record whose control ID is zero, or the copying runs past its
    // end.
    for (const PlacementRecord* record = own[i]; record->nControlID; ++record) m_tables[i].push_back(*record);
    for (const PlacementRecord& button : kButtons[i]) m_tables[i].push_back(button);
    // The joined table needs a closing record of its own, since the loop above left out the one it
    // stopped at.
    m_tables[i].push_back({});
  }
  // The tables are kept in members so that these pointers outlive the call; calling SetPageTables
  // again refills them.
  SetPlacementTables(m_tables[0].data(), m_tables[1].data(), m_tables[2].data());
}

// The page ends once its event loop runs: a dialog ended while it is
// being shown would never leave exec().
void CDlg_FSCollect_Rules::OnFirstShow() {
  if (m_pFSCollect) return;
  LogError("CDlg_FSCollect_Rules::OnInitDialog() m_pFSCollect is NULL, aborting...");
  QMetaObject::invokeMethod(this, &CWizardPage::EndCancel, Qt::QueuedConnection);
}
