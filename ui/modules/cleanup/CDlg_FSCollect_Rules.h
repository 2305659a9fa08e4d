#pragma once

#include <cstdint>
#include <vector>

#include <QPixmap>

#include "ui/controls/CFlatButton.h"
#include "ui/modules/cleanup/CCleanupFormPage.h"

class CFSCollect;
class QPushButton;

// A page of the rule-set editor, which edits one rule set (m_pFSCollect)
// in three pages: parameters, advanced settings and rules. The header
// names the rule set; Cancel, Back and Next end the page.
class CDlg_FSCollect_Rules : public CCleanupFormPage {
  Q_OBJECT

 public:
  QPushButton* NextButton() const { return m_buttons.pNext; }
  QPushButton* BackButton() const { return m_buttons.pBack; }

 protected:
  CDlg_FSCollect_Rules(CFSCollect* pFSCollect, uint32_t nTitleID, uint32_t nSubtitleID, QWidget* pParent);

  // Shows the rule set's name in the header as it is now.
  void UpdateTitle();
  // Tables of the page's own controls; the buttons are added to each.
  void SetPageTables(const PlacementRecord* pPortrait, const PlacementRecord* pLandscape,
                     const PlacementRecord* pSquare);
  // A page opened without a rule set logs it and ends with Cancel.
  void OnFirstShow() override;

  CFSCollect* m_pFSCollect;
  NavigationButtons m_buttons;

 private:
  uint32_t m_nTitleID;
  QPixmap m_icon;
  std::vector<PlacementRecord> m_tables[3];
};
