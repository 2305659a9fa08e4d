/*
 * Paints the picker's pictures in code, on a transparent background, whenever they are asked for;
 * nothing is cached. Both public functions pass a lambda to Paint, which sets up a scaled painter
 * and runs it, and the lambda picks the helper that draws the shapes. The helpers set their own
 * pen and brush, and later shapes cover earlier ones, so the order of the calls inside them
 * matters.
 */
#include "picker/StockImages.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/Text.h"

namespace {

// Pictures are drawn on a 16 by 16 grid and scaled to the size asked for.
constexpr qreal kGrid = 16.0;
constexpr std::string_view kProgramExtension = ".exe";

const QColor kOutline(0x40, 0x40, 0x40);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kFolderBack(0xE0, 0xB0, 0x30);
const QColor kFolderFront(0xF8, 0xD8, 0x60);
const QColor kAccent(0x20, 0x60, 0xC0);
const QColor kScreenOff(0x50, 0x70, 0x60);
const QColor kScreenOn(0x90, 0xE0, 0xB0);

// The folded corner takes a third of the width. For the 9 by 13 page at (3.5, 1.5) the fold is 3,
// so text lines start at y 6.5 and, in steps of 2, end at 12.5, clear of the bottom edge at 14.5.
void DrawPage(QPainter& p, const QRectF& r, bool bLines) {
  const qreal fold = r.width() / 3;
  QPainterPath page;
  page.moveTo(r.topLeft());
  page.lineTo(r.right() - fold, r.top());
  page.lineTo(r.right(), r.top() + fold);
  page.lineTo(r.bottomRight());
  page.lineTo(r.bottomLeft());
  page.closeSubpath();
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(kPaper);
  p.drawPath(page);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
  if (!bLines) return;
  p.setPen(QPen(kAccent, 0.8));
  for (qreal y = r.top() + fold + 2; y < r.bottom() - 1; y += 2)
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// The back with its tab goes first and the front is laid over it. When open, the front leans to
// the right, which leaves a strip of the back visible on the left.
void DrawFolder(QPainter& p, bool bOpen) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(kFolderBack);
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6, 3.5);
  back.lineTo(7.5, 5);
  back.lineTo(14.5, 5);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(kFolderFront);
  if (bOpen) {
    p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13, 13.5}, {1.5, 13.5}}));
  } else {
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
  }
}

// A small sign on a folder's front, inside the 6 by 6 area at (8, 7).
void DrawBadge(QPainter& p, FSStockImage image) {
  const QRectF area(8, 7, 6, 6);
  p.setPen(QPen(kAccent, 0.9));
  p.setBrush(Qt::NoBrush);
  switch (image) {
    case kImageMyDocuments:
      // DrawPage replaces the pen and brush set above, so this badge has the outline colour.
      DrawPage(p, area, false);
      break;
    case kImageMyMusic:
      p.setBrush(kAccent);
      p.drawEllipse(QRectF(8.5, 10.5, 2.2, 2));
      p.drawLine(QPointF(10.6, 11.5), QPointF(10.6, 7.5));
      p.drawLine(QPointF(10.6, 7.5), QPointF(13, 8.5));
      break;
    case kImageMyPictures:
      p.setBrush(kPaper);
      p.drawRect(area);
      p.setBrush(kAccent);
      p.drawPolygon(QPolygonF({{8.5, 12.5}, {10.5, 9.5}, {12, 11}, {13.5, 12.5}}));
      break;
    case kImageWindows:
      p.setBrush(kPaper);
      p.drawRect(area);
      // These numbers go through drawLine's integer overload. The centre is (11, 10) and the edges
      // are whole, so nothing is lost; an area at half coordinates would have its cross shifted.
      p.drawLine(area.center().x(), area.top(), area.center().x(), area.bottom());
      p.drawLine(area.left(), area.center().y(), area.right(), area.center().y());
      break;
    case kImageMyVideos:
      p.setBrush(kOutline);
      p.drawRect(area);
      p.setPen(QPen(kPaper, 0.8));
      // Holes along both edges of the film, at x 9, 11 and 13.
      for (qreal x = area.left() + 1; x < area.right(); x += 2) {
        p.drawPoint(QPointF(x, area.top() + 1));
        p.drawPoint(QPointF(x, area.bottom() - 1));
      }
      break;
    case kImageProgramFiles:
      p.setBrush(kPaper);
      p.drawRect(area);
      p.setBrush(kAccent);
      p.drawRect(QRectF(area.left(), area.top(), area.width(), 1.5));
      break;
    case kImageApplicationData:
      p.setBrush(kPaper);
      p.drawEllipse(QRectF(8.5, 7, 5, 2));
      p.drawLine(QPointF(8.5, 8), QPointF(8.5, 12));
      p.drawLine(QPointF(13.5, 8), QPointF(13.5, 12));
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
      // this is the lower half of the ellipse. It joins the side lines at y 12, the ellipse's
      // middle.
      p.drawArc(QRectF(8.5, 11, 5, 2), 180 * 16, 180 * 16);
      break;
    case kImageTemplates:
      p.setPen(QPen(kAccent, 0.9, Qt::DashLine));
      p.setBrush(kPaper);
      p.drawRect(area);
      break;
    default:
      break;
  }
}

