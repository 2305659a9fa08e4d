#pragma once

#include <QString>

#include <string>
#include <vector>

#include "ui/frame/CWizardPage.h"

class CGradientProgressCtrl;
class CSortListCtrl;
class QMenu;
class QLabel;
class QPushButton;
class QTreeWidgetItem;
struct FATINFO;

// The first page of the FAT and format chains: the volumes of the volume
// table that suit the module, with their usage; one or several are chosen.
class CVolumeChooserPage : public CWizardPage {
  Q_OBJECT

 public:
  enum Mode : int { kModeDefragment = 1, kModeFragmentation = 2, kModeSlack = 3, kModeFormat = 4 };

  explicit CVolumeChooserPage(int nMode, QWidget* pParent = nullptr);

  // After Next: the chosen volumes' folder paths ("\Storage Card") and their
  // indices in the volume table, in list order.
  const std::vector<std::string>& SelectedFolders() const { return m_selectedFolders; }
  const std::vector<int>& SelectedIndices() const { return m_selectedIndices; }

  // Whether a volume of the table belongs in the list of a mode.
  static bool IsListed(const FATINFO& volume, int nMode);

  // Rescans the volumes and refills the list.
  void Refresh();
  CSortListCtrl* List() const { return m_pList; }
  QPushButton* NextButton() const { return m_pNext; }
  QLabel* StatusLine() const { return m_pStatus; }
  CGradientProgressCtrl* UsageBar() const { return m_pUsage; }
  // What a tap on a row shows (nullptr: no row under the stylus).
  void ShowVolume(QTreeWidgetItem* pItem);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool IsCheckMode() const { return m_nMode != kModeFormat; }
  void Fill();
  std::vector<QTreeWidgetItem*> ChosenItems() const;
  void UpdateNext();
  void OnNext();

  int m_nMode;
  CSortListCtrl* m_pList = nullptr;
  QMenu* m_pContextMenu = nullptr;
  QLabel* m_pStatus = nullptr;
  CGradientProgressCtrl* m_pUsage = nullptr;
  QPushButton* m_pNext = nullptr;
  std::vector<std::string> m_selectedFolders;
  std::vector<int> m_selectedIndices;
};
