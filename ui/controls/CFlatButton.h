#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

// The push button of every page: owner-drawn, optionally flat (an edge
// only while the stylus is over it), with an icon beside or above its
// text, and a check-box mode that toggles on every click.
class CFlatButton : public QPushButton {
  Q_OBJECT

 public:
  enum Align { kAlignLeft = 0, kAlignTop = 1, kAlignRight = 2 };
  static constexpr int kSetAlignRefused = 4;

  // Takes the button settings as they are now.
  explicit CFlatButton(QWidget* pParent = nullptr);

  // Replaces the icons: in (hovered, pressed or checked), out (normal or
  // unchecked) and disabled; null pixmaps leave a slot empty.
  void SetIcon(const QPixmap& in, int nInWidth, int nInHeight, const QPixmap& out = {}, int nOutWidth = 0,
               int nOutHeight = 0, const QPixmap& disabled = {}, int nDisabledWidth = 0, int nDisabledHeight = 0);
  void SetFlat(bool bFlat, bool bRedraw);
  // 0 for an alignment of Align, kSetAlignRefused (nothing changes) otherwise.
  int SetAlign(int nAlign, bool bRedraw);
  void SetDefaultColors(bool bRedraw);
  // The button behaves as a check box: clicks toggle its check state.
  void SetCheckBoxMode(bool bCheckBox);

  bool IsFlat() const { return Btn_Is_Flat; }
  // Where the text is drawn (word-wrapped, centred): inside the frames,
  // beside or below the icon.
  QRect TextArea() const;
  bool IsHovered() const { return m_bHovered; }
  int GetAlign() const { return m_nAlign; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct IconSlot {
    QPixmap icon;
    int nWidth = 0;
    int nHeight = 0;
  };
  enum IconIndex { kIconIn = 0, kIconOut = 1, kIconDisabled = 2, kIconCount = 3 };
  struct ColourPair {
    QColor background;
    QColor text;
  };

  void OnHoverTimer();
  void EndHover();
  int FrameCount(bool bFocused) const;
  QRect Inside(int nFrames) const;
  int DrawFrames(QPainter& painter, bool bFocused) const;
  void DrawEdge(QPainter& painter, const QRect& rect, bool bPressed) const;
  const IconSlot* ChooseIcon(bool bPressed, bool bDisabled) const;
  QRect PlaceIcon(const QRect& rect, const IconSlot& slot, bool bHasText, QRect* pTextArea) const;
  void DrawText(QPainter& painter, const QRect& area, const QString& text, bool bHighlighted, bool bDisabled) const;
  void DrawFocus(QPainter& painter) const;

  bool Btn_Has_Icons;
  bool Btn_Is_Flat;
  bool Btn_Draw_Flat_Border;
  bool Btn_Draw_Flat_Focus;
  bool m_bHovered = false;
  int m_nAlign = kAlignLeft;
  ColourPair m_in, m_out, m_focus;
  IconSlot m_icons[kIconCount];
  QTimer m_hoverTimer;
};
