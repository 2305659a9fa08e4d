/*
 * Paints gradients one line at a time and builds framed boxes and bars from them. The bar
 * functions derive darker and blended shades from two colours and pass them to the bevel
 * functions, which differ only in the direction of the fill and meet in DrawBox. DrawBox paints
 * nested outlines and then the interior, and both go through ForEachGradientLine, which steps the
 * colour and puts the painter's pen back. Nothing is stored between calls; the resolution flag is
 * the only outside state read.
 */
#include "ui/controls/DrawHelpers.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "ui/controls/ControlScale.h"

namespace {

constexpr int kMaxChannel = 255;
constexpr double kDegreesPerSector = 60.0;
constexpr int kDarkPercent = 50;
constexpr int kDarkHighlightPercent = 33;

// Integer division truncates towards zero, also for falling channels.
int GradientChannel(int from, int to, int i, int n) { return from + (i * (to - from)) / n; }

QColor GradientColour(const QColor& from, const QColor& to, int i, int n) {
  return QColor(GradientChannel(from.red(), to.red(), i, n), GradientChannel(from.green(), to.green(), i, n),
                GradientChannel(from.blue(), to.blue(), i, n));
}

// Calls draw(i, colour) for each of the n lines after selecting a pen of
// that colour; a pen is made only when the colour changes.
template <typename DrawLine>
void ForEachGradientLine(QPainter& painter, int n, const QColor& from, const QColor& to, DrawLine draw) {
  if (n <= 0) return;
  const QPen saved = painter.pen();
  // Starts invalid, so the first line selects its own pen even when its colour is black.
  QColor current;
  for (int i = 0; i < n; ++i) {
    const QColor colour = GradientColour(from, to, i, n);
    if (!current.isValid() || colour != current) {
      painter.setPen(QPen(colour, 1, Qt::SolidLine));
      current = colour;
    }
    draw(i);
  }
  painter.setPen(saved);
}

// rect shrunk by d on the top and bottom and on the sides that are closed.
QRect InsetClosedSides(const QRect& rect, int d, uint32_t dwOpenSides) {
  // An open side gets no inset, so the rectangle reaches the outer edge there.
  const int left = (dwOpenSides & kOpenLeft) ? 0 : d;
  const int right = (dwOpenSides & kOpenRight) ? 0 : d;
  return rect.adjusted(left, d, -right, -d);
}

void DrawBox(QPainter& painter, const QRect& rect, bool bVertical, const QColor& fillFrom, const QColor& fillTo,
             const QColor& frameStart, const QColor& frameEnd, const QColor& innerStart, const QColor& innerEnd,
             uint32_t dwOpenSides) {
  // An invalid innerStart switches the inner frame off. The fill is inset by 1 pixel, or by 2 when
  // there is an inner frame on a high-resolution screen.
  const bool bInner = innerStart.isValid();
  const QRect fill = InsetClosedSides(rect, bInner ? CControlScale::Scaled(1) : 1, dwOpenSides);
  DrawGradientFrame(painter, rect, bVertical, frameStart, frameEnd);
  const QRect second = InsetClosedSides(rect, 1, dwOpenSides);
  DrawGradientFrame(painter, second, bVertical, frameStart, frameEnd);
  if (bInner) DrawGradientFrame(painter, InsetClosedSides(second, 1, dwOpenSides), bVertical, innerStart, innerEnd);
  // The fill has to follow the frames: on an open side it starts at the edge of rect and covers
  // the outline already drawn there, which is what removes the seam between joined boxes.
  DrawGradientRect(painter, fill, bVertical, fillFrom, fillTo);
}

struct BarColours {
  QColor dark, darkHighlight, innerStart, innerEnd;
};

// BlendColors returns a valid colour, so a bar always takes the inner-frame path in DrawBox. A
// white colour gives a dark of (127, 127, 127), and a white highlight gives a darkHighlight of
// (84, 84, 84).
BarColours MakeBarColours(const QColor& colour, const QColor& highlight) {
  BarColours c;
  c.dark = ShadeColor(colour, kDarkPercent);
  c.darkHighlight = ShadeColor(highlight, kDarkHighlightPercent);
  c.innerStart = BlendColors(colour, highlight);
  c.innerEnd = BlendColors(c.dark, c.darkHighlight);
  return c;
}

// Hue in degrees (0 .. 360) of a colour whose channels are not all equal.
double Hue(double r, double g, double b, double max, double min) {
  // Needs max > min, since every branch divides by the difference; ShadeColor returns early for
  // greys. Comparing with == is exact because max is a copy of one of the channels.
  double h;
  if (r == max) {
    h = (g - b) / (max - min);
  } else if (g == max) {
    h = 2 + (b - r) / (max - min);
  } else {
    h = 4 + (r - g) / (max - min);
  }
  h *= kDegreesPerSector;
  // Reds that lean towards blue come out negative and wrap round: (255, 0, 128) gives about -30,
  // returned as about 330.
  return h < 0 ? h + 360 : h;
}

// Truncates instead of rounding, so 0.5 becomes 127; v must lie in 0 to 1, as the mask would wrap
// larger values.
int ToChannel(double v) { return static_cast<int>(v * kMaxChannel) & 0xFF; }

}  // namespace

