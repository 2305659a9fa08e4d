/*
 * Builds the program's windows and pages one after another on the current host device and hands
 * each to a visitor under a name that ends in the screen size or a state. TourPages keeps the
 * visitor in g_visit, through which the render functions and the mid-run page classes reach it.
 * Most steps show a page, let events run or wait for its work to end, and then visit it. The
 * functions share the device, the settings, the test clock and the message box answerer, so their
 * order matters: the read-only card comes last because it closes and reopens the device.
 */
#include "tests/screenshots/PageTour.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>

#include <functional>
#include <iostream>
#include <string>

#include "app/Cfg.h"
#include "defrag/FATGfx.h"
#include "fat/FATVolume.h"
#include "picker/CFSComboBox.h"
#include "platform/TestHooks.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "storage/FSUtil.h"
#include "tools/cedb/DBWalks.h"
#include "tools/cleanup/FSCollect.h"
#include "ui/controls/CChartCtrl.h"
#include "ui/controls/CFATMapCtrl.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CHeaderBarCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CMessageBoxDlg.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageFrame.h"
#include "ui/launcher/CAboutPage.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/modules/cedb/CDlg_CEDB.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Advanced.h"
#include "ui/modules/cleanup/CDlg_FSCollect_FileRule.h"
#include "ui/modules/cleanup/CDlg_FSCollect_FolderRule.h"
#include "ui/modules/cleanup/CDlg_FSCollect_Params.h"
#include "ui/modules/cleanup/CDlg_FSCollect_RuleList.h"
#include "ui/modules/cleanup/CDlg_File_Cleanup.h"
#include "ui/modules/cleanup/FileCleanupDriver.h"
#include "ui/modules/defrag/CDlg_Defragment.h"
#include "ui/modules/finders/CDlg_File_Enumerator.h"
#include "ui/modules/finders/CDlg_Sett_BadLinks.h"
#include "ui/modules/finders/CDlg_Sett_Duplicates.h"
#include "ui/modules/finders/CDlg_Sett_LargeFiles.h"
#include "ui/modules/finders/CDlg_Sett_LargeFolders.h"
#include "ui/modules/finders/FinderDrivers.h"
#include "ui/modules/format/CDlg_Format.h"
#include "ui/modules/format/FormatDriver.h"
#include "ui/modules/fragcheck/CDlg_Frag_Status.h"
#include "ui/modules/fragcheck/FATModuleDrivers.h"
#include "ui/modules/notifyq/CDlg_Notify_Queue.h"
#include "ui/modules/notifyq/CDlg_Sett_Notify_Queue.h"
#include "ui/modules/notifyq/NotifyQueueDriver.h"
#include "ui/modules/regclean/CDlg_Registry_Cleanup.h"
#include "ui/modules/regclean/CDlg_Sett_Registry_Cleanup.h"
#include "ui/modules/regclean/RegistryCleanupDriver.h"
#include "ui/modules/slack/CDlg_Slack_Analysis.h"
#include "ui/modules/slack/CDlg_Slack_Stats.h"
#include "ui/modules/slack/SlackAnalysisDriver.h"
#include "ui/settings/CDlg_Sett_Container.h"
#include "ui/settings/CDlg_Sett_Debug.h"

