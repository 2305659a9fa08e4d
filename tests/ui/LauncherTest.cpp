#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include "app/Cfg.h"
#include "app/Lifecycle.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CHeaderBarCtrl.h"
#include "ui/controls/ScreenBounds.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/launcher/CDisplayOrientation.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/settings/CDlg_Sett_Container.h"

namespace {

using Orientation = CDisplayOrientation;

TEST(LauncherLayoutTest, UnsetSplitterGoesToTwoThirdsAndIsKept) {
  // -1 means unset and 400 lies below the window of 294 rows; both are replaced by 294 * 2 / 3 =
  // 196, which is written back through the pointer.
  for (int32_t nStart : {-1, 400}) {
    int32_t nSlider = nStart;
    const LauncherLayout layout = CKlemmickDlg::ComputeLayout(QRect(0, 0, 240, 294), 23, true, true, &nSlider);
    EXPECT_EQ(nSlider, 196);
    // The list starts one pixel under the 23 rows of the header and ends at the splitter: 24 + 172
    // = 196. The details begin 4 lower, at 200, and 200 + 93 = 293 leaves one pixel at the bottom.
    EXPECT_EQ(layout.list, QRect(1, 24, 238, 172));
    EXPECT_EQ(layout.details, QRect(1, 200, 238, 93));
  }
  // A position inside the window is the user's own and stays as it is.
  int32_t nSlider = 150;
  CKlemmickDlg::ComputeLayout(QRect(0, 0, 240, 294), 23, true, true, &nSlider);
  EXPECT_EQ(nSlider, 150);
}

// A splitter kept from portrait lies below what a drag could reach on a
// landscape screen: it goes back to two thirds, and the details pane keeps
// at least the drag limit's height.
TEST(LauncherLayoutTest, SplitterFromATallerScreenLeavesTheDetailsTheirRoom) {
  int32_t nSlider = 178;  // two thirds of the portrait client area
  const LauncherLayout layout = CKlemmickDlg::ComputeLayout(QRect(0, 0, 320, 188), 23, true, true, &nSlider);
  EXPECT_EQ(nSlider, 124);
  EXPECT_GE(layout.details.height(), 25);
}

TEST(LauncherLayoutTest, HiddenPartsGiveTheListTheirRoom) {
  int32_t nSlider = 196;
  const LauncherLayout noDetails = CKlemmickDlg::ComputeLayout(QRect(0, 0, 240, 294), 23, true, false, &nSlider);
  // QRect::bottom() is the last row inside the rectangle. The window's last row is 293 and one
  // pixel stays free, which gives 292.
  EXPECT_EQ(noDetails.list.bottom(), 294 - 1 - 1);
  // A hidden part gets a null rectangle, one with neither width nor height.
  EXPECT_TRUE(noDetails.details.isNull());
  const LauncherLayout noHeader = CKlemmickDlg::ComputeLayout(QRect(0, 0, 240, 294), 23, false, true, &nSlider);
  EXPECT_EQ(noHeader.list.top(), 2);
  EXPECT_TRUE(noHeader.header.isNull());
}

TEST(DisplayOrientationTest, CommandsTurnTheDisplay) {
  uint32_t nValue = Orientation::kAngle0;
  std::vector<uint32_t> clockwise;
  // Each result is fed into the next turn, so four turns have to come back to the start: 0, 4, 2,
  // 1, 0.
  for (int i = 0; i < 4; ++i) clockwise.push_back(nValue = Orientation::Target(Orientation::kCmdRotateCW, nValue));
  EXPECT_EQ(clockwise, (std::vector<uint32_t>{4, 2, 1, 0}));
  // Counterclockwise walks the same ring backwards, and a half turn equals two clockwise steps,
  // such as 1 to 0 to 4.
  EXPECT_EQ(Orientation::Target(Orientation::kCmdRotateCCW, 4), 0u);
  EXPECT_EQ(Orientation::Target(Orientation::kCmdRotateCCW, 2), 4u);
  EXPECT_EQ(Orientation::Target(Orientation::kCmdRotate180, 1), 4u);
  EXPECT_EQ(Orientation::Target(Orientation::kCmdRotate180, 2), 0u);
  // This command names a fixed position, while the rotate commands above start from the current
  // one.
  EXPECT_EQ(Orientation::Target(Orientation::kCmdLandscape270, 0), 4u);
  // Unsupported values double until supported or 0.
  EXPECT_EQ(Orientation::FitSupported(1, 0x2), 2u);
  // Doubling 4 leads further away from the only supported bit, so the result is 0.
  EXPECT_EQ(Orientation::FitSupported(4, 0x1), 0u);
  EXPECT_EQ(Orientation::FitSupported(2, 0x7), 2u);
}

TEST(DisplayOrientationTest, RotationTurnsTheEmulatedScreenAndIsKept) {
  UiTestDevice device(240, 320);
  ASSERT_TRUE(Orientation::Rotate(Orientation::kCmdRotateCW));
  uint32_t width = 0;
  uint32_t height = 0;
  platform::Device::GetScreenSize(&width, &height);
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 240u);
  // Opens the device again, so the orientation below is the one that was kept and not just the
  // state of the first session.
  device.Open();
  EXPECT_EQ(platform::host::HostDevice::Current()->Description().dwOrientation, 270u);
}

