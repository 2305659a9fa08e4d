#pragma once

#include <array>
#include <cstdint>

#include "ui/frame/CWizardPage.h"

class CSortListCtrl;
class QPushButton;

// The page skeleton of a list between the header and a row of Cancel, Back
// and a forward button (the report page, the slack statistics, the registry
// and the file system cleanups): the controls, bound to the frame and placed
// by one set of tables. The page fills the list and may take the buttons'
// taps for its own.
class CListPage : public CWizardPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdList = 1090 };

  CSortListCtrl* List() const { return m_pList; }
  QPushButton* NextButton() const { return m_pNext; }
  QPushButton* BackButton() const { return m_pBack; }
  QPushButton* CancelButton() const { return m_pCancel; }

 protected:
  // nForwardRole gives the forward button its text and icons; with
  // kRoleNone the page gives them itself.
  CListPage(uint32_t nForwardRole, QWidget* pParent);

  CSortListCtrl* const m_pList;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pBack = nullptr;
  QPushButton* m_pNext = nullptr;

 private:
  // The tables of the portrait, landscape and square screens.
  std::array<std::array<PlacementRecord, 5>, 3> m_tables;
};