namespace {


using platform::host::DeviceDescription;
using platform::host::DeviceFolder;
using platform::host::HostDevice;

// Set by TourPages for the length of one tour and emptied at its end. Calling an empty
// std::function throws, so Visit may be used only during a tour.
PageVisitor g_visit;

void Visit(QWidget& widget, const QString& name) { g_visit(widget, name); }

// Runs the event loop until the condition holds, so that timers and queued work of a page can go
// on. A condition that is already true returns without handling events. After five seconds it
// gives up without a word, and the caller goes on with the page as it is. The limit runs on Qt's
// own timer and is not affected by the test clock.
void WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int S(int n) { return Scaled(n); }

// A small volume of one cluster per cell, nine tenths of the map: files in
// runs, some broken chains, a reserved area at the start, one bad cell, a
// move in progress and a highlighted file.
bool FillDemoMap(FATVOLUME* pVolume, CFATGfx* pMap, uint32_t nSize) {
  // For 1000 cells, 900 are used and the volume gets 898 clusters: FAT numbers its clusters from
  // 2, so the first two entries stand for none. From 229 cells up, the used part reaches past cell
  // 205, the last of the fixed cells set below.
  const uint32_t nUsed = nSize * 9 / 10;
  pVolume->dwCountOfClusters = nUsed - 2;
  if (!pMap->CreateFATMap(pVolume, nSize)) {
    std::cerr << "klemmick_screenshots: no cluster map of " << nSize << " cells\n";
    return false;
  }
  for (uint32_t i = 0; i < nUsed; ++i) {
    // Past the reserved start the pattern repeats every 37 cells: 19 occupied, one chain break,
    // then 17 left untouched. Cells 37 to 55 are occupied, for instance, 56 is a break and 57 to
    // 73 stay as they were.
    if (i < 12) pMap->SetCell(i, CFATGfx::kCellReserved);
    else if (i % 37 < 20) pMap->SetCell(i, (i % 37 == 19) ? CFATGfx::kCellChainBreak : CFATGfx::kCellOccupied);
  }
  // The special cells are set after the loop because they replace cells of the pattern.
  pMap->SetCell(nUsed / 2, CFATGfx::kCellBad);
  pMap->SetCell(100, CFATGfx::kCellMoveSource);
  pMap->SetCell(nUsed - 40, CFATGfx::kCellMoveDestination);
  for (uint32_t i = 200; i < 206; ++i) pMap->SetCell(i, CFATGfx::kCellHighlighted);
  return true;
}

void AddButton(QWidget* pSheet, const QRect& rect, const QString& text, UiIcon icon, int nAlign) {
  // The sheet is the parent and deletes the button, as it does the other controls made with new
  // below.
  auto* pButton = new CFlatButton(pSheet);
  pButton->setGeometry(rect);
  pButton->setText(text);
  const int nIcon = S(16);
  pButton->SetIcon(DrawUiIcon(icon, nIcon, true), nIcon, nIcon, DrawUiIcon(icon, nIcon), nIcon, nIcon);
  pButton->SetAlign(nAlign, false);
  SetControlFont(kFont8, pButton);
}

// Every owner-drawn control on one sheet of the screen's size, plus the
// chart, the cluster map and the wait window on their own.
void RenderControls(int nWidth, int nHeight, const QString& suffix) {
  QWidget sheet;
  sheet.resize(nWidth, nHeight);
  sheet.setAutoFillBackground(true);
  // Leaves a margin on both sides: with a scale of 1, a width of 240 gives controls of 232 from x
  // = 4.
  const int w = nWidth - S(8);
  const int x = S(4);

  auto* pBar = new CHeaderBarCtrl(&sheet);
  pBar->Create(CHeaderBarCtrl::kStyleFlat | CHeaderBarCtrl::kStyleList, QRect(0, 0, nWidth, S(24)), &sheet, 102);
  // One pixmap holds the three icons side by side, each in a square of S(16), which is how the
  // header bar takes its images.
  QPixmap strip(S(16) * 3, S(16));
  strip.fill(Qt::transparent);
  {
    // The inner block ends the painter before the strip is handed on; a pixmap should not be
    // passed around while it is being painted.
    QPainter painter(&strip);
    painter.drawPixmap(0, 0, DrawUiIcon(UiIcon::kDefragment, S(16)));
    painter.drawPixmap(S(16), 0, DrawUiIcon(UiIcon::kTool, S(16)));
    painter.drawPixmap(S(32), 0, DrawUiIcon(UiIcon::kInformation, S(16)));
  }
  if (!pBar->SetBitmap(3, strip, false)) std::cerr << "klemmick_screenshots: the header bar took no images\n";
  pBar->AddLeftButton(0, -1, 1, 0, 0);
  pBar->AddRightButton(1, -1, 2, CHeaderBarCtrl::kButtonDropDown, 0);
  pBar->AddRightButton(2, -1, 3, 0, 0);

  // Four buttons and three gaps of S(2): 232 - 6 leaves 56 for each button at a scale of 1.
  const int nButtonWidth = (w - S(6)) / 4;
  // Runs down the sheet: each group of controls is placed at y, which then moves on by the group's
  // height and a gap.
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

  // Stops the clock so that the pictures do not depend on how fast the machine is. It stands at
  // 1000 while the bars get their positions and at 11000 from then on, and is released once the
  // controls have been visited.
  platform::TestHooks::SetTickCount(1000);
  y += S(26);
  auto* pProgress = new CGradientProgressCtrl(&sheet);
  pProgress->setGeometry(x, y, w, S(16));
  pProgress->SetPos(50);
  auto* pPlain = new CGradientProgressCtrl(&sheet);
  pPlain->setGeometry(x, y + S(20), w, S(16));
  pPlain->SetBarColor(QColor(0, 0, 160));
  pPlain->SetBkColor(QColor(255, 255, 255));
  // A default QColor is invalid, not black, so no colour is named for the text here.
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
  // The labels double from point to point, from 12 KB for the first to 1536 KB for the eighth.
  for (int i = 0; i < 8; ++i) pChart->AddPoint(QString("%1 KB").arg(12 << i), sizes[i], slack[i]);
  pChart->Update();

  y += S(100);
  auto* pList = new CSortListCtrl(&sheet);
  pList->setGeometry(x, y, w, S(64));
  SetControlFont(IsHighResolution() ? kFont6 : kFont7, pList);
  pList->SetExtendedStyle(CSortListCtrl::kExCheckBoxes | CSortListCtrl::kExFullRowSelect);
  pList->SetAlternateColors(true);
  pList->InsertColumn(-1, "Name:", Qt::AlignLeft, S(90));
  pList->InsertColumn(-1, "Size:", Qt::AlignRight, S(60));
  // Set before the sort, so that the column is ordered by size: 900 bytes is less than 212.40 KB,
  // and that less than 1.50 MB. Compared as text, 1.50 MB would come first.
  pList->SetColumnKind(1, CSortListCtrl::kKindSize);
  const char* names[][2] = {{"pocket.mdb", "1.50 MB"}, {"notes.txt", "900 bytes"}, {"photo.jpg", "212.40 KB"}};
  for (const auto& row : names) pList->SetItemText(pList->InsertItem(-1, row[0]), 1, row[1]);
  pList->Sort(1);
  pList->SetCheck(0, true);

  y += S(68);
  auto* pMap = new CFATMapCtrl(&sheet);
  // The map takes what height is left: at a scale of 1, y has reached 262, so a screen of 320
  // leaves 54.
  pMap->setGeometry(x, y, w, nHeight - y - S(4));
  if (!pMap->CreateImages()) std::cerr << "klemmick_screenshots: the cluster map has no cell images\n";
  FATVOLUME volume;
  CFATGfx model;
  // The number of cells is asked for after the geometry and the cell images are set, so the model
  // is made for the map as it is shown.
  const bool bMapFilled = FillDemoMap(&volume, &model, pMap->GetCellCount());
  if (bMapFilled) {
    pMap->Attach(&model);
    // A blinking cell would make the picture depend on the moment it is taken.
    pMap->SetBlinking(false);
    pMap->Start();
  }

  sheet.show();
  QCoreApplication::processEvents();
  Visit(sheet, "controls-" + suffix);
  // The chart and the map are visited as children of the sheet, so this has to happen while the
  // sheet is still shown and alive.
  Visit(*pChart, "chart-" + suffix);
  if (bMapFilled) Visit(*pMap, "fatmap-" + suffix);
  // Gives the running clock back; pages built later would otherwise stand still in time.
  platform::TestHooks::SetTickCount(std::nullopt);

  CWaitWindow wait;
  wait.SetTexts("Please wait...", "Loading report data...");
  wait.Show();
  Visit(wait, "waitwindow-" + suffix);
}

// The settings sheet with each page on top, and the Debug page's folder
// picker opened.
void RenderSettings(const QString& suffix) {
  // Indexed by page number, so the names must follow the order of the pages in the sheet, and a
  // page added there needs a name here.
  const char* names[] = {"shell",     "debug",         "defragment", "defragment2", "fat-cache",
                         "cluster-cache", "sounds", "buttons",    "progress",    "fat-map"};
  CDlg_Sett_Container sheet;
  sheet.show();
  for (int nPage = 0; nPage < sheet.GetPageCount(); ++nPage) {
    sheet.SetActivePage(nPage);
    QCoreApplication::processEvents();
    Visit(sheet, QString("settings-%1-%2").arg(names[nPage], suffix));
  }
  sheet.SetActivePage(CDlg_Sett_Container::kPageDebug);
  // The cast relies on kPageDebug being the page made as CDlg_Sett_Debug; GetPage returns a more
  // general type.
  CFSComboBox* picker = static_cast<CDlg_Sett_Debug*>(sheet.GetPage(CDlg_Sett_Container::kPageDebug))->FolderPicker();
  picker->SetPath("\\Program Files", true);
  QCoreApplication::processEvents();
  Visit(sheet, "settings-debug-picker-" + suffix);
  // Closes the opened tree before the sheet that holds the picker is destroyed.
  picker->HideTree();
}

void RenderPages(const QString& suffix) {
  const std::pair<int, const char*> modes[] = {{CVolumeChooserPage::kModeDefragment, "defragment"},
                                               {CVolumeChooserPage::kModeFragmentation, "fragmentation"},
                                               {CVolumeChooserPage::kModeSlack, "slack"},
                                               {CVolumeChooserPage::kModeFormat, "format"}};
  for (const auto& [nMode, name] : modes) {
    // A new page for each mode, as the mode is given at construction; it is destroyed at the end
    // of each turn.
    CVolumeChooserPage chooser(nMode);
    chooser.show();
    chooser.List()->setCurrentItem(chooser.List()->topLevelItem(0));
    // Called directly with the first volume, so that its details are in the picture without
    // waiting for a tap. The device must offer at least one volume.
    chooser.ShowVolume(chooser.List()->topLevelItem(0));
    Visit(chooser, QString("chooser-%1-%2").arg(name, suffix));
  }

  CAboutPage about;
  about.show();
  QCoreApplication::processEvents();
  Visit(about, "about-" + suffix);
  about.hide();

  CReportPage report;
  report.SetTitles("Defragment report", "Defragment report for volume \"Storage Card\"");
  report.AddRow("Volume", QString("Storage Card"), kRowFolder);
  report.AddRow("Files defragmented", 14, QString(), kRowSuccess, true);
  report.AddRow("Folders defragmented", 3, QString(), kRowSuccess, true);
  report.AddPercentRow("Fragmentation before", 23.75, QString(), kRowTool, true);
  report.AddPercentRow("Fragmentation after", 0.0, QString(), kRowTool, true);
  report.AddRow("Bad clusters", -1, QString(), kRowError, true);
  report.SetNotLast(true);
  report.show();
  // The report fills its rows while events run, so a picture taken straight after show could miss
  // some.
  WaitFor([&] { return report.IsFilled(); });
  Visit(report, "report-" + suffix);
  report.hide();

  const std::pair<int, const char*> kinds[] = {
      {kBoxInformation, "information"}, {kBoxSuccess, "success"},          {kBoxWarning, "warning"},
      {kBoxError, "error"},             {kBoxYesNo, "yes-no"},             {kBoxYesNoWarning, "yes-no-warning"},
      {kBoxYesNoAll, "yes-no-all"},
  };
  for (const auto& [kind, name] : kinds) {
    // The box is shown without running it as a dialog, so nobody has to answer it and the tour
    // goes on.
    CMessageBoxDlg box(kind, "The volume \"Storage Card\" was checked. Tap \"Close\" to return to the list.",
                       "Notice", "Message box kind " + QString::number(kind));
    box.show();
    QCoreApplication::processEvents();
    Visit(box, QString("messagebox-%1-%2").arg(name, suffix));
    box.hide();
  }
}

// The analysis page pictured once while its walk is under way: the clock
// moves on at every item, so the chart follows each one.
class SlackAnalysisMidRun : public CDlg_Slack_Analysis {
 public:
  explicit SlackAnalysisMidRun(const QString& suffix) : CDlg_Slack_Analysis("Storage Card"), m_suffix(suffix) {}

