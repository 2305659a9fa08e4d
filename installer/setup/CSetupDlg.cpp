/*
 * Shows the installation wizard as one dialog whose controls are created once and then shown,
 * hidden or refilled for each page. OnBack and OnNext choose the page from m_nPage, a Show method
 * sets up the controls, and SetPage stores the number and asks for a repaint. Pictures and package
 * titles are not controls: paintEvent draws them according to m_nPage. Next on the options page
 * collects the ticks and passes them to CSetup, after which there is no way back.
 */
#include "installer/setup/CSetupDlg.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// Layout in pixels: the dialog's 369 by 210 dialog units at the usual
// dialog font; the buttons are wide enough for every language's captions.
constexpr QSize kDialogSize(554, 341);
constexpr QPoint kPicturePosition(10, 10);
// Given by its two corners, both of which belong to a QRect: 285 by 34 pixels. The rectangles
// below are given as left, top, width and height.
constexpr QRect kNameRect(QPoint(257, 20), QPoint(541, 53));
constexpr QRect kTextRect(10, 84, 534, 206);
constexpr QRect kDescriptionRect(257, 62, 287, 228);
constexpr QRect kOptionsTextRect(10, 84, 260, 206);
constexpr QRect kFirstCheckRect(290, 84, 254, 24);
constexpr int kCheckSpacing = 28;
constexpr QSize kButtonSize(96, 25);
constexpr int kButtonTop = 304;
constexpr int kButtonGap = 10;
constexpr int kRightMargin = 10;

// The logo is drawn with this colour transparent.
constexpr QColor kTransparentColor(255, 0, 255);

// The title font: Arial, 20 pixels high, bold.
QFont TitleFont() {
  QFont font("Arial");
  font.setPixelSize(20);
  font.setBold(true);
  return font;
}

// Counts buttons and gaps from the right edge. Cancel (0, 0) starts at 554 - 10 - 96 = 448, Next
// (1, 1) at 342 and Back (2, 1) at 246, so Back and Next touch and the only gap is before Cancel.
QRect ButtonRect(int nFromRight, int nGaps) {
  const int nRight = kDialogSize.width() - kRightMargin - nFromRight * kButtonSize.width() - nGaps * kButtonGap;
  return QRect(QPoint(nRight - kButtonSize.width(), kButtonTop), kButtonSize);
}

}  // namespace

CSetupDlg::CSetupDlg(CSetup& setup, const CSetupStrings& strings, QWidget* pParent)
    : QDialog(pParent), m_setup(setup), m_strings(strings), m_titleFont(TitleFont()) {
  m_strWelcome = strings.Load(kStringWelcome);
  m_strOptions = strings.Load(kStringOptions);
  m_strFinish = strings.Load(kStringFinish);
  m_strFinishButton = strings.Load(kStringFinishButton);
  for (int i = 0; i < kOptionalPackageCount; ++i) {
    m_strDescriptions[i] = strings.Load(kOptionalPackages[i].nDescriptionString);
    m_strNames[i] = strings.Load(kOptionalPackages[i].nNameString);
    m_pictures[i] = QPixmap(kOptionalPackages[i].strPicture);
  }
  m_logo = QPixmap(kLeadPackage.strPicture);
  // The mask is made from the logo's own pixels, so the picture has to be loaded first.
  m_logo.setMask(m_logo.createMaskFromColor(kTransparentColor));

  setWindowTitle(strings.DialogText(kDialogTitle));
  setFixedSize(kDialogSize);
  m_pBack = MakeButton(kIdBack, ButtonRect(2, 1));
  m_pNext = MakeButton(kIdNext, ButtonRect(1, 1));
  m_pCancel = MakeButton(kIdCancel, ButtonRect(0, 0));
  m_pNext->setDefault(true);
  connect(m_pBack, &QPushButton::clicked, this, &CSetupDlg::OnBack);
  connect(m_pNext, &QPushButton::clicked, this, &CSetupDlg::OnNext);
  connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
  m_pText = MakeText(kIdText, kTextRect);
  m_pDescription = MakeText(kIdDescription, kDescriptionRect);
  m_pOptionsText = MakeText(kIdOptionsText, kOptionsTextRect);
  // The boxes keep their ticks while hidden, so a choice survives going back to the package pages.
  for (int i = 0; i < kOptionalPackageCount; ++i) {
    m_pChecks[i] = new QCheckBox(m_strNames[i], this);
    m_pChecks[i]->setObjectName(QString::number(kOptionalPackages[i].nCheckBox));
    m_pChecks[i]->setGeometry(kFirstCheckRect.translated(0, i * kCheckSpacing));
    m_pChecks[i]->setChecked(kStartTicks[i]);
    m_pChecks[i]->hide();
  }
  // Together with the initial m_nPage this makes the welcome page; it must match what ShowWelcome
  // sets up.
  m_pBack->hide();
  m_pDescription->hide();
  m_pOptionsText->hide();
  m_pText->setText(m_strWelcome);
}

