/*
 * Pins down the drawing helpers and the font cache to exact values. The drawing tests paint into a
 * small image filled with a marker colour and read pixels back, so both what is drawn and what is
 * left alone can be checked. The font tests compare sizes, styles and the pointers handed out by
 * the cache, and then count the separate glyphs in drawn text. Both depend on one global scale
 * setting, which ScaleGuard sets for a test and puts back to normal.
 */
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/ControlScale.h"
#include "ui/controls/DrawHelpers.h"
#include "ui/controls/FontCache.h"

namespace {

const QColor kMarker(1, 2, 3);

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kMarker);
  return image;
}

QColor Grey(int level) { return QColor(level, level, level); }

// Switches the global scale for as long as the object lives. The destructor sets normal resolution
// and not the earlier value, so guards do not nest.
class ScaleGuard {
 public:
  explicit ScaleGuard(bool bHigh) { CControlScale::SetHighResolution(bHigh); }
  ~ScaleGuard() { CControlScale::SetHighResolution(false); }
};

}  // namespace

TEST(DrawHelpersTest, ShadeColorScalesBrightness) {
  struct Case {
    QColor in;
    int nPercent;
    QColor expected;
  };
  // Results are truncated: 255 x 50 / 100 gives 127 and 240 x 33 / 100 gives 79.
  const Case cases[] = {
      {QColor(255, 0, 0), 50, QColor(127, 0, 0)},
      {QColor(0, 0, 0), 50, QColor(0, 0, 0)},
      {QColor(240, 240, 240), 33, QColor(79, 79, 79)},
      {QColor(100, 100, 100), 300, QColor(255, 255, 255)},  // capped at full value
      {QColor(0, 0, 255), 100, QColor(0, 0, 255)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShadeColor(c.in, c.nPercent), c.expected) << c.in.name().toStdString() << " " << c.nPercent;
  }
}

TEST(DrawHelpersTest, BlendColorsTruncatesTheAverage) {
  EXPECT_EQ(BlendColors(QColor(255, 0, 1), QColor(0, 255, 2)), QColor(127, 127, 1));
}

TEST(DrawHelpersTest, GradientRectStopsOneStepShortOfTheEnd) {
  struct Case {
    bool bVertical;
    QColor from, to;
    int levels[4];
  };
  const Case cases[] = {
      {true, Grey(0), Grey(255), {0, 63, 127, 191}},
      {false, Grey(0), Grey(255), {0, 63, 127, 191}},
      {true, Grey(255), Grey(0), {255, 192, 128, 64}},  // falling channels truncate towards zero
  };
  for (const Case& c : cases) {
    QImage image = Canvas(4, 4);
    QPainter painter(&image);
    DrawGradientRect(painter, QRect(0, 0, 4, 4), c.bVertical, c.from, c.to);
    painter.end();
    for (int i = 0; i < 4; ++i) {
      for (int across = 0; across < 4; ++across) {
        const QPoint p = c.bVertical ? QPoint(across, i) : QPoint(i, across);
        EXPECT_EQ(image.pixelColor(p), Grey(c.levels[i])) << "line " << i << " vertical " << c.bVertical;
      }
    }
  }
}

TEST(DrawHelpersTest, GradientRectOfNoHeightDrawsNothing) {
  QImage image = Canvas(4, 4);
  QPainter painter(&image);
  // Row 2 lies inside the image, so a line drawn in spite of the zero height would show.
  DrawGradientRect(painter, QRect(0, 2, 4, 0), true, Grey(0), Grey(255));
  painter.end();
  EXPECT_EQ(image, Canvas(4, 4));
}

TEST(DrawHelpersTest, GradientFrameDrawsOnlyTheOutline) {
  QImage image = Canvas(5, 4);
  QPainter painter(&image);
  DrawGradientFrame(painter, QRect(0, 0, 5, 4), true, Grey(0), Grey(255));
  painter.end();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool bOutline = y == 0 || y == 3 || x == 0 || x == 4;
      // The frame's colour follows y over a height of 4, giving 0, 63, 127 and 191. Inner pixels
      // keep the marker.
      EXPECT_EQ(image.pixelColor(x, y), bOutline ? Grey(y * 255 / 4) : kMarker) << x << "," << y;
    }
  }
}

TEST(DrawHelpersTest, BevelBoxFillReachesIntoOpenSides) {
  const QColor fill(0, 200, 0), frame(200, 0, 0);
  for (uint32_t open : {kOpenNone, kOpenLeft, kOpenRight}) {
    QImage image = Canvas(6, 4);
    QPainter painter(&image);
    DrawBevelBox(painter, QRect(0, 0, 6, 4), true, fill, fill, frame, frame, QColor(), QColor(), open);
    painter.end();
    // On an open side the fill takes the place of the frame's edge column; the top line at (2, 0)
    // keeps the frame either way.
    EXPECT_EQ(image.pixelColor(0, 1), (open & kOpenLeft) ? fill : frame) << open;
    EXPECT_EQ(image.pixelColor(5, 1), (open & kOpenRight) ? fill : frame) << open;
    EXPECT_EQ(image.pixelColor(2, 0), frame);
    EXPECT_EQ(image.pixelColor(2, 1), fill);
  }
}