// No answer to the offer is scripted here, because the tests differ in whether the question should
// come up at all.
class ShellIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override { g_Cfg = CCfg(); }
  UiTestDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

TEST_F(ShellIntegrationTest, YesCreatesTheShortcutThatIsThenFound) {
  m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultYes);
  CShellIntegration::Offer(nullptr);
  ASSERT_EQ(m_boxes.Asked().size(), 1u);
  EXPECT_EQ(m_boxes.Asked()[0].title.toStdString(), "Shell integration");
  EXPECT_EQ(m_boxes.Asked()[0].subtitle.toStdString(), "Question");
  // 38 is the length of the target with its two quotes: 14 for "\Program Files", 9 for
  // "\Klemmick", 13 for "\Klemmick.exe" and 2.
  EXPECT_EQ(m_device.ReadStoreFile("Windows/Start Menu/Klemmick.lnk"),
            "38#\"\\Program Files\\Klemmick\\Klemmick.exe\"");
  // The shortcut now exists, so the second offer asks nothing and the count stays at 1.
  CShellIntegration::Offer(nullptr);
  EXPECT_EQ(m_boxes.Asked().size(), 1u);
}

TEST_F(ShellIntegrationTest, ExistingShortcutInProgramsIsFoundWithoutRegardToCase) {
  std::ofstream(m_device.StorePath("Windows/Start Menu/Programs/Tools.lnk")) << "12#\\Windows\\a.exe";
  // The file name and the case of the path both differ from the shortcut that the offer would
  // create, so the match rests on the target inside the file.
  std::ofstream(m_device.StorePath("Windows/Start Menu/Programs/K.lnk")) << "40#\"\\program files\\klemmick\\KLEMMICK.exe\"";
  CShellIntegration::Offer(nullptr);
  EXPECT_TRUE(m_boxes.Asked().empty());
}

TEST_F(ShellIntegrationTest, RememberedAnswerIsNotAskedAgain) {
  EXPECT_TRUE(WriteProfileDWORD("DS22", kBoxResultNo));
  CShellIntegration::Offer(nullptr);
  EXPECT_TRUE(m_boxes.Asked().empty());
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath("Windows/Start Menu/Klemmick.lnk")));
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  }
  UiTestDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

TEST_F(LauncherTest, ListsTheTwelveModulesAndAsksForTheShortcutOnce) {
  CKlemmickDlg launcher;
  EXPECT_EQ(launcher.ExitCode(), 0);
  const std::vector<uint32_t> actions = {1, 2, 3, 4, 7, 8, 10, 5, 6, 11, 12, 13};
  // Asserted, because the loop indexes the modules by the length of the expected list.
  ASSERT_EQ(launcher.Modules().size(), actions.size());
  // The order is that of the display, not of the action numbers: row 4 holds action 7 and row 7
  // holds action 5.
  for (size_t i = 0; i < actions.size(); ++i) EXPECT_EQ(launcher.Modules()[i].nActionID, actions[i]);
  EXPECT_EQ(launcher.List()->item(1)->text().toStdString(), "Defragment");
  EXPECT_TRUE(launcher.DetailsText().startsWith("Welcome to Klemmick!"));
  EXPECT_EQ(launcher.size(), QSize(240, 294));

  // The shortcut question belongs to the deferred part of the startup, which needs events to be
  // processed after the constructor.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !launcher.DeferredStartupPending(); }));
  EXPECT_EQ(m_boxes.Asked().size(), 1u);
}

