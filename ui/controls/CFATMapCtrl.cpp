/*
 * Draws the map from four client-sized images: a background with the grid, a layer of coloured
 * cells, a layer of highlighted cells, and the image composed from them at each paint.
 * CreateImages lays out the grid and makes the images, Start fills them and starts the blink
 * timer, and Refresh later redraws the two cell layers from the attached model. Attach and
 * CreateImages have to come before Start, because the drawing methods return early without images
 * and leave the cells out without a model. Until the images exist and the map is marked ready,
 * painting shows a status text instead. Progress events of the map's own range are passed on to a
 * second sink.
 */
#include "ui/controls/CFATMapCtrl.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

#include "app/Cfg.h"
#include "app/StringTable.h"
#include "defrag/FATGfx.h"
#include "platform/Clock.h"
#include "resources/StringIds.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/FontCache.h"

namespace {

const QColor kGridColour(91, 91, 91);
const QColor kGridDotLight(192, 192, 192);
const QColor kGridDotDark(128, 128, 128);
const QColor kShadowColour(192, 192, 192);

// Black is the neutral colour here: paintEvent combines the layers with a bitwise OR, so black
// pixels leave what lies below unchanged.
QImage MakeLayer(const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  return image;
}

}  // namespace

// A negative refresh time is raised to 0 before the cast; -1 would otherwise become 4294967295 and
// block every unforced refresh.
CFATMapCtrl::CFATMapCtrl(QWidget* pParent)
    : QWidget(pParent),
      m_nCellWidth(CControlScale::Scaled(g_Cfg.fatMap.nCellSize) + 1),
      m_nCellHeight(m_nCellWidth),
      FATBmp_RefreshTime(static_cast<uint32_t>(std::max(0, g_Cfg.fatMap.nRefreshTime))) {
  // Qt no longer erases the widget before a paint, so both branches of paintEvent have to cover
  // the client area themselves.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_blinkTimer.setInterval(kBlinkPeriodMs);
  connect(&m_blinkTimer, &QTimer::timeout, this, &CFATMapCtrl::OnBlink);
}

void CFATMapCtrl::Attach(CFATGfx* pModel) {
  m_pModel = pModel;
  if (pModel) pModel->AttachSink(this);
}

void CFATMapCtrl::SetNotAvailable(bool bNotAvailable) {
  m_bNotAvailable = bNotAvailable;
  update();
}

void CFATMapCtrl::SetReady(bool bReady) {
  m_bReady = bReady;
  update();
}

void CFATMapCtrl::ShowHighlight(bool bShow) {
  m_bShowHighlight = bShow;
  update();
}

// Each cell takes its own size plus one grid line, and one more line closes the grid. With cells
// of 8 the pitch is 9: a width of 98 gives 10 columns, a grid 91 wide and an offset of 3. A width
// of 99 gives 11 columns and a grid of 100, one pixel wider than the client, with the offset
// truncated to 0.
void CFATMapCtrl::ComputeGrid() {
  const int nPitchX = m_nCellWidth + 1, nPitchY = m_nCellHeight + 1;
  m_nColumns = width() / nPitchX;
  m_nRows = height() / nPitchY;
  const int nGridWidth = m_nColumns * nPitchX + 1, nGridHeight = m_nRows * nPitchY + 1;
  m_nOffsetX = (width() - nGridWidth) / 2;
  m_nOffsetY = (height() - nGridHeight) / 2;
  m_gridRect = QRect(m_nOffsetX, m_nOffsetY, nGridWidth, nGridHeight);
}

// A client size without area yields null images and so false; the widget then keeps painting its
// status text.
bool CFATMapCtrl::CreateImages() {
  ComputeGrid();
  m_composed = MakeLayer(size());
  m_background = MakeLayer(size());
  m_cells = MakeLayer(size());
  m_highlight = MakeLayer(size());
  m_bImagesCreated = !m_composed.isNull() && !m_background.isNull() && !m_cells.isNull() && !m_highlight.isNull();
  return m_bImagesCreated;
}