  void OnStatsChanged(FSSTATS* pStats) override {
    // The clock moves on by a whole update interval before the base class runs, so that no item
    // comes too soon after the last to be drawn. It stays a set clock after the walk, until
    // RenderModulePages releases it.
    m_dwTicks += kUpdateInterval;
    platform::TestHooks::SetTickCount(m_dwTicks);
    CDlg_Slack_Analysis::OnStatsChanged(pStats);
    // The counter meets the value once, so there is one picture; a card with fewer than 50 items
    // gives none. The visit happens inside the walk, which goes on when it returns.
    if (++m_nItems == kPictureAtItem) Visit(*this, "slack-analysis-running-" + m_suffix);
  }

 private:
  static constexpr int kPictureAtItem = 50;
  QString m_suffix;
  uint32_t m_dwTicks = 100000;
  int m_nItems = 0;
};

// The slack analysis and format pages of the first card, with their reports.
void RenderModulePages(const QString& suffix) {
  SlackAnalysisMidRun analysis(suffix);
  analysis.show();
  // The Next button is enabled when the analysis has ended, which makes it the sign to wait for.
  WaitFor([&] { return analysis.NextButton()->isEnabled(); });
  platform::TestHooks::SetTickCount(std::nullopt);
  Visit(analysis, "slack-analysis-" + suffix);
  // Hidden, not closed: the statistics page and the report below still read this page's figures.
  analysis.hide();

  CDlg_Slack_Stats statistics("Storage Card", analysis.Stats());
  statistics.show();
  QCoreApplication::processEvents();
  Visit(statistics, "slack-statistics-" + suffix);
  statistics.hide();

  CReportPage slackReport;
  FillSlackReport(&slackReport, "Storage Card", analysis.Stats());
  slackReport.show();
  WaitFor([&] { return slackReport.IsFilled(); });
  Visit(slackReport, "slack-report-" + suffix);
  slackReport.hide();

  CDlg_Format format("Storage Card");
  format.show();
  QCoreApplication::processEvents();
  Visit(format, "format-" + suffix);
  format.hide();

  // Pictured as after a low-level and a logical format that kept the
  // card's layout.
  const FORMATSNAPSHOT card = CFormatReport::TakeSnapshot(CFSUtil::FindVolumeByFolder("Storage Card"));
  CReportPage formatReport;
  FillFormatReport(&formatReport, "Storage Card", CFormatReport::BuildRows("Storage Card", true, true, true, card, card));
  formatReport.show();
  WaitFor([&] { return formatReport.IsFilled(); });
  Visit(formatReport, "format-report-" + suffix);
  formatReport.hide();
}

// The fragmentation page pictured while its check lists the items.
class FragStatusMidRun : public CDlg_Frag_Status {
 public:
  explicit FragStatusMidRun(const QString& suffix) : CDlg_Frag_Status("\\Storage Card2"), m_suffix(suffix) {}