TEST_F(LauncherTest, SingleTapActivationLaunchesOnTheSecondTap) {
  CKlemmickDlg launcher;
  std::vector<QWidget*> launches;
  // The driver is replaced by one that records its calls, so no module page opens.
  launcher.Dispatcher().SetDriver(kActDefragment, [&](QWidget* w) {
    launches.push_back(w);
    return 1;
  });
  launcher.OnListTap(1);
  EXPECT_EQ(launcher.SelectedModule(), 1);
  EXPECT_TRUE(launcher.DetailsText().startsWith("A powerfull and blazingly fast defragmentation module"));
  EXPECT_TRUE(launches.empty());
  // The first tap selected row 1 and showed its text; a tap on the row already selected launches
  // it.
  launcher.OnListTap(1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0], &launcher);
  // -1 stands for a tap on no row: the selection is cleared and the welcome text returns.
  launcher.OnListTap(-1);
  EXPECT_EQ(launcher.SelectedModule(), -1);
  EXPECT_TRUE(launcher.DetailsText().startsWith("Welcome to"));
}

TEST_F(LauncherTest, DoubleTapActivation) {
  EXPECT_TRUE(WriteProfileDWORD("DblClickActivation", 1));
  CKlemmickDlg launcher;
  int nLaunches = 0;
  launcher.Dispatcher().SetDriver(kActFormat, [&](QWidget*) { return ++nLaunches; });
  launcher.OnListTap(3);
  launcher.OnListTap(3);
  EXPECT_EQ(nLaunches, 0);
  launcher.OnListDoubleTap(3);
  EXPECT_EQ(nLaunches, 1);
}

// The stylus on a module's icon in the list, as the device reports it.
void Stylus(CKlemmickDlg& launcher, QEvent::Type type, int nModule) {
  const QPoint point = launcher.List()->visualItemRect(launcher.List()->item(nModule)).center();
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, point, launcher.List()->viewport()->mapToGlobal(point), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(launcher.List()->viewport(), &event);
}

void Key(CKlemmickDlg& launcher, Qt::Key key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(launcher.List(), &event);
}

// A tap acts when the stylus lifts: the first shows the description, the
// second launches.
TEST_F(LauncherTest, TapsActWhenTheStylusLifts) {
  CKlemmickDlg launcher;
  launcher.show();
  int nLaunches = 0;
  launcher.Dispatcher().SetDriver(kActDefragment, [&](QWidget*) { return ++nLaunches; });
  Stylus(launcher, QEvent::MouseButtonPress, 1);
  EXPECT_EQ(launcher.SelectedModule(), -1);
  Stylus(launcher, QEvent::MouseButtonRelease, 1);
  EXPECT_EQ(launcher.SelectedModule(), 1);
  Stylus(launcher, QEvent::MouseButtonPress, 1);
  Stylus(launcher, QEvent::MouseButtonRelease, 1);
  EXPECT_EQ(nLaunches, 1);
}

// Holding the stylus on a module opens its menu and shows its description;
// lifting it then launches nothing, even on the selected module.
TEST_F(LauncherTest, TapAndHoldOpensTheModuleMenu) {
  CKlemmickDlg launcher;
  launcher.show();
  int nLaunches = 0;
  launcher.Dispatcher().SetDriver(kActDuplicateFiles, [&](QWidget*) { return ++nLaunches; });
  // The second hold is on the module the first one selected.
  for (int nHold = 0; nHold < 2; ++nHold) {
    QStringList entries;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!pMenu) return;
      for (const QAction* pAction : pMenu->actions()) entries << pAction->text();
      pMenu->close();
    });
    watch.start(10);
    Stylus(launcher, QEvent::MouseButtonPress, 5);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !entries.isEmpty(); }));
    Stylus(launcher, QEvent::MouseButtonRelease, 5);
    EXPECT_EQ(entries, QStringList({"Launch", "Help"}));
    EXPECT_EQ(launcher.SelectedModule(), 5);
    EXPECT_EQ(launcher.DetailsText(), launcher.Modules()[5].strDescription);
  }
  EXPECT_EQ(nLaunches, 0);
}

