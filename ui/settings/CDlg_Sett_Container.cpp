#include "ui/settings/CDlg_Sett_Container.h"

#include <QStackedWidget>
#include <QTabBar>

#include "resources/StringIds.h"
#include "ui/controls/FontCache.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/defrag/CDlg_Sett_Defrag.h"
#include "ui/modules/defrag/CDlg_Sett_Defrag2.h"
#include "ui/settings/CDlg_Sett_Btn_Ctrl.h"
#include "ui/settings/CDlg_Sett_Cache.h"
#include "ui/settings/CDlg_Sett_Debug.h"
#include "ui/settings/CDlg_Sett_FAT_Bitmap.h"
#include "ui/settings/CDlg_Sett_FAT_Cache.h"
#include "ui/settings/CDlg_Sett_Prg_Ctrl.h"
#include "ui/settings/CDlg_Sett_Shell.h"
#include "ui/settings/CDlg_Sett_Sounds.h"

namespace {

// Unscaled pixels.
constexpr int kDefaultWidth = 240;
constexpr int kDefaultHeight = 268;
constexpr int kTabBarHeight = 20;

}  // namespace

CDlg_Sett_Container::CDlg_Sett_Container(QWidget* pParent) : QDialog(pParent) {
  setModal(true);
  setWindowTitle(LoadQText(kStrSettingsCaption));
  resize(Scaled(kDefaultWidth), Scaled(kDefaultHeight));
  m_pStack = new QStackedWidget(this);
  m_pTabs = new QTabBar(this);
  m_pTabs->setShape(QTabBar::RoundedSouth);
  m_pTabs->setUsesScrollButtons(true);
  m_pTabs->setExpanding(false);
  m_pTabs->setDrawBase(false);
  SetControlFont(kFont8, m_pTabs);
  connect(m_pTabs, &QTabBar::currentChanged, m_pStack, &QStackedWidget::setCurrentIndex);

  // This order must match PageIndex in the header and the run of tab titles in the string table.
  AddPage(new CDlg_Sett_Shell(m_pStack));
  AddPage(new CDlg_Sett_Debug(m_pStack));
  AddPage(new CDlg_Sett_Defrag(m_pStack));
  AddPage(new CDlg_Sett_Defrag2(m_pStack));
  AddPage(new CDlg_Sett_FAT_Cache(m_pStack));
  AddPage(new CDlg_Sett_Cache(m_pStack));
  AddPage(new CDlg_Sett_Sounds(m_pStack));
  AddPage(new CDlg_Sett_Btn_Ctrl(m_pStack));
  AddPage(new CDlg_Sett_Prg_Ctrl(m_pStack));
  AddPage(new CDlg_Sett_FAT_Bitmap(m_pStack));
  LayoutTabs();
}

// Pages are added in tab order; their tab titles follow each other in the
// string table.
void CDlg_Sett_Container::AddPage(CSettingsPage* pPage) {
  m_pTabs->addTab(LoadQText(kStrSettTabShell + static_cast<uint32_t>(m_pages.size())));
  m_pages.push_back(pPage);
  m_pStack->addWidget(pPage);
  connect(pPage, &CSettingsPage::Closing, this, [this](bool bOK) { done(bOK ? kResultOK : kResultCancel); });
}

CSettingsPage* CDlg_Sett_Container::GetPage(int nIndex) const {
  // An index outside the list, such as the -1 an empty tab bar reports, gives null.
  return nIndex >= 0 && nIndex < GetPageCount() ? m_pages[nIndex] : nullptr;
}

int CDlg_Sett_Container::GetActiveIndex() const { return m_pTabs->currentIndex(); }

// Goes through the tab bar so that the tab and the page change together.
void CDlg_Sett_Container::SetActivePage(int nIndex) { m_pTabs->setCurrentIndex(nIndex); }

// The sheet takes its new size at once, while a window's resize event may
// come later; the pages are laid out for the size it has now.
void CDlg_Sett_Container::ApplyPlacement() {
  for (CSettingsPage* pPage : m_pages) pPage->ApplyPlacement(this);
  // Comes last because it reads the width and height the sheet has after the pages were placed.
  LayoutTabs();
}

void CDlg_Sett_Container::LayoutTabs() {
  const int nTabHeight = Scaled(kTabBarHeight);
  // The stack gets what the tabs leave: at the unscaled 268 high, 248 for the page and 20 for the
  // tabs.
  m_pStack->setGeometry(0, 0, width(), height() - nTabHeight);
  m_pTabs->setGeometry(0, height() - nTabHeight, width(), nTabHeight);
}

// The sheet covers the window that opened it, as a page does.
void CDlg_Sett_Container::showEvent(QShowEvent* event) {
  ApplyPlacement();
  if (parentWidget()) move(parentWidget()->window()->pos());
  QDialog::showEvent(event);
}

// A rotation of the device reaches the sheet as a size change.
void CDlg_Sett_Container::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // If placing the pages changes the sheet's size, this handler runs again; Qt sends no resize
  // event once the size stays the same.
  ApplyPlacement();
}