  void OnFragmentedItem(const std::string& strFolder, FATFINDDATA* pFind, uint32_t dwFragmented,
                        uint32_t dwTotal) override {
    // The base class goes first, so that the item just found is already on the page when it is
    // pictured.
    CDlg_Frag_Status::OnFragmentedItem(strFolder, pFind, dwFragmented, dwTotal);
    // With fewer than three fragmented items the picture is left out.
    if (++m_nItems == kPictureAtItem) Visit(*this, "fragmentation-running-" + m_suffix);
  }

 private:
  static constexpr int kPictureAtItem = 3;
  QString m_suffix;
  int m_nItems = 0;
};

// The defragment page pictured while it moves its third item.
class DefragmentMidRun : public CDlg_Defragment {
 public:
  explicit DefragmentMidRun(const QString& suffix) : CDlg_Defragment("\\Storage Card2"), m_suffix(suffix) {}

  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override {
    CDlg_Defragment::Notify(pszText1, pszText2, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
    // Notify reports other events too; counting file starts alone makes this the third item and
    // not the third message. The move waits while the visitor runs.
    if (dwEvent == kEventFileStart && ++m_nItems == kPictureAtItem) Visit(*this, "defragment-running-" + m_suffix);
  }

 private:
  static constexpr int kPictureAtItem = 3;
  QString m_suffix;
  int m_nItems = 0;
};

// The two FAT module pages on the second card, mid-run and finished, with
// their reports. The defragmentation is confirmed with Yes.
void RenderFATModulePages(const QString& suffix) {
  // Carries the figures from the pages to the reports. The pages are destroyed at the end of their
  // blocks, so what the reports need is copied here first.
  FATModuleResult result;
  {
    FragStatusMidRun status(suffix);
    status.show();
    // Both are needed: the check has to be finished and the page ready for the next step.
    WaitFor([&] { return status.IsChecked() && status.NextButton()->isEnabled(); });
    status.List()->setCurrentItem(status.List()->topLevelItem(0));
    // Selecting the row by code is no tap, so the handler is called directly to bring the page to
    // the same state.
    status.OnListTapped();
    Visit(status, "fragmentation-" + suffix);
    result.strVolume = status.VolumeName();
    result.stats = status.Stats();
    result.vol = status.Volume();
    status.done(kPageNext);
  }
  CReportPage fragReport;
  FillFragmentationReport(&fragReport, result);
  fragReport.show();
  WaitFor([&] { return fragReport.IsFilled(); });
  Visit(fragReport, "fragmentation-report-" + suffix);
  fragReport.hide();

  // Set before the start button is clicked, as the click leads to the question. Only the yes-no
  // warning is answered Yes; other boxes are closed.
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest& request) {
    return MessageBoxAnswer{request.nKind == kBoxYesNoWarning ? kBoxResultYes : kBoxResultClose, false};
  });
  {
    DefragmentMidRun defragment(suffix);
    defragment.show();
    WaitFor([&] { return defragment.StartButton()->isEnabled(); });
    // The click counts as the whole run: the page is pictured and its figures are taken right
    // after it, without a wait.
    defragment.StartButton()->click();
    Visit(defragment, "defragment-" + suffix);
    // Replaces the figures of the fragmentation check with those from before the run and adds
    // those from after it; the volume name is kept from the first block.
    result.stats = defragment.Before();
    result.after = defragment.After();
    result.vol = defragment.Volume();
    defragment.done(kPageNext);
  }
  // The device is reset after moving chains, as the page asks: the card
  // folder's driver would read the moved files through stale caches.
  HostDevice::Current()->DropCaches();
  // Back to answering No, so that a later question cannot start a deletion or a move by mistake.
  // Functions below that install an answerer of their own end the same way.
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultNo, false}; });
  CReportPage defragReport;
  FillDefragmentReport(&defragReport, result);
  defragReport.show();
  WaitFor([&] { return defragReport.IsFilled(); });
  Visit(defragReport, "defragment-report-" + suffix);
  defragReport.hide();
}