QPushButton* CSetupDlg::MakeButton(int nID, const QRect& rect) {
  auto* pButton = new QPushButton(m_strings.DialogText(nID), this);
  pButton->setObjectName(QString::number(nID));
  pButton->setGeometry(rect);
  // Keeps a button from becoming the dialog's default when it gets the focus, so that Next keeps
  // that role.
  pButton->setAutoDefault(false);
  return pButton;
}

QLabel* CSetupDlg::MakeText(int nID, const QRect& rect) {
  auto* pLabel = new QLabel(this);
  pLabel->setObjectName(QString::number(nID));
  pLabel->setGeometry(rect);
  pLabel->setWordWrap(true);
  pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pLabel->setTextFormat(Qt::PlainText);
  return pLabel;
}

void CSetupDlg::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  // Centres only at the first show, so a dialog the user has moved stays there when shown again.
  // Without a screen the flag stays false and the next show tries again.
  if (m_bCentred || !QGuiApplication::primaryScreen()) return;
  m_bCentred = true;
  // move places the top left corner, hence the subtraction: on a free area of 1920 by 1080 at the
  // origin, (959, 539) less (276, 170) gives (683, 369).
  move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());
}

void CSetupDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The page number is also the package index here. That needs the package pages to stay below
  // kPageWelcome, which is 3; a fourth optional package would collide with it.
  if (m_nPage <= kPageLastPackage) {
    painter.drawPixmap(kPicturePosition, m_pictures[m_nPage]);
    painter.setFont(m_titleFont);
    painter.drawText(kNameRect, Qt::AlignCenter, m_strNames[m_nPage]);
  } else {
    painter.drawPixmap(kPicturePosition, m_logo);
  }
}

// Called last by the Show methods; without update() the old picture and title could stay on the
// screen.
void CSetupDlg::SetPage(int nPage) {
  m_nPage = nPage;
  update();
}

// Reached from the first package page only, where the check boxes and the options text are already
// hidden.
void CSetupDlg::ShowWelcome() {
  m_pBack->hide();
  m_pDescription->hide();
  m_pText->setText(m_strWelcome);
  m_pText->show();
  SetPage(kPageWelcome);
}

// Entered from the welcome page, another package page or the options page, so it hides what each
// of them may have left visible.
void CSetupDlg::ShowPackage(int nPage) {
  m_pBack->show();
  m_pText->hide();
  m_pOptionsText->hide();
  m_pDescription->setText(m_strDescriptions[nPage]);
  m_pDescription->show();
  for (QCheckBox* pCheck : m_pChecks) pCheck->hide();
  SetPage(nPage);
}

// Back is not touched, as it is already visible on the last package page, the one place this is
// called from.
void CSetupDlg::ShowOptions() {
  m_pDescription->hide();
  m_pOptionsText->setText(m_strOptions);
  m_pOptionsText->show();
  for (QCheckBox* pCheck : m_pChecks) {
    pCheck->setEnabled(true);
    pCheck->show();
  }
  SetPage(kPageOptions);
}

// Leaves Next as the only button, with a new caption; OnNext then closes the dialog through its
// last branch.
void CSetupDlg::ShowFinish() {
  m_pBack->hide();
  m_pCancel->hide();
  for (QCheckBox* pCheck : m_pChecks) pCheck->hide();
  m_pOptionsText->hide();
  m_pNext->setText(m_strFinishButton);
  m_pText->setText(m_strFinish);
  m_pText->show();
  SetPage(kPageFinish);
}

// On the welcome and finish pages no branch applies and nothing happens.
void CSetupDlg::OnBack() {
  if (m_nPage == kPageFirstPackage) {
    ShowWelcome();
  } else if (m_nPage <= kPageLastPackage) {
    ShowPackage(m_nPage - 1);
  } else if (m_nPage == kPageOptions) {
    ShowPackage(kPageLastPackage);
  }
}

void CSetupDlg::OnNext() {
  if (m_nPage == kPageWelcome) {
    ShowPackage(kPageFirstPackage);
  } else if (m_nPage < kPageLastPackage) {
    ShowPackage(m_nPage + 1);
  } else if (m_nPage == kPageLastPackage) {
    ShowOptions();
  } else if (m_nPage == kPageOptions) {
    RunInstallation();
  } else {
    accept();
  }
}

void CSetupDlg::RunInstallation() {
  PackageChoice install{};
  for (int i = 0; i < kOptionalPackageCount; ++i) install[i] = m_pChecks[i]->isChecked();
  // The finish page is set up before the work starts, so the message boxes appear over it. Its
  // text assumes success and is replaced when the installation reports failure.
  ShowFinish();
  if (!m_setup.RunInstallation(install, this)) m_pText->setText(m_strings.Load(kStringFinishFailed));
}
