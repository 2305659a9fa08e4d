// Pictures of the owner-drawn controls for review, on a low- and a
// high-resolution screen. Disabled in normal runs; make them with
//   klemmick_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*ScreenshotControls*'
// The files land in screenshots/ of the build folder.

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

#include "app/IProgressSink.h"
#include "platform/TestHooks.h"
#include "ui/CChartCtrl.h"
#include "ui/CFATMapCtrl.h"
#include "ui/CFlatButton.h"
#include "ui/CGradientProgressCtrl.h"
#include "ui/CHeaderBarCtrl.h"
#include "ui/CSortListCtrl.h"
#include "ui/CWaitWindow.h"
#include "ui/ControlScale.h"
#include "ui/FontCache.h"
#include "ui/IFATMapModel.h"
#include "ui/UiIcons.h"

namespace {

int S(int n) { return CControlScale::Scaled(n); }

// A small volume: files in runs, some broken chains, a reserved area at
// the start, one bad cell, a move in progress and a highlighted file.
class DemoMap : public IFATMapModel {
 public:
  // Nine tenths of the map are in use and the rest stays 0. From cell 12 on, the pattern repeats
  // every 37 cells: remainders 0 to 18 are occupied, 19 is a chain break and 20 to 36 are free.
  // The fixed positions below need a map of at least 206 cells.
  explicit DemoMap(uint32_t nSize) : m_cells(nSize, 0), m_nUsed(nSize * 9 / 10) {
    for (uint32_t i = 0; i < m_nUsed; ++i) {
      if (i < 12) m_cells[i] = kCellReserved;
      else if (i % 37 < 20) m_cells[i] = (i % 37 == 19) ? kCellChainBreak : kCellOccupied;
    }
    m_cells[m_nUsed / 2] = kCellBad;
    // These marks are flags ORed onto the cell, so its state stays readable beneath them: cell 204
    // has remainder 19 and is both a chain break and highlighted. The bad cell above replaces the
    // state instead.
    m_cells[100] |= kCellMoveSource;
    m_cells[m_nUsed - 40] |= kCellMoveDestination;
    for (uint32_t i = 200; i < 206; ++i) m_cells[i] |= kCellHighlighted;
  }
  // An index past the end reads as 0, the value of a free cell.
  uint8_t GetCell(uint32_t i) const override { return i < m_cells.size() ? m_cells[i] : 0; }
  uint32_t GetUsedCells() const override { return m_nUsed; }
  uint32_t GetMapSize() const override { return static_cast<uint32_t>(m_cells.size()); }
  bool GetChanged() const override { return false; }
  void SetChanged(bool) override {}
  void AttachSink(IProgressSink*) override {}

 private:
  std::vector<uint8_t> m_cells;
  uint32_t m_nUsed;
};

QString OutputFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
  // The folder must exist before canonicalPath() is called, which returns an empty string for a
  // missing path.
  QDir().mkpath(folder);
  return QDir(folder).canonicalPath();
}

