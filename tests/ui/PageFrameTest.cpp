/*
 * Checks the parts that pages are built from: screen classes and page rectangles, placement
 * tables, button roles, header lines, report rows, message boxes, the wait cursor and the volume
 * chooser's listing rules. Tests that depend on a screen create a UiTestDevice first, and page
 * layout follows its size. Many expectations are fixed pixels or texts, so a change in scaling,
 * tables or wording shows up here. The message box fixture scripts the answers, while a separate
 * test opens the real dialog and inspects it from a timer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/Cfg.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CMessageBoxDlg.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "storage/FSUtil.h"
#include "ui/frame/CWizardPage.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageFrame.h"
#include "ui/frame/PageHelpers.h"

namespace {

// Expected results for one screen size. A null page rectangle means that GetPageRect() must return
// false for the class.
struct ScreenCase {
  int nWidth, nHeight;
  int nClass;
  QRect page;  // empty: none
  bool bHighResolution;
};

TEST(PageFrameTest, ScreenClassesAndPageRectangles) {
  // The page loses a strip at the top and an equal one at the bottom: 320 - 2 * 26 = 268, and at
  // high resolution 640 - 2 * 52 = 536.
  const ScreenCase cases[] = {
      {240, 320, kScreenPortrait, QRect(0, 26, 240, 268), false},
      {320, 240, kScreenLandscape, QRect(0, 26, 320, 188), false},
      {480, 640, kScreenHiResPortrait, QRect(0, 52, 480, 536), true},
      {640, 480, kScreenHiResLandscape, QRect(0, 52, 640, 376), true},
      {240, 240, kScreenSquare, QRect(0, 26, 240, 188), false},
      {480, 480, kScreenHiResSquare, QRect(), false},
      {800, 600, kScreenOther, QRect(), false},
  };
  for (const ScreenCase& c : cases) {
    UiTestDevice device(c.nWidth, c.nHeight);
    EXPECT_EQ(ClassifyDeviceScreen(), c.nClass) << c.nWidth << "x" << c.nHeight;
    EXPECT_EQ(IsHighResolution(), c.bHighResolution) << c.nWidth << "x" << c.nHeight;
    // Lengths double only at high resolution. The 480x480 screen has its own class but does not
    // count as high resolution, so 13 stays 13 there.
    EXPECT_EQ(Scaled(13), c.bHighResolution ? 26 : 13);
    QRect page;
    EXPECT_EQ(GetPageRect(c.nClass, &page), !c.page.isNull());
    if (!c.page.isNull()) {
      EXPECT_EQ(page, c.page);
    }
  }
}

TEST(PageFrameTest, TurnedDeviceChangesTheClass) {
  // Turned by 90 degrees, 240x320 acts as 320x240 and is classed as landscape.
  UiTestDevice device(240, 320, 90);
  EXPECT_EQ(ClassifyDeviceScreen(), kScreenLandscape);
}

// These numbers link the placement records to the widgets that PlacedPage binds.
enum : uint32_t { kIdButton = 10, kIdHidden = 11, kIdKept = 12 };

// Position and size are in dialog units. The table is passed without a length, so the empty record
// at its end marks where it stops.
const PlacementRecord kPortrait[] = {
    {kIdButton, 4, 100, 50, 14, kRoleNext, 1, 0},
    {kIdHidden, 4, 4, 10, 10, 0, 0, kPlaceHide},
    {kIdKept, 60, 100, 50, 14, kRoleBack, 1, kPlaceKeepText},
    {},
};
// Gives the button another place and role than kPortrait, so the test can tell which table was
// applied.
const PlacementRecord kSquare[] = {
    {kIdButton, 8, 80, 40, 12, kRoleCancel, 1, 0},
    {},
};

// A page with one button for each placement case: moved, hidden, and placed with its own text
// kept.
class PlacedPage : public CWizardPage {
 public:
  PlacedPage() {
    m_pButton = new QPushButton(this);
    m_pHidden = new QPushButton(this);
    m_pKept = new QPushButton("Mine", this);
    Frame().BindControl(kIdButton, m_pButton);
    Frame().BindControl(kIdHidden, m_pHidden);
    Frame().BindControl(kIdKept, m_pKept);
    Frame().SetResourceTable(kPortrait);
    // The tables go by class position: the first slot holds the portrait table and the fifth the
    // square one. Slots without a table are null, and the mask names just the two that are filled.
    Frame().RegisterTables(kTableClass1 | kTableClass5, {kPortrait, nullptr, nullptr, nullptr, kSquare});
  }
  // The page is the Qt parent of these buttons and deletes them with itself.
  QPushButton* m_pButton;
  QPushButton* m_pHidden;
  QPushButton* m_pKept;
};

TEST(PageFrameTest, PlacementMovesHidesAndAppliesRoles) {
  UiTestDevice device(240, 320);
  PlacedPage page;
  page.ApplyPlacement();
  EXPECT_EQ(page.size(), QSize(240, 268));
  EXPECT_EQ(page.m_pButton->geometry(), DialogUnitsToPixels(4, 100, 50, 14));
  // Units become 1.5 pixels across and 1.625 down, with fractions dropped: 4 gives 6, 50 gives 75,
  // 100 gives 162 (from 162.5) and 14 gives 22 (from 22.75).
  EXPECT_EQ(page.m_pButton->geometry(), QRect(6, 162, 75, 22));
  EXPECT_EQ(page.m_pButton->text().toStdString(), "Next");
  EXPECT_TRUE(page.m_pHidden->isHidden());
  // kPlaceKeepText protects only the text: the Back role still supplies the icon.
  EXPECT_EQ(page.m_pKept->text().toStdString(), "Mine");
  EXPECT_FALSE(page.m_pKept->icon().isNull());

  // Same class again: nothing is moved.
  page.m_pButton->move(0, 0);
  // A placement that ran again would put the button back at (6, 162).
  page.ApplyPlacement();
  EXPECT_EQ(page.m_pButton->pos(), QPoint(0, 0));
}

TEST(PageFrameTest, SquareScreenUsesItsTableAndLargeSquareKeepsTheLayout) {
  {
    // The inner scope ends this device and page before the next device is created.
    UiTestDevice device(240, 240);
    PlacedPage page;
    page.ApplyPlacement();
    EXPECT_EQ(page.m_pButton->geometry(), DialogUnitsToPixels(8, 80, 40, 12));
    EXPECT_EQ(page.m_pButton->text().toStdString(), "Cancel");
  }
  UiTestDevice device(480, 480);
  PlacedPage page;
  page.ApplyPlacement();
  // 480x480 has neither a table nor a page rectangle of its own, so the layout from
  // SetResourceTable() stays in use.
  EXPECT_EQ(page.m_pButton->geometry(), DialogUnitsToPixels(4, 100, 50, 14));
}

TEST(PageFrameTest, HeaderSeparatorRunsFromBlueToRedTwoOnTwoOff) {
  UiTestDevice device(240, 320);
  CWizardPage page;
  page.SetHeader("Title", "Subtitle", QPixmap(), kSeparatorButtons);
  page.ApplyPlacement();
  const QImage image = page.grab().toImage();
  // Red rises with x and blue is the rest up to 255. The header line's values fit x * 255 / 204: 1
  // gives (1, 0, 254) and 200 gives (250, 0, 5).
  EXPECT_EQ(image.pixelColor(1, 30), QColor(1, 0, 254));
  // Pixels 0 and 1 are drawn and 2 and 3 left out, so the gradient colour must be missing at 2.
  EXPECT_NE(image.pixelColor(2, 30), QColor(2, 0, 253));
  EXPECT_EQ(image.pixelColor(200, 30), QColor(250, 0, 5));
  // Style 2 adds the line above the buttons, across the whole width.
  EXPECT_EQ(image.pixelColor(236, 268 - 27), QColor(236 * 255 / 240, 0, 255 - 236 * 255 / 240));
}

TEST(PageFrameTest, ButtonRoleTexts) {
  const std::pair<uint32_t, const char*> roles[] = {
      {kRoleNext, "Next"},     {kRoleBack, "Back"},     {kRoleOk, "Ok"},          {kRoleYes, "Yes"},
      {kRoleNo, "No"},         {kRoleYesToAll, "Yes to all"}, {kRoleNoToAll, "No to all"}, {kRoleCancel, "Cancel"},
      {kRoleClose, "Close"},   {kRoleRefresh, "Refresh"}, {kRoleReport, "Report"}, {kRoleLegend, "Legend"},
      {kRoleDefragment, "Defragment"}, {kRoleDelete, "Delete"}, {kRoleIconOnly, ""},
  };
  for (const auto& [role, text] : roles) {
    EXPECT_EQ(ButtonRoleText(role).toStdString(), text) << role;
    // Every role here needs an icon, kRoleIconOnly above all, since its text is empty.
    EXPECT_FALSE(ButtonRoleIcon(role, false).isNull()) << role;
  }
}

// The last argument decides what a negative number means: with true it becomes "N/A", with false
// it is printed as it is.
TEST(ReportPageTest, ValueTextsOfTheNumberForms) {
  EXPECT_EQ(CReportPage::NumberText(42, " files", false).toStdString(), "42 files");
  EXPECT_EQ(CReportPage::NumberText(-1, " files", false).toStdString(), "-1 files");
  EXPECT_EQ(CReportPage::NumberText(-1, " files", true).toStdString(), "N/A");
  EXPECT_EQ(CReportPage::FloatText(2.5, " MB", true).toStdString(), "2.50 MB");
  EXPECT_EQ(CReportPage::FloatText(-1.0, " MB", true).toStdString(), "N/A");
  EXPECT_EQ(CReportPage::PercentText(12.345, "", false).toStdString(), "12.35%");
  EXPECT_EQ(CReportPage::PercentText(-1.0, " used", true).toStdString(), "N/A");
}

TEST(ReportPageTest, ForwardButtonAndFilledRows) {
  UiTestDevice device(240, 320);
  CReportPage page;
  page.SetTitles("Defragment report", "Defragment report for volume \"Storage Card\"");
  page.AddRow("Volume", QString("Storage Card"), kRowFolder);
  page.AddRow("Files moved", 12, QString(), kRowSuccess, true);
  page.AddPercentRow("Fragmentation", -1.0, QString(), kRowInformation, true);
  EXPECT_EQ(page.ForwardButton()->text().toStdString(), "Ok");
  page.SetNotLast(true);
  page.show();
  EXPECT_EQ(page.ForwardButton()->text().toStdString(), "Next");
  // The rows are added before show() but reach the list while events are processed, so the list is
  // read only once IsFilled() is true.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsFilled(); }));
  QTreeWidget* list = page.List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "12");
  EXPECT_EQ(list->topLevelItem(2)->text(1).toStdString(), "N/A");
  // Filling must leave no wait cursor behind.
  EXPECT_EQ(WaitNesting(), 0);
  page.close();
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { g_Cfg = CCfg(); }
  // Declared before the boxes, so the device is built first and destroyed last.
  UiTestDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

TEST_F(MessageBoxTest, RememberedNoIsReturnedWithoutAsking) {
  // The final true stands for a ticked "Don't show again". The second Show() must then return the
  // stored No, leaving one question asked.
  m_boxes.Answer(kBoxYesNo, 31, kBoxResultNo, true);
  EXPECT_EQ(CMessageBoxService::Show(kBoxYesNo, "Text", "Title", "Sub", 31), kBoxResultNo);
  EXPECT_EQ(CMessageBoxService::Show(kBoxYesNo, "Text", "Title", "Sub", 31), kBoxResultNo);
  EXPECT_EQ(m_boxes.Asked().size(), 1u);
  uint32_t value = 0;
  // The answer is stored under "DS" followed by the caller's number, and the read returns 1 when
  // the value exists.
  EXPECT_EQ(ReadProfileDWORD(&value, "DS31", 0), 1);
  EXPECT_EQ(value, static_cast<uint32_t>(kBoxResultNo));
}

TEST_F(MessageBoxTest, AnswersAreNotRememberedWithoutTheCheckOrForTheFiveButtonBox) {
  // Three reasons not to remember: the check is not ticked, the box has five buttons, or the
  // number is 0. Three boxes shown in two rounds make the 6 questions counted below.
  m_boxes.Answer(kBoxWarning, 32, kBoxResultClose, false);
  m_boxes.Answer(kBoxYesNoAll, 33, kBoxResultYesToAll, true);
  m_boxes.Answer(kBoxYesNo, 0, kBoxResultYes, true);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(CMessageBoxService::Show(kBoxWarning, "T", "T", "S", 32), kBoxResultClose);
    EXPECT_EQ(CMessageBoxService::Show(kBoxYesNoAll, "T", "T", "S", 33), kBoxResultYesToAll);
    EXPECT_EQ(CMessageBoxService::Show(kBoxYesNo, "T", "T", "S", 0), kBoxResultYes);
  }
  EXPECT_EQ(m_boxes.Asked().size(), 6u);
  uint32_t value = 0;
  EXPECT_EQ(ReadProfileDWORD(&value, "DS33", 0), 0);
}

TEST_F(MessageBoxTest, UnknownKindShowsNothing) {
  // 4 is not a box kind, so the call returns at once with kBoxResultNone.
  EXPECT_EQ(CMessageBoxService::Show(4, "T", "T", "S", 0), kBoxResultNone);
  EXPECT_TRUE(m_boxes.Asked().empty());
}

TEST_F(MessageBoxTest, DialogOfEachKindHasItsButtons) {
  const std::pair<int, std::vector<std::string>> kinds[] = {
      {kBoxInformation, {"Close"}}, {kBoxSuccess, {"Close"}}, {kBoxWarning, {"Close"}}, {kBoxError, {"Close"}},
      {kBoxYesNo, {"Yes", "No"}},   {kBoxYesNoWarning, {"Yes", "No"}},
      {kBoxYesNoAll, {"Yes to all", "No to all", "Yes", "No", "Cancel"}},
  };
  for (const auto& [kind, texts] : kinds) {
    CMessageBoxDlg box(kind, "Text", "Title", "Subtitle");
    std::vector<std::string> buttons;
    for (QPushButton* button : box.findChildren<QPushButton*>()) buttons.push_back(button->text().toStdString());
    EXPECT_EQ(buttons, texts) << kind;
    // Built directly, the dialog has the check in every kind but the five-button one. Dropping it
    // when there is no number to remember is checked separately through the service.
    EXPECT_EQ(box.findChild<QCheckBox*>() != nullptr, kind != kBoxYesNoAll) << kind;
  }
}

// The box the user sees: "Don't show again" only where the answer can be
// kept (the caller gave a number), and a warning that asks opens on "No".
TEST(MessageBoxDialogTest, CheckOnlyWhereRememberedAndWarningsOpenOnNo) {
  UiTestDevice device;
  struct Seen {
    bool bCheckBox = false;
    QString focused;
  };
  // Show() blocks in its own event loop, so the timer queued beforehand fires while the box is
  // open. reject() then ends the loop, and only after that is seen returned, which keeps the
  // captured reference valid.
  const auto ask = [](int nKind, uint32_t nRememberID) {
    Seen seen;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen.bCheckBox = box->findChild<QCheckBox*>() != nullptr;
      auto* focused = qobject_cast<QPushButton*>(box->focusWidget());
      // Recorded only if the focused button is also the default one; otherwise the text stays
      // empty and the comparison with "No" fails.
      if (focused && focused->isDefault()) seen.focused = focused->text();
      box->reject();
    });
    CMessageBoxService::Show(nKind, "Text", "Title", "Subtitle", nRememberID);
    return seen;
  };
  EXPECT_FALSE(ask(kBoxInformation, 0).bCheckBox);
  EXPECT_TRUE(ask(kBoxInformation, 41).bCheckBox);
  EXPECT_FALSE(ask(kBoxYesNoWarning, 0).bCheckBox);
  EXPECT_EQ(ask(kBoxYesNoWarning, 0).focused.toStdString(), "No");
  EXPECT_EQ(ask(kBoxYesNoAll, 0).focused.toStdString(), "No");
}

TEST(PageHelpersTest, WaitCursorNests) {
  // The nesting count is shared by the whole process, so it is cleared of whatever ran before.
  ResetWaitCursor();
  BeginWait();
  BeginWait();
  EndWait();
  // Two begins and one end leave one level open, so the cursor must still be set.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EndWait();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EndWait();  // an unmatched end changes nothing
  EXPECT_EQ(WaitNesting(), 0);
}

TEST(PageHelpersTest, FormattedTextsAreCutAt1024) {
  EXPECT_EQ(FormatPageText(32794, "Klemmick").left(20).toStdString(), "Welcome to Klemmick!");
  const std::string longName(2000, 'x');
  // The 2000-character name alone exceeds the limit, so the result is exactly 1024 long.
  EXPECT_EQ(FormatPageText(32794, longName).size(), 1024);
}

}  // namespace

namespace {

TEST(VolumeChooserTest, ListingRulesByMode) {
  FATINFO card;
  // The only difference from the default-made volume below, and it decides whether the slack and
  // format modes list the volume.
  card.nRawIndex = 0;
  FATINFO store;
  store.bFileStore = true;
  FATINFO network;
  network.bNetwork = true;
  FATINFO other;
  struct Case {
    const FATINFO* volume;
    bool bModes[4];  // defragment, fragmentation, slack, format
  };
  const Case cases[] = {
      {&card, {true, true, true, true}},
      {&store, {true, true, false, true}},
      {&network, {false, false, false, false}},
      {&other, {true, true, false, false}},
  };
  // Modes count from 1 and the array from 0, hence mode - 1. The network volume is listed in no
  // mode, and the file store is left out only for slack.
  for (const Case& c : cases)
    for (int mode = 1; mode <= 4; ++mode)
      EXPECT_EQ(CVolumeChooserPage::IsListed(*c.volume, mode), c.bModes[mode - 1]) << "mode " << mode;
}

}  // namespace