// The defragment page on a card that lies on read-only media, and the box
// that refuses it: the device is opened again with its second card marked
// read only, and the boot sequence run again on it.
void RenderReadOnlyCard(const QString& suffix) {
  // Copied before the device is closed, because the path is needed to open it again.
  const std::string folder = HostDevice::Current()->Folder();
  const std::string file = folder + "/" + DeviceFolder::kDescriptionFile;
  DeviceDescription description;
  std::string error;
  // The order counts: the device is closed first, then its description is read, and the second
  // card must exist before it is changed. A failure ends this step with a message.
  if (!HostDevice::Close(&error) || !DeviceDescription::Load(file, &description, &error) ||
      description.cards.size() < 2) {
    std::cerr << "klemmick_screenshots: " << error << "\n";
    return;
  }
  description.cards[1].bReadOnly = true;
  // Saved before the device is opened again, so that opening finds the changed description. The
  // mark stays in the device folder after the tour, which is why this step runs last.
  if (!description.Save(file, &error) || !HostDevice::Open(folder, &error)) {
    std::cerr << "klemmick_screenshots: " << error << "\n";
    return;
  }
  CKlemmickDlg launcher;
  // The start-menu question of the launcher is answered No, unseen.
  CMessageBoxService::SetAnswerer([&](const MessageBoxRequest& request) {
    if (request.nKind != kBoxWarning) return MessageBoxAnswer{kBoxResultNo, false};
    CMessageBoxDlg box(request.nKind, request.text, request.title, request.subtitle, nullptr, request.nRememberID != 0);
    box.show();
    QCoreApplication::processEvents();
    Visit(box, "messagebox-read-only-" + suffix);
    return MessageBoxAnswer{kBoxResultClose, false};
  });
  CDlg_Defragment defragment("\\Storage Card2");
  defragment.show();
  // The events handled here also let the page try to open the card and raise the refusing box.
  WaitFor([&] { return defragment.IsOpened() && defragment.NextButton()->isEnabled(); });
  Visit(defragment, "defragment-read-only-" + suffix);
  defragment.done(kPageCancel);
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultNo, false}; });
}