QRect CFATMapCtrl::CellRect(uint32_t dwCell) const {
  // Without columns the division below would be by zero.
  if (m_nColumns == 0) return {};
  const int nColumn = static_cast<int>(dwCell % m_nColumns), nRow = static_cast<int>(dwCell / m_nColumns);
  // The extra 1 steps over the grid line before the cell. With 11 columns and cells of 8, cell 13
  // is column 2, row 1, and starts 19 pixels right of the grid's left edge and 10 below its top.
  return QRect(m_nOffsetX + (m_nCellWidth + 1) * nColumn + 1, m_nOffsetY + (m_nCellHeight + 1) * nRow + 1,
               m_nCellWidth, m_nCellHeight);
}

// The order of the tests is the priority when several flags are set: a move's destination hides
// its source, and both hide the cell's state. A cell with no flags, or with none of those tested,
// takes the grid colour and blends into the background.
QColor CFATMapCtrl::CellColour(uint8_t flags) {
  if (flags & CFATGfx::kCellMoveDestination) return QColor(255, 0, 0);
  if (flags & CFATGfx::kCellMoveSource) return QColor(0, 255, 0);
  if (flags == 0) return kGridColour;
  if (flags & CFATGfx::kCellBad) return QColor(255, 255, 0);
  if (flags & CFATGfx::kCellReserved) return QColor(255, 0, 128);
  if (flags & CFATGfx::kCellChainBreak) return QColor(0, 128, 255);
  if (flags & CFATGfx::kCellOccupied) return QColor(64, 0, 255);
  return kGridColour;
}

void CFATMapCtrl::DrawBackground() {
  if (!m_bImagesCreated) return;
  QPainter painter(&m_background);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.fillRect(m_gridRect, kGridColour);
  // Cells past the volume's end stay white.
  if (m_pModel) {
    const uint32_t dwEnd = std::min(m_pModel->GetMapSize(), GetCellCount());
    for (uint32_t i = m_pModel->GetUsedCells(); i < dwEnd; ++i) painter.fillRect(CellRect(i), Qt::white);
  }
  // A client size one short of the pitch leaves the closing grid line
  // outside the image.
  const QRect dots = m_gridRect.intersected(rect());
  const int nRight = dots.x() + dots.width(), nBottom = dots.y() + dots.height();
  // There is one more line than there are rows, to close the grid at the bottom; the columns below
  // work the same way.
  for (int r = 0; r <= m_nRows; ++r) {
    const int y = m_nOffsetY + (m_nCellHeight + 1) * r;
    if (y >= nBottom) continue;
    for (int x = dots.x(); x < nRight; x += 2) {
      m_background.setPixelColor(x, y, kGridDotLight);
      if (x + 1 < nRight) m_background.setPixelColor(x + 1, y, kGridDotDark);
    }
  }
  for (int c = 0; c <= m_nColumns; ++c) {
    const int x = m_nOffsetX + (m_nCellWidth + 1) * c;
    if (x >= nRight) continue;
    for (int y = dots.y(); y < nBottom; y += 2) {
      m_background.setPixelColor(x, y, kGridDotLight);
      if (y + 1 < nBottom) m_background.setPixelColor(x, y + 1, kGridDotDark);
    }
  }
}

void CFATMapCtrl::DrawCells() {
  if (!m_bImagesCreated) return;
  m_cells.fill(Qt::black);
  if (!m_pModel) return;
  QPainter painter(&m_cells);
  // The model's map and the grid may differ in size, so the loop stops at the smaller of the two.
  const uint32_t dwEnd = std::min(m_pModel->GetMapSize(), GetCellCount());
  for (uint32_t i = 0; i < dwEnd; ++i) painter.fillRect(CellRect(i), CellColour(m_pModel->GetCell(i)));
}

