// What a user sees of the pages on each kind of screen: header lines that
// stay inside their band, no format placeholder left in a text, pages and
// message boxes opened over the window that opened them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>
#include <string>

#include "app/Cfg.h"
#include "platform/TestHooks.h"
#include "storage/FSUtil.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CMessageBoxDlg.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/format/CDlg_Format.h"
#include "ui/modules/format/FormatDriver.h"
#include "ui/modules/fragcheck/CDlg_Frag_Status.h"
#include "ui/modules/fragcheck/FATModuleDrivers.h"
#include "ui/modules/slack/CDlg_Slack_Analysis.h"
#include "ui/modules/slack/CDlg_Slack_Stats.h"
#include "ui/modules/slack/SlackAnalysisDriver.h"

namespace {

// printf conversions ("%s", "%d", "%.2f", "%I64u") and Qt's "%1".
bool HasPlaceholder(const QString& text) {
  static const QRegularExpression kPlaceholder(R"(%(\d|[-+#0]*\d*(\.\d+)?(I64|ll|l|h)?[sduxXfgc]))");
  return kPlaceholder.match(text).hasMatch();
}

// Every text a page shows: header, labels, buttons, lists and choices.
QStringList PageTexts(const CWizardPage& page) {
  QStringList texts{page.Title(), page.Subtitle()};
  for (const QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
  for (const QAbstractButton* button : page.findChildren<QAbstractButton*>()) texts << button->text();
  for (const CGradientProgressCtrl* bar : page.findChildren<CGradientProgressCtrl*>()) texts << bar->GetWindowText();
  for (const QComboBox* combo : page.findChildren<QComboBox*>())
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  for (QTreeWidget* tree : page.findChildren<QTreeWidget*>()) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      for (int column = 0; column < tree->columnCount(); ++column) texts << (*it)->text(column);
  }
  return texts;
}

void ExpectNoPlaceholders(const CWizardPage& page, const std::string& where) {
  for (const QString& text : PageTexts(page)) EXPECT_FALSE(HasPlaceholder(text)) << where << ": " << text.toStdString();
}

bool IsSubtitleInk(QRgb pixel) { return qRed(pixel) > 160 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }

// The subtitle is drawn right-aligned and clipped to its band: a line
// too long for the band would run into the band's left edge, cut there.
void ExpectSubtitleInItsBand(CWizardPage& page, const std::string& where) {
  const QImage image = page.grab().toImage();
  const QRect band = HeaderSubtitleBand(page.width());
  bool bInk = false;
  bool bAtLeftEdge = false;
  // The separator's bottom rows run red at their right end: left out.
  for (int y = band.top(); y < band.bottom() - 1; ++y) {
    for (int x = 0; x <= band.right(); ++x) {
      if (!IsSubtitleInk(image.pixel(x, y))) continue;
      bInk = true;
      bAtLeftEdge = bAtLeftEdge || x <= band.left();
    }
  }
  EXPECT_TRUE(bInk) << where << ": no subtitle drawn";
  EXPECT_FALSE(bAtLeftEdge) << where << ": subtitle \"" << page.Subtitle().toStdString() << "\" cut at its start";
}

void ExpectPageLooksRight(CWizardPage& page, const std::string& where) {
  ExpectSubtitleInItsBand(page, where);
  ExpectNoPlaceholders(page, where);
}

// The demo device turned to one screen size, with the launcher open.
class PageLookTest : public ::testing::TestWithParam<QSize> {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    m_device.SetScreen(GetParam().width(), GetParam().height());
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
    m_launcher = std::make_unique<CKlemmickDlg>();
  }

  std::string Where(const char* page) const {
    return std::string(page) + " at " + std::to_string(GetParam().width()) + "x" + std::to_string(GetParam().height());
  }

  DemoDevice m_device;
  ScriptedMessageBoxes m_boxes;
  std::unique_ptr<CKlemmickDlg> m_launcher;
};

// The chooser of every mode, with the first volume tapped.
TEST_P(PageLookTest, VolumeChooser) {
  for (int nMode : {CVolumeChooserPage::kModeDefragment, CVolumeChooserPage::kModeFragmentation,
                    CVolumeChooserPage::kModeSlack, CVolumeChooserPage::kModeFormat}) {
    CVolumeChooserPage page(nMode);
    page.show();
    ASSERT_GT(page.List()->GetItemCount(), 0);
    page.ShowVolume(page.List()->topLevelItem(0));
    ExpectPageLooksRight(page, Where("volume chooser"));
  }
}

