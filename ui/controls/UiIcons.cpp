/*
 * Draws the interface icons as vector shapes, so any size comes from the same code. DrawUiIcon
 * prepares a transparent pixmap and scales its painter, then DrawPicture picks the shapes for the
 * icon in grid coordinates. The helpers set the pen and brush they need and leave them set, so
 * each step must choose its own before drawing. Later shapes cover earlier ones, which makes the
 * order within a picture significant. A pressed icon is darkened at the end.
 */
#include "ui/controls/UiIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Pictures are drawn on a 32 x 32 grid and scaled to the asked size.
constexpr double kGrid = 32.0;

const QColor kBlue(0, 0, 156);
const QColor kGreen(0, 150, 0);
const QColor kRed(200, 0, 0);
const QColor kAmber(240, 180, 0);
const QColor kGrey(96, 96, 96);

void Badge(QPainter& p, const QColor& colour) {
  // The circle stops 2 units short of the grid edge, which leaves room for the outline: half of
  // its width falls outside the shape.
  p.setPen(QPen(colour.darker(140), 1.5));
  p.setBrush(colour);
  p.drawEllipse(QRectF(2, 2, 28, 28));
}

void Glyph(QPainter& p, const QString& text, const QColor& colour) {
  QFont font("Tahoma");
  font.setBold(true);
  // Counted in grid units, because the painter's scale applies to text too; in a 16-pixel icon
  // this is 10 pixels high.
  font.setPixelSize(20);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRectF(0, 0, kGrid, kGrid), Qt::AlignCenter, text);
}

void Stroke(QPainter& p, const QColor& colour, double width, const QPainterPath& path) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // These paths are open, and QPainter would close and fill them with whatever brush the previous
  // shape left.
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// dx shifts the mark sideways so that two can stand next to each other: -4 and 3 span x from 2 to
// 22 and from 9 to 29.
QPainterPath CheckPath(double dx) {
  QPainterPath path;
  path.moveTo(6 + dx, 17);
  path.lineTo(13 + dx, 24);
  path.lineTo(26 + dx, 8);
  return path;
}

QPainterPath CrossPath(double dx) {
  QPainterPath path;
  // Two separate strokes; the second moveTo lifts the pen, so no line joins them.
  path.moveTo(8 + dx, 8);
  path.lineTo(24 + dx, 24);
  path.moveTo(24 + dx, 8);
  path.lineTo(8 + dx, 24);
  return path;
}

QPainterPath ArrowPath(bool bRight) {
  QPainterPath path;
  // The left arrow mirrors the right one about x = 16, so each pair of values adds up to 32.
  const double tip = bRight ? 26 : 6;
  const double tail = bRight ? 6 : 26;
  const double head = bRight ? 17 : 15;
  path.moveTo(tail, 16);
  path.lineTo(tip, 16);
  path.moveTo(head, 7);
  path.lineTo(tip, 16);
  path.lineTo(head, 25);
  return path;
}

void Document(QPainter& p, const QRectF& r, const QColor& fill) {
  p.setPen(QPen(kGrey, 1.2));
  p.setBrush(fill);
  p.drawRect(r);
  for (double y = r.top() + 4; y < r.bottom() - 2; y += 4) p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void FolderShape(QPainter& p, const QRectF& r, const QColor& fill) {
  p.setPen(QPen(fill.darker(160), 1.2));
  p.setBrush(fill);
  // The tab is a fifth of the height, but the body starts at 15 percent and is drawn second, so it
  // hides the tab's lower edge. For a folder 20 units high at y = 6, the tab ends at 10 and the
  // body begins at 9.
  p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.4, r.height() * 0.2));
  p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.15, r.width(), r.height() * 0.85));
}

void KeyShape(QPainter& p, const QColor& colour) {
  p.setPen(QPen(colour.darker(150), 1.5));
  p.setBrush(colour);
  p.drawEllipse(QRectF(3, 10, 12, 12));
  // The shaft begins 1 unit inside the round head, so no gap shows between them.
  p.drawRect(QRectF(14, 14, 15, 4));
  p.drawRect(QRectF(23, 18, 3, 5));
}

// A tile with a gradient face, the background of the module icons.
void Tile(QPainter& p, const QColor& colour) {
  QLinearGradient gradient(0, 0, 0, kGrid);
  gradient.setColorAt(0, colour.lighter(150));
  gradient.setColorAt(1, colour);
  p.setPen(QPen(colour.darker(160), 1));
  p.setBrush(gradient);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
}