// The registry cleanup, notification queue and database browser pages on
// the demo device, with their reports. The registry cleanup deletes the
// findings it ticks, so that its report shows them and the backup; the
// other pages delete nothing.
void RenderSystemToolPages(const QString& suffix) {
  CDlg_Sett_Registry_Cleanup regSettings;
  regSettings.show();
  QCoreApplication::processEvents();
  Visit(regSettings, "regclean-settings-" + suffix);
  regSettings.hide();

  CDlg_Registry_Cleanup cleanup(g_Cfg.registryCleanup);
  cleanup.show();
  WaitFor([&] { return cleanup.IsScanned(); });
  // Ticks rows 0, 2, 4 and so on, so that the picture shows both ticked and unticked findings and
  // the cleanup leaves some in place.
  for (int row = 0; row < cleanup.List()->GetItemCount(); row += 2) cleanup.List()->SetCheck(row, true);
  QCoreApplication::processEvents();
  Visit(cleanup, "regclean-" + suffix);
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest& request) {
    return MessageBoxAnswer{request.nKind == kBoxYesNoWarning ? kBoxResultYes : kBoxResultClose, false};
  });
  // The button has to be enabled first, as a click on a disabled button does nothing.
  WaitFor([&] { return cleanup.NextButton()->isEnabled(); });
  cleanup.NextButton()->click();
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultNo, false}; });
  cleanup.hide();
  CReportPage regReport;
  // The report is built from the entries and the deleter of the cleanup page, which is hidden but
  // still alive.
  FillRegistryCleanupReport(&regReport, cleanup.Entries(), cleanup.Deleter());
  regReport.show();
  WaitFor([&] { return regReport.IsFilled(); });
  Visit(regReport, "regclean-report-" + suffix);
  regReport.hide();

  CDlg_Sett_Notify_Queue queueSettings;
  queueSettings.show();
  QCoreApplication::processEvents();
  Visit(queueSettings, "notifyq-settings-" + suffix);
  queueSettings.hide();

  CDlg_Notify_Queue queue(g_Cfg.notificationQueue);
  queue.show();
  // The count guards against the moment before the scan begins, when no scan is running either.
  WaitFor([&] { return queue.ListedCount() > 0 && !queue.IsScanning(); });
  queue.CheckDuplicates(true);
  Visit(queue, "notifyq-" + suffix);
  CReportPage queueReport;
  // The counters are read before the page is closed. Nothing was deleted, so they describe the
  // ticked state alone.
  FillNotifyQueueReport(&queueReport, queue.ListedCount(), queue.DuplicatesFound(), queue.DeletedCount(),
                        queue.BytesReclaimed());
  queue.done(kPageCancel);
  queueReport.show();
  WaitFor([&] { return queueReport.IsFilled(); });
  Visit(queueReport, "notifyq-report-" + suffix);
  queueReport.hide();

  CDlg_CEDB browser;
  browser.show();
  WaitFor([&] { return browser.IsListed(); });
  for (int row = 0; row < browser.Databases()->GetItemCount(); ++row) {
    if (browser.Databases()->GetItemText(row, 0) != "pmailMsgs") continue;
    browser.Databases()->setCurrentItem(browser.Databases()->topLevelItem(row));
    browser.OnDatabaseTapped();
  }
  // Having no walk running is true before one begins as well, so the progress must also have
  // reached 100.
  WaitFor([&] { return !IsDBRecordWalkRunning() && browser.Progress()->GetPos() == 100; });
  Visit(browser, "cedb-" + suffix);
  browser.done(kPageCancel);
}

