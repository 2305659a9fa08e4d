#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "ui/controls/UiIcons.h"
#include "ui/frame/CWizardPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The first page of a finder's chain: the finder's filters as check boxes
// and, where it has one, a number field. The page works on its own copy;
// Next writes the values into the process-wide settings (the registry gets
// them at the next save of the settings), Cancel leaves them as they were.
class CFinderSettingsPage : public CWizardPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdNext = 1022, kIdCancel = 1026, kIdBack = 1030 };

  QCheckBox* CheckBox(uint32_t nID) const;
  QLineEdit* NumberField() const { return m_pNumber; }
  QPushButton* NextButton() const { return m_pNext; }

  void done(int nResult) override;

 protected:
  // One line of the page: a check box, or a number field with its label
  // (nID) and the unit after it.
  struct Line {
    uint32_t nID;
    uint32_t nTextID;
    uint32_t nFieldID = 0;
    uint32_t nUnitID = 0;
  };

  CFinderSettingsPage(uint32_t nTitleID, uint32_t nSubtitleID, UiIcon icon, QWidget* pParent);

  // Creates the lines' controls in order, places them for every screen and
  // applies the enabling rules.
  void AddLines(const std::vector<Line>& lines);
  bool IsChecked(uint32_t nID) const;
  void SetChecked(uint32_t nID, bool bChecked);
  int32_t Number() const;
  void SetNumber(int32_t nValue);

  // Called after every change of a control.
  virtual void UpdateEnabling() = 0;
  // Writes the controls into the settings.
  virtual void Store() = 0;

  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void Place(const std::vector<Line>& lines);

  std::map<uint32_t, QCheckBox*> m_boxes;
  QLineEdit* m_pNumber = nullptr;
  QPushButton* m_pNext = nullptr;
  std::vector<std::vector<struct PlacementRecord>> m_tables;
};
