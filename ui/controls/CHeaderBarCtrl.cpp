/*
 * Builds a toolbar from two button groups around an expanding placeholder widget. SetBitmap and
 * AddString must fill the image and text tables first, since a button looks up its image and text
 * by index at the moment it is added. Both add methods end in InsertButton, which creates the
 * action, records the button and ties its tap to the Command signal with the caller's command
 * number.
 */
#include "ui/controls/CHeaderBarCtrl.h"

#include <QBitmap>
#include <QLayout>
#include <QToolButton>

#include "app/StringTable.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/FontCache.h"

CHeaderBarCtrl::CHeaderBarCtrl(QWidget* pParent) : QToolBar(pParent) {
  setObjectName("Header Bar Control");
  setMovable(false);
  setFloatable(false);
  // The placeholder arithmetic assumes the buttons touch the edges.
  layout()->setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
  // The placeholder takes whatever the two groups leave, so that the right
  // group stands flush right: the bar's layout stretches it at every size
  // change. (A width of its own, set after the layout, stayed as wide as
  // the wider screen of a rotation and pushed the right group into the
  // bar's overflow menu.)
  m_pPlaceholder = new QWidget(this);
  m_pPlaceholder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // This action marks the placeholder's place in the bar; left buttons are inserted in front of
  // it.
  m_pPlaceholderAction = addWidget(m_pPlaceholder);
  SetControlFont(CControlScale::IsHighResolution() ? kFontBold6 : kFont7, this);
}

bool CHeaderBarCtrl::Create(uint32_t dwStyle, const QRect& rect, QWidget* pParent, uint32_t nID) {
  m_dwStyle = dwStyle | kStyleAlways;
  m_nID = nID;
  setParent(pParent);
  setGeometry(rect);
  setToolButtonStyle((m_dwStyle & kStyleList) ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
  return true;
}

bool CHeaderBarCtrl::SetBitmap(int nCount, const QPixmap& bitmap, bool bUseImageList) {
  if (nCount <= 0 || bitmap.isNull()) return false;
  // Integer division drops a remainder: a bitmap 100 wide with 3 images gives cells of 33, and the
  // last column of pixels goes unused.
  m_imageSize = QSize(bitmap.width() / nCount, bitmap.height());
  QPixmap source = bitmap;
  if (bUseImageList) source.setMask(source.createMaskFromColor(QColor(kMaskColour), Qt::MaskInColor));
  m_images.clear();
  for (int i = 0; i < nCount; ++i) {
    m_images.push_back(source.copy(i * m_imageSize.width(), 0, m_imageSize.width(), m_imageSize.height()));
  }
  setIconSize(m_imageSize);
  return true;
}

int CHeaderBarCtrl::AddString(uint32_t nStringId) {
  m_texts.append(QString::fromStdString(LoadStringText(nStringId)));
  return static_cast<int>(m_texts.size()) - 1;
}

void CHeaderBarCtrl::AddLeftButton(int nImage, int nText, uint32_t nCommand, uint32_t dwStyle, uintptr_t dwData) {
  // Inserting just before the placeholder keeps the call order: left A, left B, right C gives A,
  // B, placeholder, C.
  InsertButton(m_pPlaceholderAction, nImage, nText, nCommand, dwStyle, dwData);
  ++m_nLeftCount;
}

void CHeaderBarCtrl::AddRightButton(int nImage, int nText, uint32_t nCommand, uint32_t dwStyle,
                                    uintptr_t dwData) {
  InsertButton(nullptr, nImage, nText, nCommand, dwStyle, dwData);
  ++m_nRightCount;
}

void CHeaderBarCtrl::InsertButton(QAction* pBefore, int nImage, int nText, uint32_t nCommand, uint32_t dwStyle,
                                  uintptr_t dwData) {
  auto* pAction = new QAction(this);
  // An index outside its table, such as -1, leaves the button without an image or text.
  if (nImage >= 0 && nImage < static_cast<int>(m_images.size())) pAction->setIcon(QIcon(m_images[nImage]));
  if (nText >= 0 && nText < m_texts.size()) pAction->setText(m_texts[nText]);
  if (pBefore) {
    insertAction(pBefore, pAction);
  } else {
    addAction(pAction);
  }
  auto* pButton = qobject_cast<QToolButton*>(widgetForAction(pAction));
  // Both vectors grow together in call order, which can differ from the order on screen;
  // ButtonWidget relies on the equal indexes.
  m_buttons.push_back({nImage, nCommand, true, dwStyle, dwData, nText});
  m_widgets.push_back(pButton);
  // A drop-down button reports on press, before the release. Connecting just one of the two
  // signals gives one Command per tap.
  if ((dwStyle & kButtonDropDown) && pButton) {
    connect(pButton, &QToolButton::pressed, this, [this, nCommand] { emit Command(nCommand); });
  } else {
    connect(pAction, &QAction::triggered, this, [this, nCommand] { emit Command(nCommand); });
  }
}

QToolButton* CHeaderBarCtrl::ButtonWidget(uint32_t nCommand) const {
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    if (m_buttons[i].nCommand == nCommand) return m_widgets[i];
  }
  return nullptr;
}

int CHeaderBarCtrl::PlaceholderWidth() const { return m_pPlaceholder->width(); }