// Works for settings pages that can be built without arguments; the page lives until it has been
// visited.
template <typename Page>
void RenderFinderSettings(const QString& name) {
  Page page;
  page.show();
  QCoreApplication::processEvents();
  Visit(page, name);
}

// The four finders on the demo device: settings page, results and report.
void RenderFinderPages(const QString& suffix) {
  RenderFinderSettings<CDlg_Sett_Duplicates>("finder-duplicates-settings-" + suffix);
  RenderFinderSettings<CDlg_Sett_BadLinks>("finder-shortcuts-settings-" + suffix);
  RenderFinderSettings<CDlg_Sett_LargeFiles>("finder-large-files-settings-" + suffix);
  RenderFinderSettings<CDlg_Sett_LargeFolders>("finder-large-folders-settings-" + suffix);
  const std::pair<int, const char*> modes[] = {{CDlg_File_Enumerator::kModeDuplicates, "duplicates"},
                                               {CDlg_File_Enumerator::kModeShortcuts, "shortcuts"},
                                               {CDlg_File_Enumerator::kModeLargeFiles, "large-files"},
                                               {CDlg_File_Enumerator::kModeLargeFolders, "large-folders"}};
  // Paired with modes by index: fills[m] must be the report of modes[m], so both lists change
  // together.
  const std::function<void(CReportPage*, const FinderResults&)> fills[] = {
      FillDuplicateReport, FillShortcutReport, FillLargeFileReport, FillLargeFolderReport};
  for (size_t m = 0; m < std::size(modes); ++m) {
    CDlg_File_Enumerator page(modes[m].first);
    page.show();
    WaitFor([&] { return page.IsScanned(); });
    // Ticks the findings for the picture; no deletion is started from this page.
    page.List()->CheckAll();
    Visit(page, QString("finder-%1-%2").arg(modes[m].second, suffix));
    page.hide();
    CReportPage report;
    fills[m](&report, page.Results());
    report.show();
    WaitFor([&] { return report.IsFilled(); });
    Visit(report, QString("finder-%1-report-%2").arg(modes[m].second, suffix));
  }
}

