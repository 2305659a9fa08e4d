#pragma once

#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "ui/frame/CWizardPage.h"

class QCheckBox;
class QPushButton;

// The settings page that starts a module's chain when its settings are a
// few flags: one check box per flag in a column under the header, then
// Cancel, Back and Next. The page keeps its boxes' values until Next, where
// the module copies them into its settings block.
class CCheckBoxPage : public CWizardPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdNext = 1022, kIdCancel = 1026, kIdBack = 1030 };

  struct Box {
    uint32_t nControlID;
    uint32_t nTextID;
    uint32_t dwValue;  // the flag's value when the page opens
  };

  CCheckBoxPage(const QString& title, const QString& subtitle, const QPixmap& icon, const std::vector<Box>& boxes,
                QWidget* pParent = nullptr);

  QCheckBox* CheckBox(uint32_t nControlID) const;
  bool IsTicked(uint32_t nControlID) const;
  // 1 or 0, as the settings keep flags.
  uint32_t Value(uint32_t nControlID) const { return IsTicked(nControlID) ? 1 : 0; }
  QPushButton* NextButton() const { return m_pNext; }

 protected:
  // Applies the page's enabling rules; run at opening and after every tap
  // on a box.
  virtual void UpdateControls() = 0;
  // Copies the values into the settings before the page ends with Next.
  virtual void StoreValues() = 0;

  void showEvent(QShowEvent* event) override;

 private:
  void OnNext();

  std::map<uint32_t, QCheckBox*> m_boxes;
  // The placement of each screen class: the boxes, then the buttons.
  std::array<std::vector<PlacementRecord>, 3> m_tables;
  QPushButton* m_pNext = nullptr;
};