// The fragmentation check of the second card, its report, and a defragment
// report of the same figures.
TEST_P(PageLookTest, FragmentationAndDefragmentReports) {
  m_boxes.Answer(kBoxInformation, CDlg_Frag_Status::kFoundRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxInformation, CDlg_Frag_Status::kNoneFoundRememberID, kBoxResultClose);
  FATModuleResult result;
  {
    CDlg_Frag_Status status("\\Storage Card2");
    status.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return status.IsChecked() && status.NextButton()->isEnabled(); }));
    ExpectPageLooksRight(status, Where("fragmentation check"));
    result.strVolume = status.VolumeName();
    result.stats = result.after = status.Stats();
    result.vol = status.Volume();
    status.done(kPageNext);
  }
  for (auto fill : {FillFragmentationReport, FillDefragmentReport}) {
    CReportPage report;
    fill(&report, result);
    report.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return report.IsFilled(); }));
    ExpectPageLooksRight(report, Where("report"));
  }
}

// The slack analysis of the first card with its statistics and report, and
// the format page with its report.
TEST_P(PageLookTest, SlackAndFormatPages) {
  m_boxes.Answer(kBoxInformation, CDlg_Slack_Analysis::kSummaryRememberID, kBoxResultClose);
  CDlg_Slack_Analysis analysis("Storage Card");
  analysis.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return analysis.NextButton()->isEnabled(); }));
  ExpectPageLooksRight(analysis, Where("slack analysis"));
  CDlg_Slack_Stats statistics("Storage Card", analysis.Stats());
  statistics.show();
  ExpectPageLooksRight(statistics, Where("slack statistics"));
  CReportPage slackReport;
  FillSlackReport(&slackReport, "Storage Card", analysis.Stats());
  slackReport.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return slackReport.IsFilled(); }));
  ExpectPageLooksRight(slackReport, Where("slack report"));

  CDlg_Format format("Storage Card");
  format.show();
  ExpectPageLooksRight(format, Where("format page"));
  const FORMATSNAPSHOT card = CFormatReport::TakeSnapshot(CFSUtil::FindVolumeByFolder("Storage Card"));
  CReportPage formatReport;
  FillFormatReport(&formatReport, "Storage Card", CFormatReport::BuildRows("Storage Card", true, true, true, card, card));
  formatReport.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return formatReport.IsFilled(); }));
  ExpectPageLooksRight(formatReport, Where("format report"));
}

INSTANTIATE_TEST_SUITE_P(Screens, PageLookTest,
                         ::testing::Values(QSize(240, 320), QSize(320, 240), QSize(240, 240), QSize(480, 640)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// The usage bar tells how full a volume is: its picture does not change as
// time passes, as a progress bar's time texts would.
TEST(VolumeChooserLookTest, UsageBarShowsNoTimes) {
  DemoDevice device;
  ScriptedMessageBoxes boxes;
  boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  CKlemmickDlg launcher;
  platform::TestHooks::SetTickCount(1000);
  CVolumeChooserPage page(CVolumeChooserPage::kModeDefragment);
  page.show();
  page.ShowVolume(page.List()->topLevelItem(0));
  ASSERT_GT(page.UsageBar()->GetPos(), 0);
  platform::TestHooks::SetTickCount(11000);
  const QImage soon = page.UsageBar()->grab().toImage();
  platform::TestHooks::SetTickCount(600000);
  EXPECT_EQ(page.UsageBar()->grab().toImage(), soon);
}

// A page opens over the launcher's corner, as it covers the launcher on the
// device; a message box asked for by the open page is centred over it.
TEST(PagePlacementTest, PagesCoverTheirOwnerAndBoxesCentreOnThePage) {
  UiTestDevice device;
  QWidget launcher;
  launcher.setGeometry(120, 80, 240, 294);
  launcher.show();
  CReportPage page(&launcher);
  page.open();
  EXPECT_EQ(page.pos(), launcher.pos());

  QPoint boxCentre;
  QWidget* pBoxParent = nullptr;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    pBoxParent = box->parentWidget();
    boxCentre = box->geometry().center();
    box->done(kBoxResultClose);
  });
  CMessageBoxService::Show(kBoxInformation, "Text", "Title", "Subtitle", 0);
  EXPECT_EQ(pBoxParent, &page);
  EXPECT_EQ(boxCentre, page.geometry().center());
  page.done(kPageCancel);
}

}  // namespace
