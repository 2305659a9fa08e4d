#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>

class QPainter;

// Colour and gradient drawing shared by the owner-drawn controls.
// Rectangles are QRects; a gradient fills x() .. x() + width() - 1 and
// y() .. y() + height() - 1. "Vertical" gradients change from top to
// bottom, the others from left to right.

// Sides of a bevel box that are left open (no frame inset on that side),
// so that two boxes can join without a seam.
enum BevelOpenSides : uint32_t {
  kOpenNone = 0,
  kOpenLeft = 1,
  kOpenRight = 2,
};

// The colour with its HSV value scaled by percent (capped at full value).
QColor ShadeColor(const QColor& colour, int nPercent);
// Channel-wise average, truncated.
QColor BlendColors(const QColor& a, const QColor& b);

// Line i of n has, per channel, from + i * (to - from) / n: the last line
// stops one step short of the end colour.
void DrawGradientRect(QPainter& painter, const QRect& rect, bool bVertical, const QColor& from, const QColor& to);
// The same progression on the one-pixel outline only.
void DrawGradientFrame(QPainter& painter, const QRect& rect, bool bVertical, const QColor& from, const QColor& to);

// A framed gradient box. An invalid innerStart means no inner frame.
void DrawBevelBox(QPainter& painter, const QRect& rect, bool bVertical, const QColor& fillStart,
                  const QColor& fillEnd, const QColor& frameStart, const QColor& frameEnd, const QColor& innerStart,
                  const QColor& innerEnd, uint32_t dwOpenSides);
// The same box with the fill running from fillEnd to fillStart.
void DrawReversedBevelBox(QPainter& painter, const QRect& rect, bool bVertical, const QColor& fillStart,
                          const QColor& fillEnd, const QColor& frameStart, const QColor& frameEnd,
                          const QColor& innerStart, const QColor& innerEnd, uint32_t dwOpenSides);

void DrawRaisedBar(QPainter& painter, const QRect& rect, bool bVertical, const QColor& colour,
                   const QColor& highlight, uint32_t dwOpenSides);
void DrawSunkenBar(QPainter& painter, const QRect& rect, bool bVertical, const QColor& colour,
                   const QColor& highlight, uint32_t dwOpenSides);
// A gradient from half the colour's brightness to the colour.
void DrawGradientBar(QPainter& painter, const QRect& rect, bool bVertical, const QColor& colour);
