#pragma once

#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "ui/frame/CWizardPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The settings page that starts a module's chain when its settings are a
// few flags and at most one number: one check box per flag under the header
// (closer together on a low screen, and in two columns only where even
// then one column does not fit above the buttons), then Cancel, Back and
// Next. The page keeps its values until
// Next, where the module copies them into its settings block.
class CCheckBoxPage : public CWizardPage {
  Q_OBJECT

 public:
  struct Box {
    uint32_t nControlID;
    uint32_t nTextID;
    uint32_t dwValue;  // the flag's value (or the number) when the page opens
    // A number field in place of the box: nControlID labels it with
    // nTextID, the field nFieldID holds the number and the label nUnitID
    // follows it.
    uint32_t nFieldID = 0;
    uint32_t nUnitID = 0;
  };

  CCheckBoxPage(const QString& title, const QString& subtitle, const QPixmap& icon, const std::vector<Box>& boxes,
                QWidget* pParent = nullptr);

  QCheckBox* CheckBox(uint32_t nControlID) const;
  bool IsTicked(uint32_t nControlID) const;
  // 1 or 0, as the settings keep flags.
  uint32_t Value(uint32_t nControlID) const { return IsTicked(nControlID) ? 1 : 0; }
  QPushButton* NextButton() const { return m_pNext; }
  // The page's number field (null when it has none) and its number.
  QLineEdit* NumberField() const { return m_pNumber; }
  int32_t Number() const;

 protected:
  // Applies the page's enabling rules; run at opening and after every tap
  // on a box or edit of the number.
  virtual void UpdateControls() = 0;
  // Copies the values into the settings before the page ends with Next.
  virtual void StoreValues() = 0;

  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void OnNext();
  void AddNumberField(const Box& line);

  std::map<uint32_t, QCheckBox*> m_boxes;
  QLineEdit* m_pNumber = nullptr;
  // The placement of each screen class: the boxes, then the buttons.
  std::array<std::vector<PlacementRecord>, 3> m_tables;
  QPushButton* m_pNext = nullptr;
};
