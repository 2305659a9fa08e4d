/*
 * Tests the installer from its command line and texts up to the whole wizard, against a scratch
 * desktop in a temporary folder. A test stores the manager's path in the registry, FindAppManager
 * reads it, and Install hands the .ini paths to that program, whose start the desktop logs;
 * StartedArguments then reads the log back. The order matters: SetAppManager comes before
 * FindAppManager, and that before Install or the last wizard step. Wizard tests that reach the
 * installation also need a RecordedBoxes, which answers the message boxes and keeps them for
 * comparison.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "installer/setup/CSetup.h"
#include "installer/setup/CSetupCommandLine.h"
#include "installer/setup/CSetupDlg.h"
#include "installer/setup/CSetupStrings.h"
#include "tests/installer/RecordedBoxes.h"
#include "tests/installer/TestDesktop.h"

namespace {

const char* const kIniFiles[] = {"voltanic.ini", "newsmeld.ini", "tallymo.ini", "Klemmick.ini"};
// A program of the host that ends at once, as the application manager.
constexpr const char* kQuickManager = "Z:\\bin\\true";

// A desktop with an installation folder of .ini files in Root()/medium.
class SetupTest : public testing::Test {
 protected:
  // A bare section header is enough content, because the manager used here ignores its arguments
  // and the tests look only at names and presence.
  SetupTest() : m_strings("en") {
    fs::create_directory(Medium());
    for (const char* name : kIniFiles) std::ofstream(Medium() / name) << "[Package]\n";
  }

  fs::path Medium() const { return m_desktop.Root() / "medium"; }
  // Asks the desktop's own drive mapping instead of assuming a drive letter. A failed mapping is
  // recorded as a test failure and gives an empty path.
  std::string MediumOnDesktop() {
    std::string path;
    EXPECT_TRUE(m_desktop.Desktop().Drives().ToDesktop(Medium().string(), &path));
    return path;
  }
  // klemmick-setup is never created in the folder. Its path tells CSetup where the installation
  // folder is and appears in the uninstall entry.
  CSetup MakeSetup() { return CSetup(m_desktop.Desktop(), (Medium() / "klemmick-setup").string(), m_strings); }

  // The arguments of the only program started, after waiting for it.
  std::vector<std::string> StartedArguments() {
    // ASSERT_EQ cannot be used in a function that returns a value, so the size is tested a second
    // time before starts[0] is touched.
    const auto starts = m_desktop.Starts();
    EXPECT_EQ(starts.size(), 1u);
    if (starts.size() != 1) return {};
    // The installer leaves the program running, so it may be a grandchild by now; waiting works
    // because the test's main made this process adopt such orphans.
    WaitForProcess(std::stoi(starts[0][0]));
    // The first two fields of a log entry are the process id and the program.
    return std::vector<std::string>(starts[0].begin() + 2, starts[0].end());
  }

  TestDesktop m_desktop;
  CSetupStrings m_strings;
};

// The dialog names its controls by their numeric ids, which is how findChild gets at them. A wrong
// id or type gives a null pointer, and the callers use the result without a test.
QPushButton* Button(CSetupDlg& dialog, int nID) { return dialog.findChild<QPushButton*>(QString::number(nID)); }
QLabel* Text(CSetupDlg& dialog, int nID) { return dialog.findChild<QLabel*>(QString::number(nID)); }
QCheckBox* Check(CSetupDlg& dialog, int nPackage) {
  return dialog.findChild<QCheckBox*>(QString::number(kOptionalPackages[nPackage].nCheckBox));
}

// click() runs the dialog's handler before it returns, so the new page can be examined at once.
void ClickNext(CSetupDlg& dialog, int nTimes = 1) {
  for (int i = 0; i < nTimes; ++i) Button(dialog, CSetupDlg::kIdNext)->click();
}

}  // namespace

TEST(CSetupCommandLineTest, OnlyALoneDashUUninstalls) {
  using Line = CSetupCommandLine;
  // The three flags of a PackageChoice stand for newsmeld, tallymo and klemmick, in that order.
  // Names in --packages may come in another order or case: "klemmick,Tallymo" gives {false, true,
  // true}. An empty list is valid and chooses none, while Voltanic is refused as a choice. Extra
  // words after -u fall back to the wizard, but --unattended with anything it does not know is an
  // error.
  const struct {
    std::vector<std::string> args;
    Line::Mode mode;
    PackageChoice install;
  } cases[] = {
      {{}, Line::kWizard, kStartTicks},
      {{"-u"}, Line::kUninstall, kStartTicks},
      {{"-u", "now"}, Line::kWizard, kStartTicks},
      {{"-U"}, Line::kWizard, kStartTicks},
      {{"/u"}, Line::kWizard, kStartTicks},
      {{"--unattended"}, Line::kUnattended, {true, false, false}},
      {{"--unattended", "--packages", "klemmick,Tallymo"}, Line::kUnattended, {false, true, true}},
      {{"--unattended", "--packages", ""}, Line::kUnattended, {false, false, false}},
      {{"--unattended", "--packages", "Voltanic"}, Line::kInvalid, {}},
      {{"--unattended", "--packages"}, Line::kInvalid, kStartTicks},
      {{"--unattended", "-u"}, Line::kInvalid, kStartTicks},
  };
  for (const auto& test : cases) {
    const Line line = Line::Parse(test.args);
    const std::string args = test.args.empty() ? "(none)" : test.args[0] + " ...";
    EXPECT_EQ(line.mode, test.mode) << args;
    // A refused line only has to explain itself; its install column is not compared.
    if (test.mode == Line::kInvalid) {
      EXPECT_FALSE(line.strError.empty()) << args;
    } else {
      EXPECT_EQ(line.install, test.install) << args;
    }
  }
}

TEST(CSetupStringsTest, FollowsTheSystemLanguage) {
  // The first variable that is not empty decides, in the order LC_ALL, LC_MESSAGES, LANG, and only
  // its language part counts, so de_DE.UTF-8 gives de. C in LC_ALL therefore hides the German LANG
  // and gives English, as does a language without a table, such as it_IT.
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* language;
  } cases[] = {
      {"de_DE.UTF-8", "fr_FR", "es_ES", "de"},
      {"", "fr_FR.UTF-8", "de_DE", "fr"},
      {"", "", "es_ES", "es"},
      {"", "", "it_IT", "en"},
      {"C", "", "de_DE", "en"},
      {"", "", "", "en"},
  };
  for (const auto& test : cases) {
    setenv("LC_ALL", test.lcAll, 1);
    setenv("LC_MESSAGES", test.lcMessages, 1);
    setenv("LANG", test.lang, 1);
    EXPECT_EQ(CSetupStrings::SystemLanguage(), test.language)
        << test.lcAll << "/" << test.lcMessages << "/" << test.lang;
  }
  // The environment belongs to the whole process, so the last case must not reach the tests that
  // follow.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

// Every table has every text the installer shows in it; the strings only
// the English table has come from there.
TEST(CSetupStringsTest, EveryLanguageHasItsTexts) {
  const CSetupStrings english("en");
  for (const char* language : {"de", "en", "fr", "es"}) {
    const CSetupStrings strings(language);
    for (int nID : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 24})
      EXPECT_FALSE(strings.Load(nID).isEmpty()) << language << " " << nID;
    for (int nID : {16, 17, 18, 19, 20, 21, 23})
      EXPECT_EQ(strings.Load(nID), english.Load(nID)) << language << " " << nID;
    for (int nID : {202, CSetupDlg::kIdBack, CSetupDlg::kIdNext, CSetupDlg::kIdCancel})
      EXPECT_FALSE(strings.DialogText(nID).isEmpty()) << language << " " << nID;
  }
  EXPECT_EQ(english.Load(3), "Setup failed to install. Please make sure Windows CE Services are installed.");
  // An English fallback would also pass the checks for empty texts above; this shows that the
  // German table is really used.
  EXPECT_NE(CSetupStrings("de").Load(3), english.Load(3));
}

TEST(CSetupTest, FindsTheApplicationManager) {
  // Far longer than the classic Windows limit of 260 characters, to show that the path is not cut.
  // It needs a named string because the table keeps only a pointer to its characters.
  const std::string longPath = "C:\\" + std::string(600, 'x') + "\\CEAPPMGR.EXE";
  // A quoted value ends at its closing quote, so the /s after it is dropped. %ProgramFiles% is
  // expanded only for the type kRegExpandSz and stays as written for kRegSz. A missing key and an
  // empty value both lead to the default path.
  const struct {
    const char* value;  // nullptr: no key
    uint32_t type;
    std::string manager;
  } cases[] = {
      {nullptr, platform::kRegSz, CSetup::kDefaultAppManager},
      {"", platform::kRegSz, CSetup::kDefaultAppManager},
      {"D:\\Sync\\CEAPPMGR.EXE", platform::kRegSz, "D:\\Sync\\CEAPPMGR.EXE"},
      {"\"D:\\My Sync\\CEAPPMGR.EXE\"", platform::kRegSz, "D:\\My Sync\\CEAPPMGR.EXE"},
      {"\"%ProgramFiles%\\Sync\\CEAPPMGR.EXE\" /s", platform::kRegExpandSz, "C:\\Program Files\\Sync\\CEAPPMGR.EXE"},
      {"%ProgramFiles%\\CEAPPMGR.EXE", platform::kRegSz, "%ProgramFiles%\\CEAPPMGR.EXE"},
      {longPath.c_str(), platform::kRegSz, longPath},
  };
  for (const auto& test : cases) {
    // A new desktop for each case, so that no value from the case before is found.
    TestDesktop desktop;
    if (test.value) desktop.SetAppManager(test.value, test.type);
    CSetupStrings strings("en");
    CSetup setup(desktop.Desktop(), "/tmp/medium/klemmick-setup", strings);
    setup.FindAppManager();
    EXPECT_EQ(setup.AppManager(), test.manager) << (test.value ? test.value : "(no key)");
  }
}

TEST_F(SetupTest, WritesTheUninstallEntry) {
  std::string error;
  ASSERT_TRUE(MakeSetup().WriteUninstallEntry(&error)) << error;
  const std::string folder = MediumOnDesktop();
  // The uninstall command has quotes around the path, which keeps a folder with spaces in one
  // piece, and a lone -u, the form that CSetupCommandLine takes as uninstall.
  const std::pair<const char*, std::string> values[] = {
      {"InstallDir", folder},
      {"Contact", "support@halvorix.example"},
      {"DisplayIcon", folder + "\\klemmick-setup"},
      {"DisplayName", "Voltanic (Pocket PC) from Halvorix"},
      {"HelpLink", "https://www.halvorix.example/voltanic/"},
      {"Publisher", "Halvorix"},
      {"UninstallString", "\"" + folder + "\\klemmick-setup\" -u"},
      {"UrlInfoAbout", "https://www.halvorix.example/"},
      {"UrlUpdateInfo", "https://www.halvorix.example/voltanic/help/"},
  };
  // ReadValue loads the hive from disk, so this also shows that the entry was written out and not
  // just held in memory.
  for (const auto& [name, text] : values) EXPECT_EQ(m_desktop.ReadValue(kUninstallKey, name), text) << name;
}

// The manager gets the .ini files of the installation folder, whatever the
// current folder, in install order.
TEST_F(SetupTest, HandsTheChosenPackagesToTheManagerInOrder) {
  const std::string folder = MediumOnDesktop() + "\\";
  // voltanic.ini is in every list, even when no optional package is chosen, and comes after
  // newsmeld and tallymo but before Klemmick.
  const struct {
    PackageChoice install;
    std::vector<std::string> files;
  } cases[] = {
      {{true, false, false}, {"newsmeld.ini", "voltanic.ini"}},
      {{true, true, true}, {"newsmeld.ini", "tallymo.ini", "voltanic.ini", "Klemmick.ini"}},
      {{false, true, true}, {"tallymo.ini", "voltanic.ini", "Klemmick.ini"}},
      {{false, false, false}, {"voltanic.ini"}},
  };
  m_desktop.SetAppManager(kQuickManager);
  for (const auto& test : cases) {
    // StartedArguments accepts exactly one start, so the log of the previous case has to go.
    fs::remove(m_desktop.Folder() + "/starts.log");
    CSetup setup = MakeSetup();
    setup.FindAppManager();
    QString failure;
    ASSERT_TRUE(setup.Install(test.install, &failure)) << failure.toStdString();
    std::vector<std::string> expected;
    for (const std::string& file : test.files) expected.push_back(folder + file);
    EXPECT_EQ(StartedArguments(), expected);
  }
}

TEST_F(SetupTest, AFolderAtTheRootOfADriveGetsOneBackslash) {
  fs::create_directory_symlink(Medium(), m_desktop.Folder() + "/drives/m");
  m_desktop.SetAppManager(kQuickManager);
  CSetup setup = MakeSetup();
  setup.FindAppManager();
  QString failure;
  ASSERT_TRUE(setup.Install({false, false, false}, &failure));
  EXPECT_EQ(StartedArguments(), std::vector<std::string>{"M:\\voltanic.ini"});
  EXPECT_EQ(CSetup::JoinDesktopPath("M:\\", "a.ini"), "M:\\a.ini");
  EXPECT_EQ(CSetup::JoinDesktopPath("M:\\setup", "a.ini"), "M:\\setup\\a.ini");
}

TEST_F(SetupTest, AMissingIniFileIsReportedAndNothingStarts) {
  fs::remove(Medium() / "tallymo.ini");
  m_desktop.SetAppManager(kQuickManager);
  CSetup setup = MakeSetup();
  setup.FindAppManager();
  QString failure;
  // newsmeld.ini and voltanic.ini are still there, but one missing file must stop the whole
  // installation.
  EXPECT_FALSE(setup.Install({true, true, false}, &failure));
  EXPECT_EQ(failure,
            m_strings.Load(kStringMissingIni).arg(QString::fromStdString(MediumOnDesktop() + "\\tallymo.ini")));
  EXPECT_TRUE(m_desktop.Starts().empty());
}

TEST_F(SetupTest, PagesGoForthAndBack) {
  CSetup setup = MakeSetup();
  CSetupDlg dialog(setup, m_strings);
  // A child of a hidden window is never visible in Qt, so the isVisible checks need the dialog
  // shown first.
  dialog.show();
  QPushButton* back = Button(dialog, CSetupDlg::kIdBack);
  EXPECT_EQ(dialog.CurrentPage(), CSetupDlg::kPageWelcome);
  EXPECT_FALSE(back->isVisible());
  EXPECT_EQ(Text(dialog, CSetupDlg::kIdText)->text(), m_strings.Load(kStringWelcome));
  EXPECT_EQ(dialog.windowTitle(), "Voltanic Installation");

  // Pages 0 to 2 double as indexes into kOptionalPackages, which is why the description is
  // compared only for i below 3.
  const int pages[] = {0, 1, 2, CSetupDlg::kPageOptions};
  for (int i = 0; i < 4; ++i) {
    ClickNext(dialog);
    EXPECT_EQ(dialog.CurrentPage(), pages[i]);
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(Check(dialog, 0)->isVisible(), pages[i] == CSetupDlg::kPageOptions);
    EXPECT_FALSE(Text(dialog, CSetupDlg::kIdText)->isVisible());
    if (i < 3) {
      EXPECT_EQ(Text(dialog, CSetupDlg::kIdDescription)->text(),
                m_strings.Load(kOptionalPackages[i].nDescriptionString));
    }
  }
  EXPECT_TRUE(Check(dialog, 0)->isChecked());
  EXPECT_FALSE(Check(dialog, 1)->isChecked());
  EXPECT_EQ(Text(dialog, CSetupDlg::kIdOptionsText)->text(), m_strings.Load(kStringOptions));

  // Going back passes the same pages in reverse and must restore the welcome page, with its text
  // shown and Back hidden again.
  for (int page : {2, 1, 0, CSetupDlg::kPageWelcome}) {
    back->click();
    EXPECT_EQ(dialog.CurrentPage(), page);
  }
  EXPECT_FALSE(back->isVisible());
  EXPECT_TRUE(Text(dialog, CSetupDlg::kIdText)->isVisible());
  Button(dialog, CSetupDlg::kIdCancel)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A desktop without the application manager: the failure once, the finish
// page says so, and no program was started.
TEST_F(SetupTest, WithoutAManagerTheFinishPageSaysInstallationFailed) {
  // Must exist before the last click on Next: the installation step shows boxes, and a real one
  // would wait for a user.
  RecordedBoxes boxes;
  CSetup setup = MakeSetup();
  setup.FindAppManager();
  CSetupDlg dialog(setup, m_strings);
  dialog.show();
  // Five clicks: from welcome to pages 0, 1 and 2, then to the options, and the fifth installs and
  // opens the finish page.
  ClickNext(dialog, 5);
  EXPECT_EQ(dialog.CurrentPage(), CSetupDlg::kPageFinish);
  // The notice comes before the attempt and also appears when the installation succeeds; only the
  // second box reports the failure.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(boxes.Boxes()[0].text, m_strings.Load(kStringNotice));
  EXPECT_EQ(boxes.Boxes()[1].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.Boxes()[1].title, "Halvorix Voltanic Setup");
  EXPECT_EQ(boxes.Boxes()[1].text, m_strings.Load(kStringFailed));
  EXPECT_EQ(Text(dialog, CSetupDlg::kIdText)->text(), m_strings.Load(kStringFinishFailed));
  EXPECT_TRUE(m_desktop.Starts().empty());

  EXPECT_FALSE(Button(dialog, CSetupDlg::kIdBack)->isVisible());
  EXPECT_FALSE(Button(dialog, CSetupDlg::kIdCancel)->isVisible());
  EXPECT_EQ(Button(dialog, CSetupDlg::kIdNext)->text(), "Finish");
  // On the finish page the same button closes the dialog, with Accepted even though the
  // installation failed.
  ClickNext(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SetupTest, TheFinishPageSaysCompleteWhenTheManagerStarted) {
  RecordedBoxes boxes;
  m_desktop.SetAppManager(kQuickManager);
  CSetup setup = MakeSetup();
  setup.FindAppManager();
  CSetupDlg dialog(setup, m_strings);
  dialog.show();
  ClickNext(dialog, 4);
  // Four clicks stop at the options page. Newsmeld is unticked, klemmick ticked and tallymo left
  // unticked as it started, so only voltanic.ini and Klemmick.ini are expected below.
  Check(dialog, 0)->setChecked(false);
  Check(dialog, 2)->setChecked(true);
  ClickNext(dialog);
  // Just the notice, with no failure box after it.
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(Text(dialog, CSetupDlg::kIdText)->text(), m_strings.Load(kStringFinish));
  const std::string folder = MediumOnDesktop() + "\\";
  EXPECT_EQ(StartedArguments(), (std::vector<std::string>{folder + "voltanic.ini", folder + "Klemmick.ini"}));
}

TEST_F(SetupTest, AFailedCopyOfTheUninstallerIsReportedAndNothingStarts) {
  CSetup setup = MakeSetup();
  QString failure;
  // The scratch desktop has no uninstaller at the source path, so the copy fails before anything
  // could be started.
  EXPECT_FALSE(setup.RunUninstaller(&failure));
  // The second argument is left empty and only the start is compared, so the reason at the end of
  // the message may vary.
  EXPECT_TRUE(failure.startsWith(m_strings.Load(kStringCopyUninstallerFailed)
                                     .arg("c:\\Program Files\\Halvorix\\Voltanic PPC\\HXPCUninst.exe", "")))
      << failure.toStdString();
  EXPECT_TRUE(m_desktop.Starts().empty());
  // The failed copy must leave nothing behind in Temp. The folder itself has to exist, since
  // is_empty throws for a missing path.
  EXPECT_TRUE(fs::is_empty(m_desktop.Folder() + "/drives/c/Temp"));
}
