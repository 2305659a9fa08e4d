#include "ui/frame/CWaitWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "ui/controls/ControlScale.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageFrame.h"
#include "ui/frame/TextFit.h"

namespace {

constexpr int kIconLeft = 2;   // scaled
constexpr int kIconTop = 11;   // scaled
constexpr int kIconSize = 16;  // scaled
constexpr int kTextGap = 2;    // scaled

}  // namespace

CWaitWindow::CWaitWindow(QWidget* pParent) : QFrame(pParent, Qt::Dialog | Qt::FramelessWindowHint) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setAutoFillBackground(true);
}

void CWaitWindow::SetTexts(const QString& title, const QString& details) {
  m_strPendingTitle = title;
  m_strPendingDetails = details;
}

void CWaitWindow::Create() {
  const bool bHigh = CControlScale::IsHighResolution();
  resize(DialogUnitsToPixels(0, 0, kWidthDlu, kHeightDlu).size());
  const int nTextLeft = CControlScale::Scaled(kIconLeft + kIconSize + kTextGap);
  const int nHalf = height() / 2;
  m_pTitle = new QLabel(this);
  m_pDetails = new QLabel(this);
  m_pTitle->setAlignment(Qt::AlignCenter);
  m_pDetails->setAlignment(Qt::AlignCenter);
  m_pTitle->setGeometry(nTextLeft, 0, width() - nTextLeft, nHalf);
  m_pDetails->setGeometry(nTextLeft, nHalf, width() - nTextLeft, height() - nHalf);
  m_dwTitleFont = bHigh ? kFontBold6 : kFont7;
  m_dwDetailFont = bHigh ? kFont6 : kFont7;
  const int nIcon = CControlScale::Scaled(kIconSize);
  m_icon = DrawUiIcon(UiIcon::kInformation, nIcon);

  const QWidget* pOwner = parentWidget() ? parentWidget()->window() : nullptr;
  const QRect area = pOwner ? pOwner->geometry() : QApplication::primaryScreen()->availableGeometry();
  move(area.center() - rect().center());
  m_bCreated = true;
}

void CWaitWindow::ShowPending() {
  m_strTitle = m_strPendingTitle;
  m_strDetails = m_strPendingDetails;
  m_pTitle->setText(m_strTitle);
  m_pDetails->setText(m_strDetails);
  FitTextToControl(m_pTitle, m_dwTitleFont);
  FitTextToControl(m_pDetails, m_dwDetailFont);
  show();
  raise();
  repaint();
  // The caller blocks next: let the window reach the screen first.
  QCoreApplication::processEvents();
}

void CWaitWindow::Show() {
  if (!m_bCreated) Create();
  ShowPending();
}

void CWaitWindow::UpdateTexts() {
  // There are no labels before the first Show; the texts stay pending and that Show picks them up.
  if (!m_bCreated) return;
  ShowPending();
}

QString CWaitWindow::GetTitle() const { return m_strTitle; }

QString CWaitWindow::GetDetails() const { return m_strDetails; }

void CWaitWindow::Open(const std::string& title, const std::string& text) {
  SetTexts(QString::fromStdString(title), QString::fromStdString(text));
  Show();
}

void CWaitWindow::Close() { hide(); }

void CWaitWindow::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  painter.drawPixmap(CControlScale::Scaled(kIconLeft), CControlScale::Scaled(kIconTop), m_icon);
}