void Save(QWidget& widget, const QString& name, const QString& suffix) {
  const QString path = OutputFolder() + "/" + name + "-" + suffix + ".png";
  // grab() paints the widget into a pixmap whether or not it is on screen. A failed save is
  // reported but does not stop the remaining pictures.
  EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

void AddButton(QWidget* pSheet, const QRect& rect, const QString& text, UiIcon icon, int nAlign) {
  auto* pButton = new CFlatButton(pSheet);
  pButton->setGeometry(rect);
  pButton->setText(text);
  const int nIcon = S(16);
  pButton->SetIcon(DrawUiIcon(icon, nIcon, true), nIcon, nIcon, DrawUiIcon(icon, nIcon), nIcon, nIcon);
  pButton->SetAlign(nAlign, false);
  SetControlFont(kFont8, pButton);
}

// Builds one sheet from top to bottom, with y as the running position: header bar, buttons, two
// progress bars, chart, list and map. Sizes go through S(), so the same code serves both
// resolutions. The sheet owns the controls made with new and deletes them with itself.
void RenderSheet(int nWidth, int nHeight) {
  const QString suffix = QString("%1x%2").arg(nWidth).arg(nHeight);
  QWidget sheet;
  sheet.resize(nWidth, nHeight);
  sheet.setAutoFillBackground(true);
  const int w = nWidth - S(8);
  const int x = S(4);

  auto* pBar = new CHeaderBarCtrl(&sheet);
  pBar->Create(CHeaderBarCtrl::kStyleFlat | CHeaderBarCtrl::kStyleList, QRect(0, 0, nWidth, S(24)), &sheet, 102);
  QPixmap strip(S(16) * 3, S(16));
  // A new pixmap has undefined contents, so it is cleared before the icons are drawn with gaps of
  // transparency around them.
  strip.fill(Qt::transparent);
  {
    // The inner block ends the painter before the strip is handed to the header bar.
    QPainter painter(&strip);
    painter.drawPixmap(0, 0, DrawUiIcon(UiIcon::kDefragment, S(16)));
    painter.drawPixmap(S(16), 0, DrawUiIcon(UiIcon::kTool, S(16)));
    painter.drawPixmap(S(32), 0, DrawUiIcon(UiIcon::kInformation, S(16)));
  }
  pBar->SetBitmap(3, strip, false);
  pBar->AddLeftButton(0, -1, 1, 0, 0);
  pBar->AddRightButton(1, -1, 2, CHeaderBarCtrl::kButtonDropDown, 0);
  pBar->AddRightButton(2, -1, 3, 0, 0);

  // Four buttons share the width with three gaps of two units. With w = 232 each is (232 - 6) / 4
  // = 56 wide, and the row takes 230.
  const int nButtonWidth = (w - S(6)) / 4;
  int y = S(28);
  AddButton(&sheet, QRect(x, y, nButtonWidth, S(22)), "Next", UiIcon::kArrowRight, CFlatButton::kAlignRight);
  AddButton(&sheet, QRect(x + (nButtonWidth + S(2)), y, nButtonWidth, S(22)), "Back", UiIcon::kArrowLeft,
            CFlatButton::kAlignLeft);
  auto* pCheck = new CFlatButton(&sheet);
  pCheck->setGeometry(x + 2 * (nButtonWidth + S(2)), y, nButtonWidth, S(22));
  pCheck->setText("Files");
  pCheck->SetCheckBoxMode(true);
  pCheck->setChecked(true);
  SetControlFont(kFont8, pCheck);
  auto* pDisabled = new CFlatButton(&sheet);
  pDisabled->setGeometry(x + 3 * (nButtonWidth + S(2)), y, nButtonWidth, S(22));
  pDisabled->setText("Cancel");
  pDisabled->setEnabled(false);
  SetControlFont(kFont8, pDisabled);

  // The clock is held at 1000 while the positions are set and moved to 11000 before painting. The
  // bars thus see the same 10000 ticks go by in every run, and their pictures do not depend on the
  // machine's speed.
  platform::TestHooks::SetTickCount(1000);
  y += S(26);
  auto* pProgress = new CGradientProgressCtrl(&sheet);
  pProgress->setGeometry(x, y, w, S(16));
  pProgress->SetPos(50);
  auto* pPlain = new CGradientProgressCtrl(&sheet);
  pPlain->setGeometry(x, y + S(20), w, S(16));
  pPlain->SetBarColor(QColor(0, 0, 160));
  pPlain->SetBkColor(QColor(255, 255, 255));
  pPlain->SetTextColor(QColor());
  pPlain->SetPos(30);
  platform::TestHooks::SetTickCount(11000);

  y += S(40);
  auto* pChart = new CChartCtrl(&sheet);
  pChart->setGeometry(x, y, w, S(96));
  pChart->CreateSurface();
  pChart->SetAxis(29, 5, 0, "", "%", Qt::white, false);
  const char* sizes[] = {"512", "1K", "2K", "4K*", "8K", "16K", "32K", "64K"};
  const double slack[] = {0.4, 0.9, 1.7, 3.5, 6.8, 11.9, 16.0, 19.7};
  // Both scales double from point to point: 12 << i runs from 12 KB at the first size to 1536 KB
  // at the eighth.
  for (int i = 0; i < 8; ++i) pChart->AddPoint(QString("%1 KB").arg(12 << i), sizes[i], slack[i]);
  pChart->Update();

  y += S(100);
  auto* pList = new CSortListCtrl(&sheet);
  pList->setGeometry(x, y, w, S(64));
  SetControlFont(nWidth > 240 ? kFont6 : kFont7, pList);
  pList->SetExtendedStyle(CSortListCtrl::kExCheckBoxes | CSortListCtrl::kExFullRowSelect);
  pList->SetAlternateColors(true);
  pList->InsertColumn(-1, "Name:", Qt::AlignLeft, S(90));
  pList->InsertColumn(-1, "Size:", Qt::AlignRight, S(60));
  // As plain text "1.50 MB" would sort before "900 bytes", so the column is given its kind before
  // Sort(1) is called.
  pList->SetColumnKind(1, CSortListCtrl::kKindSize);
  const char* names[][2] = {{"pocket.mdb", "1.50 MB"}, {"notes.txt", "900 bytes"}, {"photo.jpg", "212.40 KB"}};
  for (const auto& row : names) pList->SetItemText(pList->InsertItem(-1, row[0]), 1, row[1]);
  pList->Sort(1);
  pList->SetCheck(0, true);

  y += S(68);
  auto* pMap = new CFATMapCtrl(&sheet);
  // The map takes the height left over: 320 - 262 - 4 = 54 units on the low-resolution sheet.
  pMap->setGeometry(x, y, w, nHeight - y - S(4));
  pMap->CreateImages();
  // The cell count is asked for after the geometry is set and the images are made, so that the
  // model has as many cells as the control shows.
  DemoMap model(pMap->GetCellCount());
  pMap->Attach(&model);
  // With blinking off, the marked cells look the same whenever the picture is taken.
  pMap->SetBlinking(false);
  pMap->Start();

  sheet.show();
  QCoreApplication::processEvents();
  Save(sheet, "controls", suffix);
  Save(*pChart, "chart", suffix);
  Save(*pMap, "fatmap", suffix);
  // Gives the real clock back, as the hook would otherwise stay set for whatever runs later in
  // this process.
  platform::TestHooks::SetTickCount(std::nullopt);

  CWaitWindow wait;
  wait.SetTexts("Please wait...", "Loading report data...");
  wait.Show();
  Save(wait, "waitwindow", suffix);
}

}  // namespace

TEST(ScreenshotControls, DISABLED_RenderEveryControl) {
  for (bool bHigh : {false, true}) {
    // The scale is set before the sheet is built because S() reads it at each call. It is shared
    // by the whole process, so the low resolution is restored after the loop.
    CControlScale::SetHighResolution(bHigh);
    RenderSheet(bHigh ? 480 : 240, bHigh ? 640 : 320);
  }
  CControlScale::SetHighResolution(false);
}
