/*
 * Paints a push button from the outside in: black frames, background, a raised or sunken edge,
 * icon, text and a dotted focus mark. The number of frames decides the rectangle in which the rest
 * is laid out, and the icon takes its share of that before the text is centred in what remains. A
 * flat button also tracks hovering: a mouse move starts it, and a polling timer, leaving, losing
 * focus, disabling or deactivation ends it through EndHover. The hover state feeds the choice of
 * colours, edge and icon at the next paint.
 */
#include "ui/controls/CFlatButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "app/Cfg.h"
#include "ui/controls/ControlScale.h"

namespace {

constexpr int kHoverPollMs = 50;
constexpr int kMaxTextLength = 256;
constexpr int kIconGap = 3;      // scaled
constexpr int kFocusInset = 3;   // scaled
constexpr int kPressShift = 1;   // scaled

// A one-pixel rectangle outline on the pixels of rect's border.
void DrawOutline(QPainter& painter, const QRect& rect, const QColor& colour) {
  painter.setPen(QPen(colour, 1));
  painter.setBrush(Qt::NoBrush);
  // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
  // hence the shrinking.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Every other pixel of the outline, as a focus mark.
void DrawDottedOutline(QPainter& painter, const QRect& r) {
  painter.setPen(QPen(Qt::black, 1));
  const int right = r.x() + r.width() - 1, bottom = r.y() + r.height() - 1;
  for (int x = r.x(); x <= right; x += 2) {
    painter.drawPoint(x, r.y());
    painter.drawPoint(x, bottom);
  }
  for (int y = r.y(); y <= bottom; y += 2) {
    painter.drawPoint(r.x(), y);
    painter.drawPoint(right, y);
  }
}

}  // namespace

// The settings are copied, so a later change of the configuration does not reach a button that
// already exists; SetFlat can still change the flat style.
CFlatButton::CFlatButton(QWidget* pParent)
    : QPushButton(pParent),
      Btn_Has_Icons(g_Cfg.controls.dwBtnHasIcons != 0),
      Btn_Is_Flat(g_Cfg.controls.dwBtnIsFlat != 0),
      Btn_Draw_Flat_Border(g_Cfg.controls.dwBtnDrawFlatBorder != 0),
      Btn_Draw_Flat_Focus(g_Cfg.controls.dwBtnDrawFlatFocus != 0) {
  SetDefaultColors(false);
  // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent ignores
  // exactly those, so hovering would not start.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_hoverTimer.setInterval(kHoverPollMs);
  connect(&m_hoverTimer, &QTimer::timeout, this, &CFlatButton::OnHoverTimer);
}

// The given sizes, not those of the pixmaps, set the drawn rectangle; a pixmap of another size is
// scaled to it.
void CFlatButton::SetIcon(const QPixmap& in, int nInWidth, int nInHeight, const QPixmap& out, int nOutWidth,
                          int nOutHeight, const QPixmap& disabled, int nDisabledWidth, int nDisabledHeight) {
  m_icons[kIconIn] = {in, nInWidth, nInHeight};
  m_icons[kIconOut] = {out, nOutWidth, nOutHeight};
  m_icons[kIconDisabled] = {disabled, nDisabledWidth, nDisabledHeight};
  update();
}

void CFlatButton::SetFlat(bool bFlat, bool bRedraw) {
  Btn_Is_Flat = bFlat;
  // Hovering starts on flat buttons alone, so a button that stops being flat has to drop the state
  // and its timer.
  if (!bFlat) EndHover();
  if (bRedraw) update();
}

int CFlatButton::SetAlign(int nAlign, bool bRedraw) {
  if (nAlign != kAlignLeft && nAlign != kAlignTop && nAlign != kAlignRight) return kSetAlignRefused;
  m_nAlign = nAlign;
  if (bRedraw) update();
  return 0;
}

void CFlatButton::SetDefaultColors(bool bRedraw) {
  // The colours are read from the palette at this moment and given to all three states; a later
  // palette change needs another call.
  const ColourPair system{palette().color(QPalette::Button), palette().color(QPalette::ButtonText)};
  m_in = m_out = m_focus = system;
  if (bRedraw) update();
}

void CFlatButton::SetCheckBoxMode(bool bCheckBox) { setCheckable(bCheckBox); }

void CFlatButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A checked check box counts as pressed for its colours and edge, yet its contents stay in
  // place: the shift below is for a plain button held down.
  const bool bPressed = isDown() || (isCheckable() && isChecked());
  const bool bFocused = hasFocus();
  const bool bDisabled = !isEnabled();
  const bool bHighlighted = m_bHovered || bPressed;