void CFATMapCtrl::DrawHighlight() {
  if (!m_bImagesCreated) return;
  m_highlight.fill(Qt::black);
  if (!m_pModel) return;
  QPainter painter(&m_highlight);
  const uint32_t dwEnd = std::min(m_pModel->GetMapSize(), GetCellCount());
  for (uint32_t i = 0; i < dwEnd; ++i) {
    const uint8_t flags = m_pModel->GetCell(i);
    if (!(flags & CFATGfx::kCellHighlighted)) continue;
    // The white frame covers exactly the grid lines round the cell, as neighbouring cells are one
    // pixel apart, so it does not paint over a neighbour.
    painter.fillRect(CellRect(i).adjusted(-1, -1, 1, 1), Qt::white);
    painter.fillRect(CellRect(i), CellColour(flags));
  }
}

// The background is drawn here and not in Refresh, so the model must already know its used cells
// when this is called.
void CFATMapCtrl::Start() {
  DrawBackground();
  m_bReady = true;
  DrawCells();
  DrawHighlight();
  m_blinkTimer.start();
  update();
}

void CFATMapCtrl::Refresh(bool bForce) {
  if (!m_pModel) return;
  const uint32_t dwNow = platform::Clock::TickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32. Forcing skips both the time test and the change test.
  if (!bForce && (dwNow - m_dwLastRefresh <= FATBmp_RefreshTime || !m_pModel->GetChanged())) return;
  if (m_pNotifySink) m_pNotifySink->Notify("", "", 0, 0, kEventMapRefresh, 0, 0);
  DrawCells();
  DrawHighlight();
  update();
  // Lets the pending paint happen while a long operation keeps the event loop waiting. Other event
  // handlers can run here too, before Refresh returns.
  QCoreApplication::processEvents();
  m_dwLastRefresh = dwNow;
  m_pModel->SetChanged(false);
}

void CFATMapCtrl::Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal,
                         uint32_t dwEvent, uint32_t dwValue1, uint32_t dwValue2) {
  // Events outside the map's range are dropped, so the second sink receives map events alone.
  if (dwEvent < kEventMapScanStart || dwEvent > kEventMapRefresh || !m_pNotifySink) return;
  m_pNotifySink->Notify(pszText1, pszText2, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
}

void CFATMapCtrl::OnBlink() {
  // The phase keeps turning while blinking is off; paintEvent then ignores it and shows the
  // highlight steadily.
  m_bBlinkPhase = !m_bBlinkPhase;
  if (!m_bBlinking) return;
  update();
  QCoreApplication::processEvents();
}

void CFATMapCtrl::DrawStatus(QPainter& painter) {
  // The status can be painted before CreateImages has run, so the grid rectangle is worked out
  // here as well.
  ComputeGrid();
  painter.fillRect(rect(), Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(m_gridRect.adjusted(0, 0, -1, -1));
  if (const QFont* pFont = GetCachedFont(CControlScale::IsHighResolution() ? kFontBold6 : kFont7)) {
    painter.setFont(*pFont);
  }
  const QString text =
      QString::fromStdString(LoadStringText(m_bNotAvailable ? kStrMapNotAvailable : kStrMapAnalyzing));
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  painter.setPen(kShadowColour);
  painter.drawText(m_gridRect.translated(1, 1), flags, text);
  painter.setPen(Qt::black);
  painter.drawText(m_gridRect, flags, text);
}

void CFATMapCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!m_bReady || !m_bImagesCreated) {
    DrawStatus(painter);
    return;
  }
  // Every paint starts from a fresh copy, since an OR can add bits but not clear them: a highlight
  // left from the last phase could not be removed.
  m_composed = m_background.copy();
  {
    QPainter compose(&m_composed);
    // Cell colours mix with the grid colour below them: red (255, 0, 0) over (91, 91, 91) shows as
    // (255, 91, 91).
    compose.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    compose.drawImage(0, 0, m_cells);
    if (m_bShowHighlight && (m_bBlinkPhase || !m_bBlinking)) compose.drawImage(0, 0, m_highlight);
  }
  painter.drawImage(0, 0, m_composed);
}
