#pragma once

#include <QDialog>

#include <vector>

class CSettingsPage;
class QStackedWidget;
class QTabBar;

// The settings sheet: the settings pages behind tabs along the bottom.
// OK or Cancel on any page ends the whole sheet.
class CDlg_Sett_Container : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kResultOK = 1;
  static constexpr int kResultCancel = 2;

  // The pages in tab order.
  enum PageIndex : int {
    kPageShell,
    kPageDebug,
    kPageDefrag,
    kPageDefrag2,
    kPageFATCache,
    kPageCache,
    kPageSounds,
    kPageButtons,
    kPageProgress,
    kPageFATMap,
    kPageCount,
  };

  explicit CDlg_Sett_Container(QWidget* pParent = nullptr);

  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CSettingsPage* GetPage(int nIndex) const;
  int GetActiveIndex() const;
  void SetActivePage(int nIndex);
  QTabBar* TabBar() const { return m_pTabs; }

  // Takes the page rectangle of the screen and places every page for it.
  void ApplyPlacement();

  // Closing the window counts as Cancel.
  void reject() override { done(kResultCancel); }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddPage(CSettingsPage* pPage);
  void LayoutTabs();

  QTabBar* m_pTabs = nullptr;
  QStackedWidget* m_pStack = nullptr;
  std::vector<CSettingsPage*> m_pages;
};
