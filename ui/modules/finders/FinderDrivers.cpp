/*
 * Runs the four finders as chains of three pages: settings, scan, report. Each ACT_ function picks
 * a settings page, a scan mode and a report filler and hands them to RunFinder, which carries the
 * scan's FinderResults over to the report. The fillers turn those results into rows, and
 * RegisterFinders ties the ACT_ functions to the dispatcher's action IDs.
 */
#include "ui/modules/finders/FinderDrivers.h"

#include <functional>
#include <memory>

#include "app/SizeText.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "tools/duplicates/CDupFileReport.h"
#include "tools/shortcuts/CLinkFileReport.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/Dispatcher.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/finders/CDlg_File_Enumerator.h"
#include "ui/modules/finders/CDlg_Sett_BadLinks.h"
#include "ui/modules/finders/CDlg_Sett_Duplicates.h"
#include "ui/modules/finders/CDlg_Sett_LargeFiles.h"
#include "ui/modules/finders/CDlg_Sett_LargeFolders.h"

namespace {

using ReportFiller = void (*)(CReportPage*, const FinderResults&);

// "12.00 KB (12288 bytes)".
QString ExactSizeText(uint64_t qwBytes) {
  // Only exactly 1 takes the singular unit; 0 is shown with the plural, like any larger number.
  return FormatPageText(kStrSizeWithBytes, FormatSize(qwBytes, false, true), qwBytes,
                        LoadPageText(qwBytes == 1 ? kStrByte : kStrBytesUnit));
}

// A template because the duplicate and shortcut reports each supply their own rows; any row type
// with strLabel, strValue and nStyle will do.
template <typename Row>
void AddRows(CReportPage* pReport, const std::vector<Row>& rows) {
  for (const Row& row : rows)
    pReport->AddRow(QString::fromStdString(row.strLabel), QString::fromStdString(row.strValue), row.nStyle);
}

// One listed item: its name and place, sizes, and its shares of its volume
// and of all the device's storage.
void AddItemRows(CReportPage* pReport, uint32_t nItemID, int nStyle, const std::string& path, uint64_t qwSize,
                 uint64_t qwSizeOnDisk, bool bSkipROMFiles) {
  pReport->AddRow(FormatPageText(nItemID, CFSUtil::GetFileNamePart(path)),
                  FormatPageText(kStrRowLocation, CFSUtil::GetParentFolder(path)), nStyle);
  pReport->AddRow(LoadQText(kStrRowItemSize), ExactSizeText(qwSize), kRowInformation);
  pReport->AddRow(LoadQText(kStrRowItemSizeOnDisk), ExactSizeText(qwSizeOnDisk), kRowInformation);
  // Both shares are worked out from qwSize, not from the size on disk. The ROM choice goes only
  // into the share of the volume that holds the path; the device share takes the size alone.
  pReport->AddPercentRow(LoadQText(kStrRowMountShare), CFSUtil::GetBytesPercentOfVolume(path, qwSize, bSkipROMFiles),
                         QString(), kRowInformation, true);
  pReport->AddPercentRow(LoadQText(kStrRowDeviceShare), CFSUtil::GetBytesPercentOfDevice(qwSize), QString(),
                         kRowInformation, true);
}

// Settings page, finder page, report: Back on the report scans again.
template <typename SettingsPage>
int RunFinder(QWidget* pLauncher, int nMode, ReportFiller fill) {
  // Lives outside the steps because the scan page is gone by the time the report is built. The
  // steps capture it, and the parameters, by reference, so they may be called only while this
  // function is running.
  FinderResults results;
  CPageChain::Run({[&] { return SettingsPage(pLauncher).exec(); },
                   [&] {
                     // A new page is built each time the chain enters this step, so no list or
                     // flag of an earlier scan is carried over.
                     CDlg_File_Enumerator page(nMode, pLauncher);
                     const int nResult = page.exec();
                     // Results() refers to a member of the page, so the values are copied before
                     // the page is destroyed at the end of this step. The copy is made whatever
                     // exec returned, and it replaces the results of an earlier scan as a whole.
                     results = page.Results();
                     return nResult;
                   },
                   [&] {
                     CReportPage report(pLauncher);
                     // Filled before exec, which does not return until the report is closed.
                     fill(&report, results);
                     return report.exec();
                   }});
  // The caller gets 1 however the chain ended, including when the user left it early.
  return 1;
}

}  // namespace

