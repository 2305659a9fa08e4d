/*
 * Checks the controls by operating them directly and comparing their return values, texts and
 * grabbed pixels. Several controls take settings or the screen scale from global state as they are
 * built, so the tests set that state, build the control and put the state back before using it.
 * Time comes from a tick count set by hand, which makes estimates and throttling exact. The list
 * tests share a fixture with two columns, and the FAT map tests join the control to a cell model
 * and a sink that records events.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/Cfg.h"
#include "app/IProgressSink.h"
#include "defrag/FATGfx.h"
#include "fat/FATVolume.h"
#include "platform/TestHooks.h"
#include "ui/controls/CChartCtrl.h"
#include "ui/controls/CDeviceStyle.h"
#include "ui/controls/CFATMapCtrl.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CHeaderBarCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/DrawHelpers.h"
#include "ui/controls/LocalDateTime.h"
#include "ui/frame/CWaitWindow.h"

namespace {

// One day in milliseconds, the unit of the duration functions.
constexpr int64_t kDay = 86400000;

// An icon of a single colour, so that one pixel of a grabbed button tells which icon was drawn and
// where.
QPixmap Solid(const QColor& colour, int size = 16) {
  QPixmap pixmap(size, size);
  pixmap.fill(colour);
  return pixmap;
}

// Gives the clock back when the test ends, also when a failed ASSERT leaves it early; otherwise
// the fixed tick count would carry over into later tests.
class TickGuard {
 public:
  ~TickGuard() { platform::TestHooks::SetTickCount(std::nullopt); }
  void Set(uint32_t ticks) { platform::TestHooks::SetTickCount(ticks); }
};

}  // namespace

// ---- progress control -------------------------------------------------------

TEST(GradientProgressCtrlTest, DurationTexts) {
  struct Case {
    int64_t ms;
    const char* general;
    const char* progress;
  };
  // Durations are cut, not rounded: 59999 ms is still 59 seconds, and 61000 ms drops its odd
  // second. From an hour up, two units appear, even when the second is 0. The progress form
  // differs in the last row only: it still shows 5 days and 1 hour but gives up at 6 days.
  const Case cases[] = {
      {-1, "N/A", "N/A"},
      {0, "0 seconds", "0 seconds"},
      {1000, "1 second", "1 second"},
      {59999, "59 seconds", "59 seconds"},
      {61000, "1 minute", "1 minute"},
      {3660000, "1 hour, 1 minute", "1 hour, 1 minute"},
      {7200000, "2 hours, 0 minutes", "2 hours, 0 minutes"},
      {90000000, "1 day, 1 hour", "1 day, 1 hour"},
      {5 * kDay + 3600000, "5 days, 1 hour", "5 days, 1 hour"},
      {6 * kDay, "6 days, 0 hours", "N/A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CGradientProgressCtrl::FormatDuration(c.ms), c.general) << c.ms;
    EXPECT_EQ(CGradientProgressCtrl::FormatProgressDuration(c.ms), c.progress) << c.ms;
  }
}

// The work starts at tick 1000 and stands at 50 of 100 at tick 11000. That is 10000 ms elapsed for
// half the work, so 20000 ms in total and 10000 ms left.
TEST(GradientProgressCtrlTest, EstimatesFromTheStartTick) {
  TickGuard ticks;
  ticks.Set(1000);
  // The setting is read when the control is built: the two controls keep different texts although
  // the defaults are back before either is used.
  g_Cfg.controls.dwPrgCtrlShowTotalTime = 0;
  CGradientProgressCtrl passed;
  g_Cfg.controls.dwPrgCtrlShowTotalTime = 1;
  CGradientProgressCtrl total;
  g_Cfg.controls = CCfg::Defaults().controls;
  for (CGradientProgressCtrl* pCtrl : {&passed, &total}) pCtrl->SetPos(50);
  ticks.Set(11000);
  passed.EstimateTime();
  total.EstimateTime();
  EXPECT_EQ(passed.GetElapsedTime(), 10000);
  EXPECT_EQ(passed.GetTotalTime(), 20000);
  EXPECT_EQ(passed.GetRemainingTime(), 10000);
  EXPECT_EQ(passed.GetRemainingText().toStdString(), "10 seconds left");
  EXPECT_EQ(passed.GetTimeText().toStdString(), "10 seconds passed");
  EXPECT_EQ(total.GetTimeText().toStdString(), "20 seconds total");
}

// The time texts stand beside the percentage on a wide bar; a bar too
// narrow for them shows the percentage alone rather than texts over it.
TEST(GradientProgressCtrlTest, TimeTextsOnlyWhereTheyFit) {
  TickGuard ticks;
  // The plain control serves as the measure: if the timed one paints the same image, its time
  // texts were left out.
  for (const auto& [nWidth, bTimesShown] : {std::pair{400, true}, std::pair{120, false}}) {
    ticks.Set(1000);
    CGradientProgressCtrl timed;
    CGradientProgressCtrl plain;
    timed.ShowStatus(true);
    plain.ShowStatus(false);
    for (CGradientProgressCtrl* pCtrl : {&timed, &plain}) {
      pCtrl->resize(nWidth, 16);
      pCtrl->SetPos(50);
    }
    ticks.Set(11000);
    EXPECT_EQ(timed.grab().toImage() != plain.grab().toImage(), bTimesShown) << nWidth;
  }
}

TEST(GradientProgressCtrlTest, NoEstimateWithoutProgress) {
  TickGuard ticks;
  ticks.Set(5000);
  CGradientProgressCtrl ctrl;
  ticks.Set(9000);
  // At 0 there is nothing to project from, and at 100 there is nothing left to wait for, so both
  // give an unknown time and empty texts.
  for (int pos : {0, 100}) {
    ctrl.SetPos(pos);
    ctrl.EstimateTime();
    EXPECT_EQ(ctrl.GetRemainingTime(), CGradientProgressCtrl::kUnknownTime) << pos;
    EXPECT_TRUE(ctrl.GetRemainingText().isEmpty()) << pos;
    EXPECT_TRUE(ctrl.GetTimeText().isEmpty()) << pos;
  }
  ctrl.SetPos(10);
  // With a start at 5000, an unsigned difference would wrap round to 4294966296 ms; the control
  // has to report an unknown time instead.
  ticks.Set(4000);  // earlier than the start
  ctrl.EstimateTime();
  EXPECT_EQ(ctrl.GetElapsedTime(), CGradientProgressCtrl::kUnknownTime);
}

TEST(GradientProgressCtrlTest, PositionAboveTheRangeShowsAFullBar) {
  for (bool bGradient : {true, false}) {
    // Read as the control is built, so the defaults can return right after the constructor while
    // this control keeps its way of painting.
    g_Cfg.controls.dwPrgCtrlIsGradient = bGradient;
    CGradientProgressCtrl ctrl;
    g_Cfg.controls = CCfg::Defaults().controls;
    ctrl.ShowStatus(false);
    ctrl.resize(200, 20);
    ctrl.SetPos(100);
    const QImage full = ctrl.grab().toImage();
    ctrl.SetPos(150);
    EXPECT_EQ(ctrl.grab().toImage(), full) << bGradient;
    // Shows that the comparison can fail at all: a half-filled bar must not look like the full
    // one.
    ctrl.SetPos(50);
    EXPECT_NE(ctrl.grab().toImage(), full) << bGradient;
  }
}

TEST(GradientProgressCtrlTest, EmptyRangePaintsWithoutABar) {
  CGradientProgressCtrl ctrl;
  ctrl.resize(100, 20);
  // The range has a width of 0, so working out a percentage by plain division would divide by zero
  // while painting.
  ctrl.SetRange32(10, 10);
  ctrl.SetPos(10);
  EXPECT_FALSE(ctrl.grab().isNull());
}

// Each call returns the value it replaces. The step was 1 and becomes 5; StepIt moves 0 to 5,
// OffsetPos(-2) moves 5 to 3, and SetPos(7) hands back that 3.
TEST(GradientProgressCtrlTest, OperationsReturnThePreviousValues) {
  CGradientProgressCtrl ctrl;
  EXPECT_EQ(ctrl.SetStep(5), 1);
  EXPECT_EQ(ctrl.StepIt(), 0);
  EXPECT_EQ(ctrl.OffsetPos(-2), 5);
  EXPECT_EQ(ctrl.SetPos(7), 3);
  EXPECT_EQ(ctrl.SetBarColor(Qt::red), QColor(0, 255, 128));
  int nLower = 0, nUpper = 0;
  ctrl.SetRange(-5, 300);
  ctrl.GetRange(&nLower, &nUpper);
  EXPECT_EQ(nLower, -5);
  EXPECT_EQ(nUpper, 300);
}

// ---- flat button -------------------------------------------------------------

TEST(FlatButtonTest, SetAlignRefusesUnknownAlignments) {
  CFlatButton button;
  EXPECT_EQ(button.SetAlign(CFlatButton::kAlignRight, false), 0);
  // A refused value must leave the alignment as it was, which GetAlign confirms after both
  // attempts.
  EXPECT_EQ(button.SetAlign(3, false), CFlatButton::kSetAlignRefused);
  EXPECT_EQ(button.SetAlign(-1, false), CFlatButton::kSetAlignRefused);
  EXPECT_EQ(button.GetAlign(), CFlatButton::kAlignRight);
}

TEST(FlatButtonTest, CheckBoxModeTogglesAndShowsTheInIconWhileChecked) {
  CFlatButton button;
  button.SetCheckBoxMode(true);
  button.setText("Option");
  button.resize(100, 30);
  // The first icon belongs to the checked state and the second to the unchecked one, so the button
  // starts out blue and turns red on the first click.
  button.SetIcon(Solid(Qt::red), 16, 16, Solid(Qt::blue), 16, 16);
  // Left of the text, 3 pixels in, centred vertically.
  const QPoint iconCentre(3 + 8, 15);
  EXPECT_EQ(button.grab().toImage().pixelColor(iconCentre), QColor(Qt::blue));
  button.click();
  EXPECT_TRUE(button.isChecked());
  EXPECT_EQ(button.grab().toImage().pixelColor(iconCentre), QColor(Qt::red));
  button.click();
  EXPECT_FALSE(button.isChecked());
}

TEST(FlatButtonTest, IconAlignment) {
  struct Case {
    int nAlign;
    QString text;
    QPoint inside;  // a pixel that only the icon covers
  };
  // The 16-pixel icon keeps 3 pixels from its edge. On a button of 100 by 40 it covers x 3 to 18
  // on the left and 81 to 96 on the right, where the probe is at 95; centred vertically it covers
  // y 12 to 27, so 20 hits it.
  const Case cases[] = {
      {CFlatButton::kAlignLeft, "Go", {3 + 1, 20}},
      {CFlatButton::kAlignTop, "Go", {50, 3 + 1}},
      {CFlatButton::kAlignRight, "Go", {100 - 3 - 2, 20}},
      {CFlatButton::kAlignLeft, "", {50, 20}},  // no text: centred both ways
  };
  for (const Case& c : cases) {
    CFlatButton button;
    button.resize(100, 40);
    button.setText(c.text);
    button.SetIcon(Solid(Qt::green), 16, 16);
    button.SetAlign(c.nAlign, false);
    EXPECT_EQ(button.grab().toImage().pixelColor(c.inside), QColor(Qt::green)) << c.nAlign;
  }
}

TEST(FlatButtonTest, DefaultButtonGetsABlackFrame) {
  CFlatButton button;
  button.resize(60, 24);
  // Probes the leftmost column at mid-height, where only a frame could be black, before and after
  // the button becomes the default.
  EXPECT_NE(button.grab().toImage().pixelColor(0, 10), QColor(Qt::black));
  button.setDefault(true);
  EXPECT_EQ(button.grab().toImage().pixelColor(0, 10), QColor(Qt::black));
}

TEST(FlatButtonTest, FlatBorderFramesEveryButton) {
  // The flat setting is taken over by the constructor, so it can be reset before the button is
  // sized and painted.
  g_Cfg.controls.dwBtnIsFlat = 1;
  CFlatButton button;
  g_Cfg.controls = CCfg::Defaults().controls;
  button.resize(60, 24);
  EXPECT_TRUE(button.IsFlat());
  EXPECT_EQ(button.grab().toImage().pixelColor(0, 10), QColor(Qt::black));
  // No edge while not hovered: the pixel inside the frame is the face.
  EXPECT_EQ(button.grab().toImage().pixelColor(1, 10), button.palette().color(QPalette::Button));
}

// ---- header bar --------------------------------------------------------------

TEST(HeaderBarCtrlTest, RightGroupStandsFlushRight) {
  QWidget parent;
  parent.resize(240, 40);
  CHeaderBarCtrl bar;
  bar.Create(CHeaderBarCtrl::kStyleFlat | CHeaderBarCtrl::kStyleList, QRect(0, 0, 240, 24), &parent, 102);
  // Holds two images of 16 by 16 side by side, so SetBitmap with a count of 2 must arrive at an
  // icon size of 16.
  QPixmap bitmap(32, 16);
  bitmap.fill(QColor(254, 254, 254));
  ASSERT_TRUE(bar.SetBitmap(2, bitmap, true));
  EXPECT_EQ(bar.iconSize(), QSize(16, 16));
  bar.AddLeftButton(0, -1, 1001, 0, 0);
  bar.AddRightButton(1, -1, 1002, CHeaderBarCtrl::kButtonDropDown, 0);
  bar.AddRightButton(1, -1, 1003, 0, 0);
  // The buttons get their final places only once the bar is shown and the pending layout events
  // have run.
  parent.show();
  QApplication::processEvents();
  EXPECT_EQ(bar.GetID(), 102u);
  EXPECT_EQ(bar.objectName(), "Header Bar Control");
  QToolButton* pLast = bar.ButtonWidget(1003);
  ASSERT_NE(pLast, nullptr);
  // QRect::right() is the last column inside the rectangle, so a button flush with the edge ends
  // at width() - 1.
  EXPECT_EQ(pLast->geometry().right(), bar.width() - 1);
  EXPECT_EQ(bar.ButtonWidget(1001)->geometry().left(), 0);

  std::vector<uint32_t> commands;
  QObject::connect(&bar, &CHeaderBarCtrl::Command, [&](uint32_t nCommand) { commands.push_back(nCommand); });
  bar.ButtonWidget(1001)->click();
  // A drop-down button sends its command when pressed, not when clicked, so the signal is raised
  // directly.
  emit bar.ButtonWidget(1002)->pressed();
  EXPECT_EQ(commands, (std::vector<uint32_t>{1001, 1002}));
}

// ---- the common controls on a high-resolution screen ------------------------------

struct CommonSizes {
  int nCheckBox;
  int nScrollBar;
  int nMenuText;
  int nMenuBarText;
  int nComboArrow;
  // Compares all the sizes at once, so one wrong size fails the test.
  bool operator==(const CommonSizes&) const = default;
};

// Builds the controls under the given scale and asks the installed style for their sizes; nothing
// is shown. The scale is set before the style is installed and the controls are made, so that both
// follow it.
CommonSizes MeasureCommonControls(bool bHighResolution) {
  CControlScale::SetHighResolution(bHighResolution);
  CDeviceStyle::Install();
  QCheckBox box("Skip files in ROM");
  QMenu menu;
  QMenuBar bar;
  // Widgets are normally polished when first shown. These never are, so polishing is forced to let
  // the style set their fonts before they are measured.
  menu.ensurePolished();
  bar.ensurePolished();
  QComboBox combo;
  combo.addItem("FAT16");
  combo.resize(200, 40);
  QStyleOptionComboBox option;
  // Copies the combo box's rectangle into the option; without it the style would place the arrow
  // in an empty rectangle.
  option.initFrom(&combo);
  QStyle* style = QApplication::style();
  return {style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &box),
          style->pixelMetric(QStyle::PM_ScrollBarExtent),
          QFontInfo(menu.font()).pixelSize(),
          QFontInfo(bar.font()).pixelSize(),
          style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &combo).width()};
}

// Compares with the low-resolution sizes instead of fixed numbers, as those depend on the base
// style and the fonts at hand.
TEST(DeviceStyleTest, HighResolutionDoublesTheStylesOwnSizes) {
  const CommonSizes low = MeasureCommonControls(false);
  const CommonSizes high = MeasureCommonControls(true);
  // The scale is global, so it goes back before the check.
  CControlScale::SetHighResolution(false);
  EXPECT_EQ(high, (CommonSizes{2 * low.nCheckBox, 2 * low.nScrollBar, 2 * low.nMenuText, 2 * low.nMenuBarText,
                               2 * low.nComboArrow}));
}

// ---- date fields -----------------------------------------------------------------

TEST(LocalDateTimeTest, DevicePicturesInTheNotationOfDateFields) {
  // "tt" becomes Qt's "AP", and a lone "y" becomes the four-digit year. Quoted text passes
  // unchanged, or the d in 'de' would be read as a day. "ww" is dropped, but the space before it
  // stays.
  const std::pair<const char*, const char*> cases[] = {
      {"M/d/yy", "M/d/yy"},
      {"h:mm:ss tt", "h:mm:ss AP"},
      {"dddd, MMMM dd, yyyy", "dddd, MMMM dd, yyyy"},
      {"dd.MM.y HH:mm", "dd.MM.yyyy HH:mm"},
      {"d 'de' MMMM", "d 'de' MMMM"},
      {"yyyy ww", "yyyy "},
  };
  for (const auto& [picture, format] : cases) EXPECT_EQ(QtDateTimeFormat(picture).toStdString(), format) << picture;
}

// ---- chart ---------------------------------------------------------------------

TEST(ChartCtrlTest, WithoutASurfaceItPaintsRed) {
  // CreateSurface is left out on purpose, so the paint has no surface to copy and fills the
  // control with red.
  CChartCtrl chart;
  chart.resize(100, 80);
  EXPECT_EQ(chart.grab().toImage().pixelColor(50, 40), QColor(255, 0, 0));
}

TEST(ChartCtrlTest, SlackChartBarsAreSeventyPercentAndCentred) {
  CChartCtrl chart;
  chart.resize(230, 150);
  ASSERT_TRUE(chart.CreateSurface());
  chart.Reset();
  chart.SetAxis(30, 2, 0, "", "%", Qt::white, false);
  const char* labels[] = {"512", "1K", "2K", "4K*", "8K", "16K", "32K", "64K"};
  for (int i = 0; i < 8; ++i) chart.AddPoint("100 KB", labels[i], 2.5 * (i + 1));
  chart.Update();
  // The plot runs from x = 45 and is 230 - 5 - 45 = 180 wide. Eight groups get 180 / 8 = 22 pixels
  // each, a bar is 22 * 70 / 100 = 15 wide, and (22 - 15) / 2 = 3 pixels stand before it. The
  // fourth bar thus starts at 45 + 66 + 3 = 114.
  const int nPlotLeft = 5 + 40, nPlotWidth = 230 - 5 - nPlotLeft;
  const int nGroup = nPlotWidth / 8;
  EXPECT_EQ(chart.BarWidth(), nGroup * 70 / 100);
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(chart.BarLeft(g, 0), nPlotLeft + g * nGroup + (nGroup - chart.BarWidth()) / 2) << g;
  }
  // The fourth bar has the fourth palette colour; its fill starts dark.
  const QImage image = chart.grab().toImage();
  // The bars stand on y = 133; the probe lies 5 pixels above that and 1 pixel inside the bar's
  // left edge.
  const int nBottom = 150 - 5 - 12;
  EXPECT_EQ(image.pixelColor(chart.BarLeft(3, 0) + 1, nBottom - 5), ShadeColor(CChartCtrl::PaletteColour(3), 50));
}

TEST(ChartCtrlTest, InvalidDataShowsOnlyTheEmptyPlot) {
  CChartCtrl chart;
  chart.resize(200, 120);
  ASSERT_TRUE(chart.CreateSurface());
  chart.AddPoint("x", "y", 5);
  chart.SetType(1);
  chart.Update();
  const QImage image = chart.grab().toImage();
  // From the outside in: the black border, the white margin, and the grey plot, which would not be
  // plain grey if the point had been drawn as a bar there.
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(120, 60), QColor(128, 128, 128));
}

// Drawing an axis with a step of 0 could loop for ever, and a maximum of 0 could divide by zero,
// so returning from each Update is most of the test. The pixel at the end checks the last chart
// only.
TEST(ChartCtrlTest, DegenerateAxesAndGroupsDrawNothingAndReturn) {
  CChartCtrl chart;
  chart.resize(200, 120);
  ASSERT_TRUE(chart.CreateSurface());
  chart.SetAxis(10, 0, 0, "", "", Qt::white, true);  // a step that never advances
  chart.AddPoint("", "", 3);
  chart.Update();
  chart.Reset();
  chart.SetSeries(2);  // fewer points than series: no groups
  chart.AddPoint("", "", 3);
  chart.Update();
  chart.Reset();
  chart.AddPoint("", "", 0);  // maximum 0
  chart.Update();
  EXPECT_EQ(chart.grab().toImage().pixelColor(120, 60), QColor(128, 128, 128));
}

// ---- sortable list -----------------------------------------------------------

class SortListTest : public testing::Test {
 protected:
  // An index of -1 appends, for columns here as for rows in Fill.
  void SetUp() override {
    list.InsertColumn(-1, "Name");
    list.InsertColumn(-1, "Value");
  }

  void Fill(const std::vector<std::pair<QString, QString>>& rows) {
    for (const auto& [name, value] : rows) {
      const int nRow = list.InsertItem(-1, name);
      list.SetItemText(nRow, 1, value);
    }
  }

  // Reads the first column from top to bottom, which makes the row order after a sort easy to
  // compare.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetItemCount(); ++i) names.push_back(list.GetItemText(i, 0).toStdString());
    return names;
  }

  CSortListCtrl list;
};

TEST_F(SortListTest, SizeValues) {
  struct Case {
    const char* text;
    uint64_t value;
  };
  // Each hundredth counts as ten of the next smaller unit, not as an exact fraction. "1.50 KB" is
  // 1024 + 50 * 10 = 1524 rather than 1536, and "1.25 M" is 1048576 + 25 * 10240 = 1304576. Text
  // without a unit counts as bytes.
  const Case cases[] = {
      {"1.50 KB", 1524},
      {"900", 900},
      {"900 bytes", 900},
      {"2.00 MB", 2097152},
      {"1.25 M", 1048576 + 25 * 10240},
      {"3.10 GB", 3ull * 1073741824 + 10 * 5 * 2097152},
      {"5.00 GB", 5ull * 1073741824},  // beyond 32 bits
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CSortListCtrl::SizeValue(c.text), c.value) << c.text;
}

TEST_F(SortListTest, SizeColumnSortsLargestFirstThenToggles) {
  ASSERT_TRUE(list.SetColumnKind(1, CSortListCtrl::kKindSize));
  // Cut to 32 bits, 5 GB would be 1 GB and tie with "big", which would then come first by name.
  // The two equal sizes are entered as b, a, so that a correct order cannot come from the fill
  // order.
  Fill({{"b", "1.50 KB"}, {"small", "900"}, {"a", "1.50 KB"}, {"huge", "5.00 GB"}, {"big", "1.00 GB"}});
  list.Sort(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"huge", "big", "a", "b", "small"}));
  // The second tap gives the exact reverse, ties included: b now stands before a.
  list.Sort(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"small", "b", "a", "big", "huge"}));
}

TEST_F(SortListTest, FirstTapOrderByKind) {
  struct Case {
    int nKind;
    std::vector<std::pair<QString, QString>> rows;
    std::vector<std::string> expected;
  };
  // Numbers start with the largest, the other kinds here with the smallest. Text ignores case, "10
  // files" counts as 10, and floats go by value, so 2.5 comes before 10.25. Dates run from the
  // oldest, with "N/A" ahead of them all.
  const std::vector<Case> cases = {
      {CSortListCtrl::kKindText, {{"1", "beta"}, {"2", "Alpha"}, {"3", "gamma"}}, {"2", "1", "3"}},
      {CSortListCtrl::kKindNumber, {{"1", "9"}, {"2", "100"}, {"3", "10 files"}}, {"2", "3", "1"}},
      {CSortListCtrl::kKindFloat, {{"1", "2.5"}, {"2", "-1"}, {"3", "10.25"}}, {"2", "1", "3"}},
      {CSortListCtrl::kKindDateTime,
       {{"1", "1/2/24, 9:00:00 PM"}, {"2", "12/31/23, 11:59:59 PM"}, {"3", "1/2/24, 10:00:00 AM"}, {"4", "N/A"}},
       {"4", "2", "3", "1"}},
  };
  for (const Case& c : cases) {
    // A new list for each kind, because sorting the same column again would turn the order round.
    CSortListCtrl fresh;
    fresh.InsertColumn(-1, "Name");
    fresh.InsertColumn(-1, "Value");
    ASSERT_TRUE(fresh.SetColumnKind(1, c.nKind));
    for (const auto& [name, value] : c.rows) fresh.SetItemText(fresh.InsertItem(-1, name), 1, value);
    fresh.Sort(1);
    std::vector<std::string> names;
    for (int i = 0; i < fresh.GetItemCount(); ++i) names.push_back(fresh.GetItemText(i, 0).toStdString());
    EXPECT_EQ(names, c.expected) << "kind " << c.nKind;
  }
}

TEST_F(SortListTest, SortKeepsRowDataAndSelection) {
  Fill({{"b", ""}, {"a", ""}});
  // Row "b" is marked and selected while it is row 0; after the sort it is row 1 and must have
  // taken both along.
  list.SetItemData(0, 42);
  list.topLevelItem(0)->setSelected(true);
  list.Sort(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list.GetItemData(1), 42u);
  EXPECT_EQ(list.GetFirstSelected(), 1);
}

TEST_F(SortListTest, ColumnKindRefusals) {
  // The fixture has columns 0 and 1, so 2 is just past the end. Refusals must not disturb column
  // 0, which is still a text column at the end.
  EXPECT_FALSE(list.SetColumnKind(2, CSortListCtrl::kKindNumber));
  EXPECT_FALSE(list.SetColumnKind(0, 5));
  EXPECT_FALSE(list.SetColumnKind(-1, 0));
  EXPECT_EQ(list.GetColumnKind(7), -1);
  EXPECT_EQ(list.GetColumnKind(0), CSortListCtrl::kKindText);
}

// Texts and column kinds move together: the "1" and its number kind go from column 1 to column 2,
// and deleting the new column brings the text back to column 1.
TEST_F(SortListTest, InsertColumnInTheMiddleMovesTexts) {
  Fill({{"a", "1"}});
  ASSERT_TRUE(list.SetColumnKind(1, CSortListCtrl::kKindNumber));
  EXPECT_EQ(list.InsertColumn(1, "Middle"), 1);
  EXPECT_EQ(list.GetItemText(0, 2).toStdString(), "1");
  EXPECT_EQ(list.GetColumnKind(2), CSortListCtrl::kKindNumber);
  EXPECT_TRUE(list.DeleteColumn(1));
  EXPECT_EQ(list.GetItemText(0, 1).toStdString(), "1");
}

TEST_F(SortListTest, CheckBoxes) {
  list.SetExtendedStyle(CSortListCtrl::kExCheckBoxes | CSortListCtrl::kExFullRowSelect);
  Fill({{"a", ""}, {"b", ""}, {"c", ""}});
  EXPECT_EQ(list.CountChecked(), 0);
  list.SetCheck(1, true);
  // Only row 1 was ticked, so inverting leaves rows 0 and 2 ticked.
  list.InvertChecks();
  EXPECT_EQ(list.CountChecked(), 2);
  EXPECT_FALSE(list.GetCheck(1));
  list.CheckAll();
  EXPECT_EQ(list.CountChecked(), 3);
  list.UncheckAll();
  EXPECT_EQ(list.CountChecked(), 0);
}

// "Select all" on a list without boxes must not grow a box on every row.
TEST_F(SortListTest, ListsWithoutBoxesTickNothing) {
  Fill({{"a", ""}, {"b", ""}});
  list.CheckAll();
  EXPECT_FALSE(list.SetCheck(0, true));
  // Qt draws a box as soon as an item holds any check state, even an unticked one, so the role
  // must stay unset.
  EXPECT_TRUE(list.topLevelItem(0)->data(0, Qt::CheckStateRole).isNull());
  EXPECT_EQ(list.CountChecked(), 0);
}

TEST_F(SortListTest, AutoSizeNeverGoesBelowTheMinimum) {
  CSortListCtrl sized;
  // The 100 is the column's least width: a short text leaves it there, and only a wider text makes
  // the column grow.
  sized.InsertColumn(-1, "N", Qt::AlignLeft, 100);
  sized.InsertItem(-1, "x");
  EXPECT_EQ(sized.columnWidth(0), 100);
  sized.SetItemText(0, 0, QString(80, 'W'));
  EXPECT_GT(sized.columnWidth(0), 100);
}

// A fill fits the columns once per batch of rows, not at every text, and
// still ends as wide as its widest text; rows it has filled are in the list,
// in order, when the caller stops it.
TEST_F(SortListTest, FillFitsTheColumnsPerBatchAndStopsWhenAsked) {
  constexpr size_t kRows = 10000;
  // The widest text lies well inside the fill, so a column fitted only to the first or last rows
  // would come out too narrow.
  constexpr size_t kLong = 7777;
  // Rows are appended in order, so the row number equals i and the second column can prove it.
  const auto addRow = [&](size_t i) {
    const int nRow = list.AddItem(-1, i == kLong ? QString(60, 'W') : QString("row %1").arg(i));
    list.SetItemText(nRow, 1, QString::number(i));
  };
  EXPECT_EQ(list.FillRows(kRows, addRow, [] { return false; }), kRows);
  ASSERT_EQ(list.GetItemCount(), static_cast<int>(kRows));
  // At most one fit of each column per 64 rows filled (at every text, it
  // would be one per row).
  EXPECT_LE(list.FitCount() * 64, list.GetColumnCount() * static_cast<int>(kRows));
  EXPECT_GE(list.columnWidth(0), list.fontMetrics().horizontalAdvance(QString(60, 'W')));
  EXPECT_EQ(list.GetItemText(kLong, 1).toStdString(), std::to_string(kLong));

  list.DeleteAllItems();
  int nAsked = 0;
  // The stop question is put after each batch, so a yes on the second one leaves exactly two
  // batches.
  const size_t nCalls = list.FillRows(kRows, addRow, [&] { return ++nAsked == 2; });
  EXPECT_EQ(nCalls, 2u * CSortListCtrl::kFillBatchRows);
  EXPECT_EQ(list.GetItemCount(), static_cast<int>(nCalls));
  // Shows that no filled row is still waiting outside the tree when the fill stops early.
  EXPECT_EQ(list.topLevelItemCount(), list.GetItemCount());
  EXPECT_EQ(list.GetItemText(static_cast<int>(nCalls) - 1, 1).toStdString(), std::to_string(nCalls - 1));
}

TEST_F(SortListTest, AlternateRowColours) {
  list.SetAlternateColors(true);
  Fill({{"a", ""}, {"b", ""}});
  list.resize(200, 120);
  list.show();
  QApplication::processEvents();
  const QImage image = list.viewport()->grab().toImage();
  const QRect first = list.visualItemRect(list.topLevelItem(0));
  const QRect second = list.visualItemRect(list.topLevelItem(1));
  // Two pixels inside the right edge of the last column; the cells there are empty, so only the
  // row's background is seen.
  const int x = list.columnWidth(0) + list.columnWidth(1) - 2;
  EXPECT_EQ(image.pixelColor(x, first.center().y()), QColor(223, 243, 255));
  EXPECT_EQ(image.pixelColor(x, second.center().y()), QColor(255, 255, 255));
}

TEST_F(SortListTest, LiftingTheStylusTellsTheOwner) {
  std::vector<QPoint> taps;
  QObject::connect(&list, &CSortListCtrl::Tapped, [&](uint32_t, QPoint point) { taps.push_back(point); });
  Fill({{"a", ""}});
  list.resize(200, 120);
  const QPoint point(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, point, list.viewport()->mapToGlobal(point), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, point, list.viewport()->mapToGlobal(point), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // Sends both halves of the tap straight to the viewport; together they must give one Tapped
  // signal, with the point in viewport coordinates.
  QApplication::sendEvent(list.viewport(), &press);
  QApplication::sendEvent(list.viewport(), &release);
  EXPECT_EQ(taps, (std::vector<QPoint>{point}));
}

// ---- wait window -------------------------------------------------------------

TEST(WaitWindowTest, ShowsPendingTextsOnlyWhenAsked) {
  // SetTexts only stores the texts: the title stays empty until Show, and "file 2" appears only
  // after UpdateTexts.
  CWaitWindow wait;
  wait.SetTexts("Please wait...", "Loading report data...");
  EXPECT_TRUE(wait.GetTitle().isEmpty());
  wait.Show();
  EXPECT_TRUE(wait.isVisible());
  EXPECT_EQ(wait.GetTitle(), "Please wait...");
  EXPECT_EQ(wait.GetDetails(), "Loading report data...");
  EXPECT_GT(wait.width(), wait.height());
  wait.SetTexts("Deleting", "file 2");
  EXPECT_EQ(wait.GetDetails(), "Loading report data...");
  wait.UpdateTexts();
  EXPECT_EQ(wait.GetDetails(), "file 2");
  IWaitWindow& engineView = wait;
  engineView.Close();
  EXPECT_FALSE(wait.isVisible());
  // Unlike SetTexts, Open puts its texts on the window at once and shows it again after Close.
  engineView.Open("Deleting \"x\"...", "Deleting file, please wait...");
  EXPECT_TRUE(wait.isVisible());
  EXPECT_EQ(wait.GetTitle(), "Deleting \"x\"...");
}

// ---- FAT map -----------------------------------------------------------------

namespace {

// Keeps only the event code of each notification, in order of arrival.
class RecordingSink : public IProgressSink {
 public:
  void Notify(const char*, const char*, uint32_t, uint32_t, uint32_t dwEvent, uint32_t, uint32_t) override {
    events.push_back(dwEvent);
  }
  std::vector<uint32_t> events;
};

}  // namespace

TEST(FATMapCtrlTest, Geometry) {
  struct Case {
    bool bHigh;
    int nColumns, nRows, nCellWidth;
  };
  // Cells are separated by one-pixel grid lines, with one more line at the end. Cells of 4 need 45
  // * 5 + 1 = 226 by 30 * 5 + 1 = 151, which fits exactly. Cells of 7 need 28 * 8 + 1 = 225 by 18
  // * 8 + 1 = 145; the rest is too small for another cell.
  for (const Case& c : {Case{false, 45, 30, 4}, Case{true, 28, 18, 7}}) {
    CControlScale::SetHighResolution(c.bHigh);
    CFATMapCtrl map;
    // The map has taken over the scale in its constructor, so the global can go back before the
    // geometry is worked out.
    CControlScale::SetHighResolution(false);
    map.resize(226, 151);
    ASSERT_TRUE(map.CreateImages());
    EXPECT_EQ(map.GetColumns(), c.nColumns);
    EXPECT_EQ(map.GetRows(), c.nRows);
    EXPECT_EQ(map.GetCellWidth(), c.nCellWidth);
    EXPECT_EQ(map.GetCellCount(), uint32_t(c.nColumns * c.nRows));
  }
  CFATMapCtrl map;
  map.resize(226, 151);
  ASSERT_TRUE(map.CreateImages());
  EXPECT_EQ(map.GetGridRect(), QRect(0, 0, 226, 151));
  EXPECT_EQ(map.CellRect(46), QRect(6, 6, 4, 4));  // second row, second column
}

// A cell size from the registry that the page does not offer (0 and less
// made the pitch 0, and the geometry divided by it) is kept to the page's
// range before a map is built.
TEST(FATMapCtrlTest, SurvivesAnyCellSizeInTheRegistry) {
  UiTestDevice device;
  // With one pixel of grid line added, -1 gives a pitch of 0 and INT32_MAX would overflow, so the
  // limits have to apply before that sum.
  for (const int32_t nStored : {-2, 0, -1, 6, INT32_MIN, INT32_MAX}) {
    ASSERT_TRUE(WriteProfileDWORD("FATBmp_CellSize", static_cast<uint32_t>(nStored)));
    g_Cfg.LoadSettings();
    CFATMapCtrl map;
    map.resize(226, 151);
    ASSERT_TRUE(map.CreateImages()) << nStored;
    EXPECT_GE(map.GetCellWidth(), 2) << nStored;
    EXPECT_GT(map.GetCellCount(), 0u) << nStored;
    // Painting must cope with the resulting geometry too, not only the counting.
    map.grab();
  }
  // The loop has loaded odd values into the global settings, which later tests must not see.
  g_Cfg = CCfg();
}

TEST(FATMapCtrlTest, LayersCombineByOr) {
  CFATMapCtrl map;
  map.resize(226, 151);
  ASSERT_TRUE(map.CreateImages());
  FATVOLUME volume;
  volume.dwCountOfClusters = 98;  // clusters 2 to 99: 100 cells of one cluster
  CFATGfx model;
  ASSERT_TRUE(model.CreateFATMap(&volume, map.GetCellCount()));
  // With more cells than clusters, each cluster gets a cell of its own, so cell numbers can be
  // used as cluster numbers below.
  ASSERT_EQ(model.GetUsedCells(), 100u);
  model.SetCell(0, CFATGfx::kCellOccupied);
  model.SetCell(1, CFATGfx::kCellMoveDestination | CFATGfx::kCellOccupied);
  model.SetCell(2, CFATGfx::kCellHighlighted | CFATGfx::kCellBad);
  map.Attach(&model);
  // Keeps the highlight steady, so the grabbed image does not depend on the blink phase.
  map.SetBlinking(false);
  map.Start();
  const QImage image = map.grab().toImage();
  auto at = [&](uint32_t cell) { return image.pixelColor(map.CellRect(cell).center()); };
  // 64 | 91 is 91, as 91 already contains that bit. Cell 1 is red without the blue of an occupied
  // cell, so a move destination takes the place of that layer, while the highlight and the bad
  // mark in cell 2 do combine.
  EXPECT_EQ(at(0), QColor(64 | 91, 91, 255));
  EXPECT_EQ(at(1), QColor(255, 91, 91));
  EXPECT_EQ(at(2), QColor(255, 255, 91));
  EXPECT_EQ(at(50), QColor(91, 91, 91));    // free
  EXPECT_EQ(at(200), QColor(255, 255, 255));  // past the volume's end
  // The highlight's white border lies on the grid line round cell 2.
  EXPECT_EQ(image.pixelColor(map.CellRect(2).left() - 1, map.CellRect(2).center().y()), QColor(Qt::white));
}

TEST(FATMapCtrlTest, NotReadyShowsItsStatus) {
  CFATMapCtrl map;
  map.resize(226, 151);
  // No images and no model yet, so the control paints a status text on white; the text alone makes
  // the two images differ.
  const QImage analyzing = map.grab().toImage();
  EXPECT_EQ(analyzing.pixelColor(5, 5), QColor(Qt::white));
  map.SetNotAvailable(true);
  EXPECT_NE(map.grab().toImage(), analyzing);
}

TEST(FATMapCtrlTest, RefreshIsThrottledAndForwardsTheRefreshEvent) {
  TickGuard ticks;
  ticks.Set(10000);
  CFATMapCtrl map;
  map.resize(100, 100);
  ASSERT_TRUE(map.CreateImages());
  FATVOLUME volume;
  // Cluster numbers start at 2, so two fewer clusters than cells gives exactly one cluster per
  // cell.
  volume.dwCountOfClusters = map.GetCellCount() - 2;
  CFATGfx model;
  ASSERT_TRUE(model.CreateFATMap(&volume, map.GetCellCount()));
  RecordingSink page;
  map.Attach(&model);
  map.SetNotifySink(&page);
  map.Start();
  // A forced refresh goes through although the clock has not moved, tells the page once and clears
  // the model's changed flag.
  map.Refresh(true);
  EXPECT_EQ(page.events, (std::vector<uint32_t>{25}));
  EXPECT_FALSE(model.GetChanged());

  model.SetChanged(true);
  // The wait must be exceeded, not just reached: at exactly the refresh time nothing happens, one
  // millisecond later the page is told.
  ticks.Set(10000 + g_Cfg.fatMap.nRefreshTime);  // not more than the refresh time
  map.Refresh(false);
  EXPECT_EQ(page.events.size(), 1u);
  ticks.Set(10001 + g_Cfg.fatMap.nRefreshTime);
  map.Refresh(false);
  EXPECT_EQ(page.events.size(), 2u);
  // Elapsed time alone is not enough; the model must have changed since the last refresh.
  ticks.Set(20000);  // unchanged model
  map.Refresh(false);
  EXPECT_EQ(page.events.size(), 2u);

  page.events.clear();
  // The control passes on 22 to 25 and keeps 21 and 26 to itself.
  for (uint32_t code : {21u, 22u, 23u, 24u, 25u, 26u}) map.Notify("", "", 0, 0, code, 0, 0);
  EXPECT_EQ(page.events, (std::vector<uint32_t>{22, 23, 24, 25}));

  // The model's scan reaches the page through the control; the volume has
  // no FAT to read, so only the events and the closing repaint remain.
  page.events.clear();
  model.InitMap();
  // The checks below index from the end, so too short a list has to stop the test here.
  ASSERT_GE(page.events.size(), 3u);
  EXPECT_EQ(page.events.front(), 22u);
  // The scan reports once per cluster, and its last repaint, 25, must reach the page before the
  // closing 24.
  EXPECT_EQ(std::count(page.events.begin(), page.events.end(), 23u), int(volume.dwCountOfClusters));
  EXPECT_EQ(page.events[page.events.size() - 2], 25u);
  EXPECT_EQ(page.events.back(), 24u);
}
