/*
 * Builds a message box whose icon, buttons and closing answer all follow from the kind number.
 * Unlike pages placed by tables, it arranges its content with Qt layouts, since the text decides
 * how much room is needed. Each button ends the dialog with its own result code, and AddButton
 * also notes that code as the answer for closing the window, so the order in which buttons are
 * added matters.
 */
#include "ui/frame/CMessageBoxDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "resources/StringIds.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderHeight = 34;
constexpr int kMargin = 6;
constexpr int kKindIconSize = 32;
constexpr int kButtonHeight = 22;

struct KindLook {
  int nKind;
  UiIcon icon;
};

const KindLook kKindLooks[] = {
    {kBoxInformation, UiIcon::kInformation}, {kBoxSuccess, UiIcon::kSuccess}, {kBoxWarning, UiIcon::kWarning},
    {kBoxError, UiIcon::kError},             {kBoxYesNo, UiIcon::kInformation}, {kBoxYesNoWarning, UiIcon::kWarning},
    {kBoxYesNoAll, UiIcon::kWarning},
};

UiIcon KindIcon(int nKind) {
  for (const KindLook& look : kKindLooks)
    if (look.nKind == nKind) return look.icon;
  // A kind without an entry in the table still gets an icon.
  return UiIcon::kInformation;
}

}  // namespace

CMessageBoxDlg::CMessageBoxDlg(int nKind, const QString& text, const QString& title, const QString& subtitle,
                               QWidget* pParent, bool bRememberable)
    : CWizardPage(pParent) {
  SetHeader(title, subtitle, QPixmap(), kSeparatorButtons);
  ApplyPlacement();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Scaled(kMargin), Scaled(kHeaderHeight), Scaled(kMargin), Scaled(kMargin));
  auto* body = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(DrawUiIcon(KindIcon(nKind), Scaled(kKindIconSize)));
  icon->setAlignment(Qt::AlignTop);
  auto* message = new QLabel(text, this);
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetControlFont(kFont8, message);
  body->addWidget(icon);
  body->addWidget(message, 1);
  // The stretch gives the spare height to the text, which keeps the buttons at the bottom edge.
  layout->addLayout(body, 1);

  if (bRememberable && CMessageBoxService::CanRemember(nKind)) {
    m_pDontShow = new QCheckBox(LoadQText(kStrDontShowAgain), this);
    SetControlFont(kFont8, m_pDontShow);
    layout->addWidget(m_pDontShow);
  }

  // Five buttons do not fit one row of a small screen: the "to all"
  // answers get a row of their own above the others.
  if (nKind == kBoxYesNoAll) {
    auto* allRow = new QHBoxLayout;
    AddButton(allRow, kRoleYesToAll, kBoxResultYesToAll);
    AddButton(allRow, kRoleNoToAll, kBoxResultNoToAll);
    layout->addLayout(allRow);
  }
  auto* buttons = new QHBoxLayout;
  if (nKind == kBoxYesNo || nKind == kBoxYesNoWarning || nKind == kBoxYesNoAll) {
    AddButton(buttons, kRoleYes, kBoxResultYes);
    CFlatButton* pNo = AddButton(buttons, kRoleNo, kBoxResultNo);
    if (nKind != kBoxYesNo) {
      pNo->setDefault(true);
      pNo->setFocus();
    }
  }
  if (nKind == kBoxYesNoAll) AddButton(buttons, kRoleCancel, kBoxResultCancel);
  // Relies on the order of the kind numbers: a new kind above kBoxError gets no Close button and
  // needs its own case here.
  if (nKind <= kBoxError) AddButton(buttons, kRoleClose, kBoxResultClose);
  layout->addLayout(buttons);
}

// The owner must not be null. An owner 240 wide and a box 200 wide give an offset of 20; a box
// larger than its owner gets a negative offset and sticks out evenly on both sides.
QPoint CMessageBoxDlg::PositionOver(const QWidget* pOwner) const {
  return pOwner->pos() + QPoint((pOwner->width() - width()) / 2, (pOwner->height() - height()) / 2);
}

bool CMessageBoxDlg::DontShowAgain() const { return m_pDontShow && m_pDontShow->isChecked(); }

CFlatButton* CMessageBoxDlg::AddButton(QHBoxLayout* pRow, uint32_t nRole, int nResult) {
  auto* button = new CFlatButton(this);
  ApplyButtonRole(button, nRole, false);
  SetControlFont(kFont8, button);
  button->setMinimumHeight(Scaled(kButtonHeight));
  connect(button, &QPushButton::clicked, this, [this, nResult] { done(nResult); });
  pRow->addWidget(button);
  // The last button added wins: No for the plain questions, Cancel for kBoxYesNoAll, Close for the
  // rest. Adding a button after these changes what reject() answers.
  m_nCloseResult = nResult;
  return button;
}