  const int nFrames = DrawFrames(painter, bFocused);
  const QRect rect = Inside(nFrames);
  // Hovered or pressed wins over focused, and focused over normal.
  const ColourPair& colours = bHighlighted ? m_in : bFocused ? m_focus : m_out;
  painter.fillRect(rect, colours.background);
  DrawEdge(painter, rect, bPressed);

  const QString text = this->text().left(kMaxTextLength);
  const bool bShiftPressed = isDown() && !isCheckable();
  const int nShift = bShiftPressed ? CControlScale::Scaled(kPressShift) : 0;
  QRect textArea = rect;
  // PlaceIcon narrows textArea as a side effect, so it has to run before the text is drawn.
  if (const IconSlot* pSlot = ChooseIcon(bPressed, bDisabled)) {
    const QRect iconRect = PlaceIcon(rect, *pSlot, !text.isEmpty(), &textArea).translated(nShift, nShift);
    painter.drawPixmap(iconRect, pSlot->icon);
  }
  if (!text.isEmpty()) DrawText(painter, textArea.translated(nShift, nShift), text, bHighlighted, bDisabled);
  if (bFocused && (!Btn_Is_Flat || Btn_Draw_Flat_Focus)) DrawFocus(painter);
}

// Repeats the layout of paintEvent for a button that is not held down: the icon is chosen as
// unpressed and the press shift is left out.
QRect CFlatButton::TextArea() const {
  const QRect inside = Inside(FrameCount(hasFocus()));
  QRect area = inside;
  if (const IconSlot* pSlot = ChooseIcon(false, !isEnabled())) PlaceIcon(inside, *pSlot, !text().isEmpty(), &area);
  return area;
}

QRect CFlatButton::Inside(int nFrames) const { return rect().adjusted(nFrames, nFrames, -nFrames, -nFrames); }

// How many black frames go round the button.
int CFlatButton::FrameCount(bool bFocused) const {
  const bool bEmphasised = bFocused || isDefault();
  const int nEmphasis = CControlScale::IsHighResolution() ? 2 : 1;
  if (Btn_Is_Flat) return Btn_Draw_Flat_Border ? 1 + (bEmphasised ? nEmphasis : 0) : 0;
  return bEmphasised ? nEmphasis : 0;
}

// Black frames round the button; returns how many were drawn, which is
// how far the rest of the drawing moves in.
int CFlatButton::DrawFrames(QPainter& painter, bool bFocused) const {
  const int nFrames = FrameCount(bFocused);
  for (int i = 0; i < nFrames; ++i) DrawOutline(painter, rect().adjusted(i, i, -i, -i), Qt::black);
  return nFrames;
}

void CFlatButton::DrawEdge(QPainter& painter, const QRect& r, bool bPressed) const {
  if (Btn_Is_Flat && !Btn_Draw_Flat_Border) return;
  // A flat button with a border shows its edge only while pressed or hovered.
  if (Btn_Is_Flat && !bPressed && !m_bHovered) return;
  const QColor light = palette().color(QPalette::Light);
  const QColor shadow = palette().color(QPalette::Dark);
  // Light above and left with shadow below and right looks raised; swapping the two looks sunken.
  // The second pair of lines is drawn last and so owns the top right and bottom left corners.
  const QColor& topLeft = bPressed ? shadow : light;
  const QColor& bottomRight = bPressed ? light : shadow;
  const int right = r.x() + r.width() - 1, bottom = r.y() + r.height() - 1;
  painter.setPen(QPen(topLeft, 1));
  painter.drawLine(r.x(), r.y(), right, r.y());
  painter.drawLine(r.x(), r.y(), r.x(), bottom);
  painter.setPen(QPen(bottomRight, 1));
  painter.drawLine(r.x(), bottom, right, bottom);
  painter.drawLine(right, r.y(), right, bottom);
}

