/*
 * Runs the format module as a chain of three steps: choosing a volume, formatting it and showing
 * the report. The steps share the volume name and the report rows as locals of ACT_Format, so each
 * step depends on the one before having filled them.
 */
#include "ui/modules/format/FormatDriver.h"

#include "storage/FSUtil.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/frame/Dispatcher.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/format/CDlg_Format.h"

void FillFormatReport(CReportPage* pReport, const std::string& volumeName,
                      const std::vector<CFormatReport::Row>& rows) {
  pReport->SetTitles(LoadQText(kStrFormatReportTitle), FormatPageText(kStrFormatReportSubtitle, volumeName));
  for (const CFormatReport::Row& row : rows)
    pReport->AddRow(QString::fromStdString(row.strLabel), QString::fromStdString(row.strValue));
}

int ACT_Format(QWidget* pLauncher) {
  // The steps capture these by reference, so they may run only while ACT_Format is still active.
  std::string volume;
  std::vector<CFormatReport::Row> rows;

  const auto chooser = [&](std::vector<std::string>* pVolumes) {
    CVolumeChooserPage page(CVolumeChooserPage::kModeFormat, pLauncher);
    const int nResult = page.exec();
    if (nResult == kPageNext) *pVolumes = page.SelectedFolders();
    // Only the first chosen folder is used, reduced to its last name part; with no choice the name
    // stays empty.
    if (!pVolumes->empty()) volume = CFSUtil::GetFileNamePart(pVolumes->front());
    return nResult;
  };
  const auto format = [&](size_t) {
    // The volume as it was before the page could format it.
    const FORMATSNAPSHOT before = CFormatReport::TakeSnapshot(CFSUtil::FindVolumeByFolder(volume));
    CDlg_Format page(volume, pLauncher);
    const int nResult = page.exec();
    // The rows are built whatever way the page ended, and while the page object still exists,
    // because its results go with it.
    rows = CFormatReport::BuildRows(volume, page.LowLevelRequested(), page.LowLevelResult(), page.Formatted(), before,
                                    page.Snapshot());
    return nResult;
  };
  const auto report = [&](size_t, bool bLast) {
    CReportPage page(pLauncher);
    FillFormatReport(&page, volume, rows);
    page.SetNotLast(!bLast);
    return page.exec();
  };
  CPageChain::RunPerVolume(chooser, {format}, report);
  // The result is 1 however the chain ended.
  return 1;
}

void RegisterFormat(CDispatcher& dispatcher) { dispatcher.SetDriver(kActFormat, &ACT_Format); }