// Converts to HSV, scales only the value and converts back, so hue and saturation survive apart
// from truncation. Pure red (255, 0, 0) at 50 percent has s = 1 and v = 0.5 and falls in sector 0
// with f = 0, which gives (127, 0, 0). The result is opaque, because the alpha of the input is not
// carried over.
QColor ShadeColor(const QColor& colour, int nPercent) {
  const double r = colour.red() / double(kMaxChannel);
  const double g = colour.green() / double(kMaxChannel);
  const double b = colour.blue() / double(kMaxChannel);
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  // Black has no saturation; testing max first avoids dividing by zero.
  const double s = max == 0 ? 0 : (max - min) / max;
  const double v = std::min(max * nPercent * 0.01, 1.0);
  // Greys have no hue, so they must leave before Hue is called.
  if (s == 0) return QColor(ToChannel(v), ToChannel(v), ToChannel(v));

  const double h = Hue(r, g, b, max, min) / kDegreesPerSector;
  // Sector 0 to 5 of the colour circle, with f the position inside it. In each sector one channel
  // stays at v, one at p, and the third rises as t or falls as q.
  const int i = static_cast<int>(std::floor(h));
  const double f = h - i;
  const double p = (1 - s) * v;
  const double q = (1 - f * s) * v;
  const double t = (1 - (1 - f) * s) * v;
  switch (i) {
    case 0:
      return QColor(ToChannel(v), ToChannel(t), ToChannel(p));
    case 1:
      return QColor(ToChannel(q), ToChannel(v), ToChannel(p));
    case 2:
      return QColor(ToChannel(p), ToChannel(v), ToChannel(t));
    case 3:
      return QColor(ToChannel(p), ToChannel(q), ToChannel(v));
    case 4:
      return QColor(ToChannel(t), ToChannel(p), ToChannel(v));
    // Sector 5, from 300 up to 360 degrees.
    default:
      return QColor(ToChannel(v), ToChannel(p), ToChannel(q));
  }
}

QColor BlendColors(const QColor& a, const QColor& b) {
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

void DrawGradientRect(QPainter& painter, const QRect& rect, bool bVertical, const QColor& from, const QColor& to) {
  const int left = rect.x(), top = rect.y();
  // Computed from the width because QRect::right() is one less than x + width. These are exclusive
  // ends, while drawLine includes both of its end points, hence the - 1 when drawing.
  const int right = left + rect.width(), bottom = top + rect.height();
  if (bVertical) {
    ForEachGradientLine(painter, bottom - top, from, to,
                        [&](int i) { painter.drawLine(left, top + i, right - 1, top + i); });
  } else {
    ForEachGradientLine(painter, right - left, from, to,
                        [&](int i) { painter.drawLine(left + i, top, left + i, bottom - 1); });
  }
}

void DrawGradientFrame(QPainter& painter, const QRect& rect, bool bVertical, const QColor& from, const QColor& to) {
  const int left = rect.x(), top = rect.y();
  const int right = left + rect.width(), bottom = top + rect.height();
  // DrawBox insets small rectangles down to nothing; without this check the end points would
  // cross.
  if (right <= left || bottom <= top) return;
  if (bVertical) {
    const int n = bottom - top;
    ForEachGradientLine(painter, n, from, to, [&](int i) {
      // Only the first and last lines run the full width; those between contribute just their two
      // end pixels. With n = 4, rows 0 and 3 are lines and rows 1 and 2 are pairs of points.
      if (i == 0 || i == n - 1) {
        painter.drawLine(left, top + i, right - 1, top + i);
      } else {
        painter.drawPoint(left, top + i);
        painter.drawPoint(right - 1, top + i);
      }
    });
  } else {
    const int n = right - left;
    ForEachGradientLine(painter, n, from, to, [&](int i) {
      if (i == 0 || i == n - 1) {
        painter.drawLine(left + i, top, left + i, bottom - 1);
      } else {
        painter.drawPoint(left + i, top);
        painter.drawPoint(left + i, bottom - 1);
      }
    });
  }
}

void DrawBevelBox(QPainter& painter, const QRect& rect, bool bVertical, const QColor& fillStart,
                  const QColor& fillEnd, const QColor& frameStart, const QColor& frameEnd, const QColor& innerStart,
                  const QColor& innerEnd, uint32_t dwOpenSides) {
  DrawBox(painter, rect, bVertical, fillStart, fillEnd, frameStart, frameEnd, innerStart, innerEnd, dwOpenSides);
}

void DrawReversedBevelBox(QPainter& painter, const QRect& rect, bool bVertical, const QColor& fillStart,
                          const QColor& fillEnd, const QColor& frameStart, const QColor& frameEnd,
                          const QColor& innerStart, const QColor& innerEnd, uint32_t dwOpenSides) {
  // Only the fill colours trade places; the frames keep their direction.
  DrawBox(painter, rect, bVertical, fillEnd, fillStart, frameStart, frameEnd, innerStart, innerEnd, dwOpenSides);
}

void DrawRaisedBar(QPainter& painter, const QRect& rect, bool bVertical, const QColor& colour,
                   const QColor& highlight, uint32_t dwOpenSides) {
  const BarColours c = MakeBarColours(colour, highlight);
  // The fill brightens from dark to colour while the frame darkens from highlight, so the two
  // gradients run against each other.
  DrawBevelBox(painter, rect, bVertical, c.dark, colour, highlight, c.darkHighlight, c.innerStart, c.innerEnd,
               dwOpenSides);
}

void DrawSunkenBar(QPainter& painter, const QRect& rect, bool bVertical, const QColor& colour,
                   const QColor& highlight, uint32_t dwOpenSides) {
  const BarColours c = MakeBarColours(colour, highlight);
  // Takes the same arguments as the raised bar; the callee swaps the fill, so here it runs from
  // colour to dark and follows the frame.
  DrawReversedBevelBox(painter, rect, bVertical, c.dark, colour, highlight, c.darkHighlight, c.innerStart,
                       c.innerEnd, dwOpenSides);
}

void DrawGradientBar(QPainter& painter, const QRect& rect, bool bVertical, const QColor& colour) {
  DrawGradientRect(painter, rect, bVertical, ShadeColor(colour, kDarkPercent), colour);
}
