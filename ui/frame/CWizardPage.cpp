#include "ui/frame/CWizardPage.h"

#include "ui/controls/CFlatButton.h"

#include <QPainter>

namespace {

constexpr int kDefaultWidth = 240;
constexpr int kDefaultHeight = 268;

}  // namespace

CWizardPage::CWizardPage(QWidget* pParent) : QDialog(pParent) {
  setModal(true);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  resize(Scaled(kDefaultWidth), Scaled(kDefaultHeight));
}

CWizardPage::NavigationButtons CWizardPage::CreateNavigationButtons() {
  NavigationButtons buttons{new CFlatButton(this), new CFlatButton(this), new CFlatButton(this)};
  buttons.pNext->setDefault(true);
  connect(buttons.pCancel, &QPushButton::clicked, this, &CWizardPage::EndCancel);
  connect(buttons.pBack, &QPushButton::clicked, this, &CWizardPage::EndBack);
  connect(buttons.pNext, &QPushButton::clicked, this, &CWizardPage::EndNext);
  m_frame.BindControl(kIdCancel, buttons.pCancel);
  m_frame.BindControl(kIdBack, buttons.pBack);
  m_frame.BindControl(kIdNext, buttons.pNext);
  return buttons;
}

void CWizardPage::SetPlacementTables(const PlacementRecord* pPortrait, const PlacementRecord* pLandscape,
                                     const PlacementRecord* pSquare) {
  m_frame.SetResourceTable(pPortrait);
  m_frame.RegisterTables(kTableClass1 | kTableClass2 | kTableClass5, {pPortrait, pLandscape, nullptr, nullptr, pSquare});
  m_frame.ReapplyPlacement(this);
}

void CWizardPage::SetHeader(const QString& title, const QString& subtitle, const QPixmap& icon, int nSeparatorStyle) {
  m_title = title;
  m_subtitle = subtitle;
  m_icon = icon;
  m_nSeparatorStyle = nSeparatorStyle;
  setWindowTitle(title);
  update();
}

void CWizardPage::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  DrawPageHeader(painter, width(), height(), m_title, m_subtitle, m_icon, m_nSeparatorStyle);
}

QPoint CWizardPage::PositionOver(const QWidget* pOwner) const { return pOwner->pos(); }

void CWizardPage::showEvent(QShowEvent* event) {
  ApplyPlacement();
  m_frame.FitTexts();
  if (!m_bShown && parentWidget()) move(PositionOver(parentWidget()->window()));
  QDialog::showEvent(event);
  if (m_bShown) return;
  m_bShown = true;
  OnFirstShow();
}

// A rotation of the device reaches the page as a size change.
void CWizardPage::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ApplyPlacement();
}