void DrawDevice(QPainter& p, bool bOpen) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(QColor(0xB0, 0xB8, 0xC8));
  p.drawRoundedRect(QRectF(3.5, 1.5, 9, 13), 1.5, 1.5);
  p.setBrush(bOpen ? kScreenOn : kScreenOff);
  p.drawRect(QRectF(5, 3, 6, 7));
  p.setBrush(kAccent);
  p.drawEllipse(QRectF(7, 11.5, 2, 2));
}

void DrawProgram(QPainter& p) {
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(kPaper);
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setBrush(kAccent);
  p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
}

// Runs draw on a new square pixmap. A QPixmap starts with undefined content, so it must be filled
// before painting. The scale makes one unit a sixteenth of the side: at 32 pixels the factor is 2
// and a 0.8 pen becomes 1.6 pixels wide. kGrid is a qreal, so 24 pixels gives 1.5, not 1.
template <typename Draw>
QPixmap Paint(int nSize, Draw draw) {
  QPixmap pixmap(nSize, nSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(nSize / kGrid, nSize / kGrid);
  draw(painter);
  return pixmap;
}

}  // namespace

QPixmap DrawStockImage(FSStockImage image, int nSize) {
  return Paint(nSize, [image](QPainter& p) {
    switch (image) {
      case kImageFile:
        DrawPage(p, QRectF(3.5, 1.5, 9, 13), false);
        break;
      case kImageFolder:
      case kImageFolderOpen:
        DrawFolder(p, image == kImageFolderOpen);
        break;
      case kImageDevice:
      case kImageDeviceOpen:
        DrawDevice(p, image == kImageDeviceOpen);
        break;
      default:
        // The badge needs the closed folder beneath it: that front spans x 1.5 to 14.5 and y 6.5
        // to 13.5, which encloses the badge area. A value DrawBadge has no case for ends up as the
        // plain folder.
        DrawFolder(p, false);
        DrawBadge(p, image);
        break;
    }
  });
}

QPixmap DrawShellFileIcon(std::string_view path, int nSize) {
  // The length test must come first: for a shorter path the unsigned subtraction would wrap and
  // substr would throw. Only the text of the path is looked at, so the file need not exist.
  const bool bProgram = path.size() >= kProgramExtension.size() &&
                        platform::EqualsNoCase(path.substr(path.size() - kProgramExtension.size()), kProgramExtension);
  return Paint(nSize, [bProgram](QPainter& p) {
    if (bProgram) {
      DrawProgram(p);
    } else {
      DrawPage(p, QRectF(3.5, 1.5, 9, 13), true);
    }
  });
}