// A grid of cluster cells; bOrdered packs the used cells together.
void Cells(QPainter& p, bool bOrdered) {
  // Eight cells are set, as many as the ordered picture uses, so the two differ only in
  // arrangement.
  static const bool kScattered[16] = {1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0};
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 16; ++i) {
    const bool bUsed = bOrdered ? i < 8 : kScattered[i];
    p.setBrush(bUsed ? QColor(0, 0, 200) : QColor(255, 255, 255));
    // Cells are 4.4 wide at steps of 5.2, which leaves gaps of 0.8; the last column ends at 6 +
    // 15.6 + 4.4 = 26.
    p.drawRect(QRectF(6 + (i % 4) * 5.2, 6 + (i / 4) * 5.2, 4.4, 4.4));
  }
}

void DrawPicture(QPainter& p, UiIcon icon) {
  // A value without a case draws nothing and leaves the pixmap transparent.
  switch (icon) {
    case UiIcon::kInformation: Badge(p, QColor(40, 90, 220)); Glyph(p, "i", Qt::white); break;
    case UiIcon::kSuccess: Badge(p, kGreen); Stroke(p, Qt::white, 3.5, CheckPath(0)); break;
    case UiIcon::kWarning: {
      QPainterPath triangle;
      triangle.moveTo(16, 2);
      triangle.lineTo(30, 29);
      triangle.lineTo(2, 29);
      triangle.closeSubpath();
      p.setPen(QPen(kAmber.darker(150), 1.5));
      p.setBrush(kAmber);
      p.drawPath(triangle);
      Glyph(p, "!", Qt::black);
      break;
    }
    case UiIcon::kError: Badge(p, kRed); Stroke(p, Qt::white, 3.5, CrossPath(0)); break;
    case UiIcon::kTool: {
      p.setPen(QPen(kGrey, 5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 24), QPointF(20, 12));
      p.setPen(QPen(kGrey, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(17, 4, 11, 11));
      break;
    }
    case UiIcon::kFile: Document(p, QRectF(7, 3, 18, 26), Qt::white); break;
    case UiIcon::kFolder: FolderShape(p, QRectF(3, 6, 26, 20), QColor(250, 210, 90)); break;
    case UiIcon::kRegistryKey: KeyShape(p, QColor(230, 190, 40)); break;
    case UiIcon::kRegistryValue:
      p.setPen(QPen(kBlue, 1.2));
      p.setBrush(QColor(200, 220, 255));
      p.drawRect(QRectF(4, 8, 24, 16));
      Glyph(p, "ab", kBlue);
      break;
    case UiIcon::kArrowRight: Stroke(p, kBlue, 4, ArrowPath(true)); break;
    case UiIcon::kArrowLeft: Stroke(p, kBlue, 4, ArrowPath(false)); break;
    case UiIcon::kCheck: Stroke(p, kGreen, 4.5, CheckPath(0)); break;
    case UiIcon::kCross: Stroke(p, kRed, 4.5, CrossPath(0)); break;
    case UiIcon::kDoubleCheck:
      Stroke(p, kGreen, 3, CheckPath(-4));
      Stroke(p, kGreen, 3, CheckPath(3));
      break;
    case UiIcon::kDoubleCross:
      Stroke(p, kRed, 3, CrossPath(-4));
      Stroke(p, kRed, 3, CrossPath(3));
      break;
    case UiIcon::kRefresh: {
      QPainterPath arc;
      // arcTo would otherwise draw a line from the path's current position to the start of the
      // arc.
      arc.arcMoveTo(QRectF(6, 6, 20, 20), 90);
      // Path angles are whole degrees, counted counter-clockwise from three o'clock. The arc
      // starts at the top and sweeps 300, which leaves a gap of 60 at the upper right.
      arc.arcTo(QRectF(6, 6, 20, 20), 90, 300);
      // The arrowhead's corner, (16, 6), is the point where the arc starts.
      arc.moveTo(16, 2);
      arc.lineTo(16, 6);
      arc.lineTo(20, 6);
      Stroke(p, kGreen, 3.5, arc);
      break;
    }
    case UiIcon::kReport: Document(p, QRectF(6, 3, 20, 26), QColor(255, 255, 220)); break;
    case UiIcon::kLegend:
      p.setPen(Qt::NoPen);
      for (int i = 0; i < 3; ++i) {
        p.setBrush(i == 0 ? kBlue : i == 1 ? kRed : kGreen);
        p.drawRect(QRectF(5, 5 + i * 8, 6, 6));
        // fillRect ignores the pen and brush. The bar's middle, 8 in the first row, lines up with
        // that of the 6-unit square starting at 5.
        p.fillRect(QRectF(14, 7 + i * 8, 13, 2), kGrey);
      }
      break;
    case UiIcon::kBlocks: Cells(p, true); break;
    case UiIcon::kDelete:
      p.setPen(QPen(kGrey, 1.5));
      p.setBrush(QColor(220, 220, 220));
      p.drawRect(QRectF(8, 9, 16, 20));
      p.drawLine(QPointF(5, 7), QPointF(27, 7));
      // Drawn last so that the cross lies over the bin.
      Stroke(p, kRed, 2.5, CrossPath(0));
      break;
    case UiIcon::kFragmentation: Tile(p, QColor(90, 140, 230)); Cells(p, false); break;
    case UiIcon::kDefragment: Tile(p, QColor(60, 170, 90)); Cells(p, true); break;
    case UiIcon::kSlack:
      Tile(p, QColor(200, 120, 40));
      p.setPen(QPen(Qt::white, 1));
      p.setBrush(QColor(255, 240, 200));
      // drawPie counts in sixteenths of a degree, unlike QPainterPath. The pie runs
      // counter-clockwise from the top for three quarters, so the tile shows through at the upper
      // right.
      p.drawPie(QRectF(6, 6, 20, 20), 90 * 16, 270 * 16);
      break;
    case UiIcon::kFormat:
      Tile(p, QColor(190, 60, 60));
      p.setPen(QPen(kGrey, 1));
      p.setBrush(QColor(230, 230, 230));
      p.drawRect(QRectF(9, 6, 14, 20));
      p.setBrush(QColor(230, 190, 40));
      p.drawRect(QRectF(11, 8, 10, 4));
      break;
    case UiIcon::kDatabases:
      Tile(p, QColor(120, 90, 200));
      p.setPen(QPen(Qt::white, 1.2));
      p.setBrush(QColor(220, 210, 255));
      p.drawRect(QRectF(8, 10, 16, 14));
      // Both ellipses are centred on an edge of the rectangle, at y = 10 and y = 24, which rounds
      // the ends into a cylinder.
      p.drawEllipse(QRectF(8, 6, 16, 8));
      p.drawEllipse(QRectF(8, 20, 16, 8));
      break;
    case UiIcon::kDuplicates:
      Tile(p, QColor(40, 150, 160));
      Document(p, QRectF(6, 5, 13, 17), Qt::white);
      // Overlaps the first page and covers its lower right part.
      Document(p, QRectF(13, 10, 13, 17), Qt::white);
      break;
    case UiIcon::kBadLinks: {
      Tile(p, QColor(170, 170, 60));
      QPainterPath link;
      link.addRoundedRect(QRectF(4, 12, 12, 8), 4, 4);
      link.addRoundedRect(QRectF(17, 12, 12, 8), 4, 4);
      Stroke(p, Qt::white, 2.5, link);
      Stroke(p, kRed, 2, CrossPath(0));
      break;
    }
    case UiIcon::kLargeFiles: Tile(p, QColor(70, 110, 180)); Document(p, QRectF(7, 4, 18, 24), Qt::white); break;
    case UiIcon::kLargeFolders: Tile(p, QColor(70, 110, 180)); FolderShape(p, QRectF(5, 7, 22, 18), QColor(250, 210, 90)); break;
    case UiIcon::kNotifications: {
      Tile(p, QColor(210, 150, 40));
      QPainterPath bell;
      bell.moveTo(8, 23);
      bell.cubicTo(11, 20, 9, 7, 16, 7);
      bell.cubicTo(23, 7, 21, 20, 24, 23);
      // Closes the bell with a straight lower rim at y = 23, where the clapper is attached.
      bell.closeSubpath();
      p.setPen(QPen(Qt::white, 1.2));
      p.setBrush(QColor(255, 235, 150));
      p.drawPath(bell);
      p.drawEllipse(QRectF(14, 23, 4, 4));
      break;
    }
    case UiIcon::kCleanup:
      Tile(p, QColor(80, 160, 220));
      p.setPen(QPen(QColor(140, 90, 40), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(22, 5), QPointF(14, 19));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(240, 220, 120));
      // Painted after the handle so that the bristles cover its lower end.
      p.drawPolygon(QPolygonF({QPointF(9, 18), QPointF(19, 21), QPointF(14, 28), QPointF(5, 26)}));
      break;
    case UiIcon::kRegistryCleanup: Tile(p, QColor(150, 80, 150)); KeyShape(p, QColor(240, 200, 60)); break;
  }
}

}  // namespace

QPixmap DrawUiIcon(UiIcon icon, int nSize, bool bPressed) {
  QPixmap pixmap(nSize, nSize);
  // A new QPixmap has undefined contents, so it must be cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // For a size of 16 the factor is 0.5, so a stroke 4 units wide becomes 2 pixels.
  painter.scale(nSize / kGrid, nSize / kGrid);
  DrawPicture(painter, icon);
  if (bPressed) {
    // The rectangle below is in pixels, so the grid scale has to go first.
    painter.resetTransform();
    // SourceAtop keeps the pixmap's own alpha: the shade darkens the drawn shapes while the
    // background stays transparent. With the default mode the whole square would turn grey.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(pixmap.rect(), QColor(0, 0, 0, 80));
  }
  return pixmap;
}