// The file system cleanup page at each step on the demo device, the pages
// and dialogs of the rule-set editor on a shipped rule set, and the report
// of a cleanup that deleted what the rule sets found.
void RenderCleanupPages(const QString& suffix) {
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest& request) {
    return MessageBoxAnswer{request.nKind == kBoxYesNoWarning ? kBoxResultYes : kBoxResultClose, false};
  });
  CDlg_File_Cleanup page;
  page.show();
  // Sizes are worked out for the ticked rule sets (a set shipped off shows "N/A").
  const auto sizesKnown = [&] {
    for (int row = 0; row < page.List()->GetItemCount(); ++row)
      if (page.List()->GetCheck(row) && !page.List()->GetItemText(row, 1).contains(' ')) return false;
    return page.List()->GetItemCount() > 0;
  };
  WaitFor(sizesKnown);
  Visit(page, "cleanup-rule-sets-" + suffix);
  page.NextButton()->click();
  // The step changes before the worker is done, so both are checked; otherwise the list could be
  // pictured half filled.
  WaitFor([&] { return page.CurrentStep() == CDlg_File_Cleanup::kStepResults && !page.IsWorkerRunning(); });
  page.OnCommand(CDlg_File_Cleanup::kCmdSelectAll);
  // Unticks the first result again, so that the picture shows both states. It is left out of the
  // deletion further down as well.
  page.List()->SetCheck(0, false);
  QCoreApplication::processEvents();
  Visit(page, "cleanup-results-" + suffix);

  // The three editor pages work on this one rule set through a pointer, so it is declared before
  // them and outlives them.
  CFSCollect collect;
  if (!collect.LoadFromFile("Temporary files"))
    std::cerr << "klemmick_screenshots: the demo rule set \"Temporary files\" could not be read\n";
  CDlg_FSCollect_Params params(&collect);
  CDlg_FSCollect_Advanced advanced(&collect);
  CDlg_FSCollect_RuleList rules(&collect);
  const std::pair<CWizardPage*, const char*> editor[] = {
      {&params, "params"}, {&advanced, "advanced"}, {&rules, "rules"}};
  for (const auto& [pPage, name] : editor) {
    pPage->show();
    QCoreApplication::processEvents();
    Visit(*pPage, QString("cleanup-editor-%1-%2").arg(name, suffix));
    pPage->hide();
  }
  // The editor dialogs are fed with the first folder rule and the first file rule, so the rule set
  // needs at least one of each.
  CDlg_FSCollect_FolderRule folderRule(collect.IncludeFolders()[0], false);
  CDlg_FSCollect_FileRule fileRule(collect.IncludeFiles()[0], true);
  // The pair type is written out because the two dialogs have different classes, while the list
  // needs elements of one type.
  for (const auto& [pDialog, name] : {std::pair<CWizardPage*, const char*>{&folderRule, "folder-rule"},
                                      std::pair<CWizardPage*, const char*>{&fileRule, "file-rule"}}) {
    pDialog->show();
    QCoreApplication::processEvents();
    Visit(*pDialog, QString("cleanup-%1-%2").arg(name, suffix));
    pDialog->hide();
  }

  // The second click on Next does the deletion. It comes after the pictures of the results and the
  // editor, and the outcome goes straight into the report.
  page.NextButton()->click();
  CReportPage report;
  FillCleanupReport(&report, page.Outcome());
  report.show();
  WaitFor([&] { return report.IsFilled(); });
  Visit(report, "cleanup-report-" + suffix);
  report.hide();
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultNo, false}; });
}

}  // namespace

void TourPages(int nWidth, int nHeight, const PageVisitor& visit) {
  g_visit = visit;
  const QString size = QString("%1x%2").arg(nWidth).arg(nHeight);
  {
    // The launcher lives through the steps in this block and is destroyed before
    // RenderReadOnlyCard closes the device and builds a launcher of its own.
    CKlemmickDlg launcher;
    launcher.show();
    QCoreApplication::processEvents();
    Visit(launcher, "launcher-" + size);
    launcher.OnListTap(1);
    Visit(launcher, "launcher-" + size + "-selected");
    RenderControls(nWidth, nHeight, size);
    RenderSettings(size);
    RenderModulePages(size);
    RenderFATModulePages(size);
    RenderSystemToolPages(size);
    RenderFinderPages(size);
    RenderCleanupPages(size);
    RenderPages(size);
  }
  RenderReadOnlyCard(size);
  // Drops the visitor and whatever it captured, which may not outlive the caller.
  g_visit = nullptr;
}