// The keys and the D-pad move the selection, which shows its module's
// description; the action key launches it.
TEST_F(LauncherTest, KeysSelectAndLaunch) {
  CKlemmickDlg launcher;
  launcher.show();
  int nLaunches = 0;
  launcher.Dispatcher().SetDriver(kActSlackAnalysis, [&](QWidget*) { return ++nLaunches; });
  QApplication::processEvents();
  EXPECT_EQ(launcher.SelectedModule(), -1) << "the focus alone selects nothing";
  EXPECT_TRUE(launcher.DetailsText().startsWith("Welcome to"));
  launcher.OnListTap(1);
  Key(launcher, Qt::Key_Right);
  EXPECT_EQ(launcher.SelectedModule(), 2);
  EXPECT_EQ(launcher.DetailsText(), launcher.Modules()[2].strDescription);
  EXPECT_EQ(nLaunches, 0);
  Key(launcher, Qt::Key_Return);
  EXPECT_EQ(nLaunches, 1);
}

TEST_F(LauncherTest, ViewCommandsToggleAndSaveTheSettings) {
  CKlemmickDlg launcher;
  const int nListTop = launcher.CurrentLayout().list.top();
  launcher.OnCommand(CKlemmickDlg::kCmdHeader);
  EXPECT_EQ(g_Cfg.launcher.dwShowHeaderBar, 0u);
  EXPECT_LT(launcher.CurrentLayout().list.top(), nListTop);
  // Both the variable and the default passed below are 1, so a 0 can come from the stored setting
  // alone.
  uint32_t value = 1;
  ReadProfileDWORD(&value, "ShowHeaderBar", 1);
  EXPECT_EQ(value, 0u);
  launcher.OnCommand(CKlemmickDlg::kCmdDetails);
  // Without the details the list reaches down to one pixel above the window's last row, as in the
  // layout test.
  EXPECT_EQ(launcher.CurrentLayout().list.bottom(), launcher.ClientRect().bottom() - 1);
}

TEST_F(LauncherTest, RotationResizesTheLauncher) {
  CKlemmickDlg launcher;
  launcher.OnCommand(Orientation::kCmdLandscape90);
  // 320 - 294 and 240 - 214 are both 26, so the same height is left out in either position.
  EXPECT_EQ(launcher.size(), QSize(320, 214));
  launcher.OnCommand(Orientation::kCmdPortrait0);
  EXPECT_EQ(launcher.size(), QSize(240, 294));
}

// Turned to landscape and back, the header bar's right group still stands
// flush right, none of it in the bar's overflow.
TEST_F(LauncherTest, HeaderBarKeepsItsButtonsThroughARotation) {
  CKlemmickDlg launcher;
  launcher.show();
  const auto* bar = launcher.findChild<CHeaderBarCtrl*>();
  ASSERT_NE(bar, nullptr);
  for (uint32_t nCommand : {Orientation::kCmdLandscape90, Orientation::kCmdPortrait0}) {
    launcher.OnCommand(nCommand);
    QApplication::processEvents();
    const QToolButton* shortcuts = bar->ButtonWidget(CKlemmickDlg::kCmdHeaderShortcuts);
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_TRUE(shortcuts->isVisible());
    EXPECT_EQ(shortcuts->geometry().right(), bar->width() - 1);
  }
}

// Menus open on the emulated screen: one asked for at its right edge moves
// in, and the menus of the command bar at its foot open above the bar.
TEST_F(LauncherTest, MenusStayOnTheScreen) {
  CKlemmickDlg launcher;
  launcher.move(120, 80);
  launcher.show();
  const QRect screen = ScreenBounds::DeviceScreenRect(&launcher);
  EXPECT_EQ(screen, QRect(120, 80 - 26, 240, 320));
  QMenu menu(&launcher);
  menu.addAction("A long entry of a context menu");
  menu.popup(screen.bottomRight() - QPoint(10, 10));
  EXPECT_TRUE(screen.contains(menu.geometry()));
  menu.close();

  auto* bar = launcher.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QMenu* file = bar->actions().first()->menu();
  file->popup(bar->mapToGlobal(QPoint(0, bar->height())));
  EXPECT_TRUE(screen.contains(file->geometry()));
  EXPECT_LE(file->geometry().bottom(), bar->mapToGlobal(QPoint(0, 0)).y());
  file->close();
}

// The settings sheet covers the launcher as a page does, on the screen.
TEST_F(LauncherTest, SettingsSheetCoversTheLauncher) {
  CKlemmickDlg launcher;
  launcher.move(120, 80);
  launcher.show();
  CDlg_Sett_Container sheet(&launcher);
  sheet.show();
  EXPECT_EQ(sheet.pos(), launcher.pos());
  EXPECT_TRUE(ScreenBounds::DeviceScreenRect(&launcher).contains(QRect(sheet.pos(), sheet.size())));
  sheet.done(CDlg_Sett_Container::kResultCancel);
}

}  // namespace