void FillDuplicateReport(CReportPage* pReport, const FinderResults& r) {
  pReport->SetTitles(LoadQText(kStrDupReportTitle), LoadQText(kStrDupReportSubtitle));
  // The values are matched by position, so their order here must follow the one
  // CDupFileReport::Rows expects.
  AddRows(pReport, CDupFileReport::Rows({r.dwFilesSeen, r.dwDuplicates, r.qwDuplicateBytes, r.deletedNames,
                                         r.deletedSizes}));
}

void FillShortcutReport(CReportPage* pReport, const FinderResults& r) {
  pReport->SetTitles(LoadQText(kStrSettLinkTitle), LoadQText(kStrLinkReportSubtitle));
  // Takes one count more than the duplicate report and the names of fixed shortcuts, which stand
  // before the deleted ones; the order matters here too.
  AddRows(pReport, CLinkFileReport::Rows({r.dwFilesSeen, r.dwInvalid, r.dwFixable, r.fixedNames, r.deletedNames,
                                          r.deletedSizes}));
}

void FillLargeFileReport(CReportPage* pReport, const FinderResults& r) {
  pReport->SetTitles(LoadQText(kStrSettLargeFilesTitle), LoadQText(kStrLargeFilesReportSubtitle));
  // Items appear in the order the scan left them. An empty list gives a report with titles and no
  // rows.
  for (const LargeFileEntry& e : r.largeFiles)
    AddItemRows(pReport, kStrRowFileItem, kRowFile, e.strPath, e.qwSize, e.qwSizeOnDisk, r.bSkipROMFiles);
}

void FillLargeFolderReport(CReportPage* pReport, const FinderResults& r) {
  pReport->SetTitles(LoadQText(kStrSettLargeFoldersTitle), LoadQText(kStrLargeFoldersReportSubtitle));
  // Added ahead of the loop, so the number of folders measured is shown even when no folder was
  // listed.
  pReport->AddRow(LoadQText(kStrRowFoldersScanned), QString::number(r.dwFoldersMeasured));
  for (const LargeFolderEntry& e : r.largeFolders)
    AddItemRows(pReport, kStrRowFolderItem, kRowFolder, e.strPath, e.qwSize, e.qwSizeOnDisk, r.bSkipROMFiles);
}

// Settings page, mode and filler must belong to the same finder: the mode decides which fields of
// FinderResults are filled, and the filler reads just its own. A mismatched pair would still
// compile, as all fillers share one signature.
int ACT_FindDuplicateFiles(QWidget* pLauncher) {
  return RunFinder<CDlg_Sett_Duplicates>(pLauncher, CDlg_File_Enumerator::kModeDuplicates, &FillDuplicateReport);
}

int ACT_FindBadLinks(QWidget* pLauncher) {
  return RunFinder<CDlg_Sett_BadLinks>(pLauncher, CDlg_File_Enumerator::kModeShortcuts, &FillShortcutReport);
}

int ACT_FindLargeFiles(QWidget* pLauncher) {
  return RunFinder<CDlg_Sett_LargeFiles>(pLauncher, CDlg_File_Enumerator::kModeLargeFiles, &FillLargeFileReport);
}

int ACT_FindLargeFolders(QWidget* pLauncher) {
  return RunFinder<CDlg_Sett_LargeFolders>(pLauncher, CDlg_File_Enumerator::kModeLargeFolders,
                                            &FillLargeFolderReport);
}

// The drivers are passed as plain function pointers, so a new finder needs the same form: it takes
// the launcher widget and returns an int.
void RegisterFinders(CDispatcher& dispatcher) {
  dispatcher.SetDriver(kActDuplicateFiles, &ACT_FindDuplicateFiles);
  dispatcher.SetDriver(kActBadLinks, &ACT_FindBadLinks);
  dispatcher.SetDriver(kActFindLargeFiles, &ACT_FindLargeFiles);
  dispatcher.SetDriver(kActFindLargeFolders, &ACT_FindLargeFolders);
}