TEST(DrawHelpersTest, BevelBoxInnerFrameInsetIsScaled) {
  const QColor fill(0, 200, 0), frame(200, 0, 0), inner(0, 0, 200);
  for (bool bHigh : {false, true}) {
    ScaleGuard scale(bHigh);
    QImage image = Canvas(8, 8);
    QPainter painter(&image);
    DrawBevelBox(painter, QRect(0, 0, 8, 8), true, fill, fill, frame, frame, inner, inner, kOpenNone);
    painter.end();
    // At normal scale the pixel at (1, 1) is already fill; at high resolution it still has the
    // frame's colour.
    EXPECT_EQ(image.pixelColor(1, 1), bHigh ? frame : fill) << bHigh;
    EXPECT_EQ(image.pixelColor(2, 2), fill) << bHigh;
  }
}

TEST(DrawHelpersTest, RaisedAndSunkenBarsRunTheFillOppositeWays) {
  const QColor colour(0, 255, 128);
  QImage raised = Canvas(10, 10), sunken = Canvas(10, 10);
  QPainter pr(&raised), ps(&sunken);
  DrawRaisedBar(pr, QRect(0, 0, 10, 10), true, colour, Qt::white, kOpenNone);
  DrawSunkenBar(ps, QRect(0, 0, 10, 10), true, colour, Qt::white, kOpenNone);
  pr.end();
  ps.end();
  // The fill starts on the second line: raised from the dark shade, sunken from the colour.
  EXPECT_EQ(raised.pixelColor(5, 1), ShadeColor(colour, 50));
  EXPECT_EQ(sunken.pixelColor(5, 1), colour);
  EXPECT_EQ(raised.pixelColor(5, 0), QColor(Qt::white));
}

TEST(FontCacheTest, PackedIdentifiers) {
  const QFont* pRotated = GetCachedFont(kFontRotated6);
  ASSERT_NE(pRotated, nullptr);
  EXPECT_TRUE(IsRotatedFont(kFontRotated6));
  EXPECT_EQ(pRotated->pixelSize(), 8);  // 6 points at 96 dots per inch
  EXPECT_EQ(GetCachedFont(0), nullptr);
  EXPECT_EQ(GetCachedFont(kFontNone), nullptr);
  // Compares pointers: adding 2048 to the identifier must lead to the same cached object.
  EXPECT_EQ(GetCachedFont(kFontBold7), GetCachedFont(kFontBold7 + 2048));
  EXPECT_EQ(GetCachedFont(kFontBold7)->weight(), QFont::Bold);
  EXPECT_EQ(GetCachedFont(kFont7)->weight(), QFont::Normal);
  EXPECT_TRUE(GetCachedFont(kFont8 | kFontItalic | kFontUnderline)->italic());
  EXPECT_TRUE(GetCachedFont(kFont8 | kFontItalic | kFontUnderline)->underline());
}

TEST(FontCacheTest, HighResolutionFontsAreTwiceAsTall) {
  ScaleGuard scale(true);
  // Doubling a truncated normal size, 10, would give 20; 21 shows that truncation comes last.
  EXPECT_EQ(GetCachedFont(kFont8)->pixelSize(), 21);  // 8 x 192 / 72, truncated
}

// The columns of a text drawn in a font that hold ink, left to right.
std::vector<bool> InkColumns(uint32_t dwFont, const QString& text) {
  const QFont* pFont = GetCachedFont(dwFont);
  // The text is centred, so the 4 extra pixels leave about two on either side and keep the outer
  // glyphs off the edge.
  QImage image(QFontMetrics(*pFont).horizontalAdvance(text) + 4, 2 * pFont->pixelSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(*pFont);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
  }
  std::vector<bool> ink(image.width(), false);
  // A column counts as inked when a pixel in it is darker than mid grey, so faint smoothing
  // between glyphs does not join them.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) ink[x] = ink[x] || qGray(image.pixel(x, y)) < 128;
  return ink;
}

// Runs of inked columns: glyphs that touch make one run.
int InkRuns(const std::vector<bool>& ink) {
  int nRuns = 0;
  // Counts the start of a run: an inked column at the left edge or after a blank one. For blank,
  // ink, ink, blank, ink the result is 2.
  for (size_t x = 0; x < ink.size(); ++x) nRuns += ink[x] && (x == 0 || !ink[x - 1]);
  return nRuns;
}

// Small texts keep their glyphs apart: the three dots of "..." after a
// "y", and a bold "C" before an "E" (which would read as a ligature).
TEST(FontCacheTest, SmallTextsKeepTheirGlyphsApart) {
  ScaleGuard scale(false);
  EXPECT_EQ(InkRuns(InkColumns(kFont8, "y...")), 4);
  EXPECT_EQ(InkRuns(InkColumns(kFontBold7, "CE")), 2);
}

TEST(FontCacheTest, SetControlFontKeepsTheFontWhenThereIsNone) {
  QLabel label;
  const QFont before = label.font();
  EXPECT_FALSE(SetControlFont(0, &label));
  // The none marker wins even with other bits set beside it.
  EXPECT_FALSE(SetControlFont(kFontNone | 6, &label));
  EXPECT_EQ(label.font(), before);
  EXPECT_TRUE(SetControlFont(kFontBold9, &label));
  EXPECT_EQ(label.font(), *GetCachedFont(kFontBold9));
}