const CFlatButton::IconSlot* CFlatButton::ChooseIcon(bool bPressed, bool bDisabled) const {
  // The "in" icon is the fallback for the other slots, so without it no icon is drawn, even if the
  // others are set.
  if (!Btn_Has_Icons || m_icons[kIconIn].icon.isNull()) return nullptr;
  const bool bHasOut = !m_icons[kIconOut].icon.isNull();
  if (bDisabled && !m_icons[kIconDisabled].icon.isNull()) return &m_icons[kIconDisabled];
  // A check box picks its icon by check state alone; a plain button picks by hovering and
  // pressing.
  if (isCheckable() && !isChecked() && bHasOut) return &m_icons[kIconOut];
  if (!isCheckable() && !m_bHovered && !bPressed && bHasOut) return &m_icons[kIconOut];
  return &m_icons[kIconIn];
}

// The icon's rectangle in r; pTextArea receives what is left for the text.
QRect CFlatButton::PlaceIcon(const QRect& r, const IconSlot& slot, bool bHasText, QRect* pTextArea) const {
  const int w = slot.nWidth, h = slot.nHeight;
  const int gap = CControlScale::Scaled(kIconGap);
  const int centredX = r.x() + (r.width() - w) / 2;
  const int centredY = r.y() + (r.height() - h) / 2;
  // Without text the icon is centred and pTextArea is left as the caller set it.
  if (!bHasText) return QRect(centredX, centredY, w, h);
  switch (m_nAlign) {
    case kAlignTop:
      pTextArea->setTop(r.y() + gap + h);
      return QRect(centredX, r.y() + gap, w, h);
    case kAlignRight:
      // QRect::right() is the last pixel inside, one less than x + width. For a rectangle from 0
      // with width 100, a gap of 3 and an icon 16 wide, the text ends at 80 and the icon starts at
      // 81.
      pTextArea->setRight(r.right() - gap - w);
      return QRect(r.x() + r.width() - gap - w, centredY, w, h);
    default:
      pTextArea->setLeft(r.x() + gap + w);
      return QRect(r.x() + gap, centredY, w, h);
  }
}

void CFlatButton::DrawText(QPainter& painter, const QRect& area, const QString& text, bool bHighlighted,
                           bool bDisabled) const {
  const int flags = Qt::AlignCenter | Qt::TextWordWrap;
  painter.setFont(font());
  // Wrapped text is measured first, then its block is centred in the area, so several lines are
  // centred vertically as a whole.
  const QRect measured = painter.boundingRect(area, flags, text);
  QRect block(0, 0, measured.width(), measured.height());
  block.moveCenter(area.center());
  if (bDisabled) {
    painter.setPen(palette().color(QPalette::Light));
    // A light copy one pixel down and right under the dark text gives the engraved look of a
    // disabled button.
    painter.drawText(block.translated(1, 1), flags, text);
    painter.setPen(palette().color(QPalette::Dark));
  } else {
    painter.setPen(bHighlighted ? m_in.text : m_out.text);
  }
  painter.drawText(block, flags, text);
}

void CFlatButton::DrawFocus(QPainter& painter) const {
  // The inset counts from the button's outer edge, not from the frames, so the mark stays in place
  // when their number changes.
  const int inset = CControlScale::Scaled(kFocusInset);
  DrawDottedOutline(painter, rect().adjusted(inset, inset, -inset, -inset));
}

void CFlatButton::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  if (!Btn_Is_Flat || m_bHovered) return;
  // Dragging onto the button with the stylus down does not light it.
  if (event->buttons() != Qt::NoButton) return;
  if (!rect().contains(event->position().toPoint())) return;
  m_bHovered = true;
  update();
  m_hoverTimer.start();
}

// A double tap is two taps to this button, never a separate gesture.
void CFlatButton::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CFlatButton::OnHoverTimer() {
  // Polling the real cursor position ends the hover even when no leave event arrives.
  if (!rect().contains(mapFromGlobal(QCursor::pos()))) EndHover();
}

void CFlatButton::EndHover() {
  // May be called in any state; a repaint is requested only if the button really was hovered.
  m_hoverTimer.stop();
  if (!m_bHovered) return;
  m_bHovered = false;
  update();
}

void CFlatButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  EndHover();
}

void CFlatButton::focusOutEvent(QFocusEvent* event) {
  QPushButton::focusOutEvent(event);
  EndHover();
}

void CFlatButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // A button can be disabled, or its window deactivated, with the pointer still over it, so
  // neither case can rely on a leave event.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) EndHover();
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) EndHover();
}
