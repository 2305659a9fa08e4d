#include "ui/modules/fragcheck/FATModuleDrivers.h"

#include "app/Cfg.h"
#include "defrag/DefragReport.h"
#include "resources/StringIds.h"
#include "storage/FSUtil.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/frame/Dispatcher.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/defrag/CDlg_Defragment.h"
#include "ui/modules/fragcheck/CDlg_Frag_Status.h"

namespace {

// The form of a row decides which field is read: strText for text, dValue for all the figures.
void AddRows(CReportPage* pReport, const std::vector<CDefragReport::Row>& rows) {
  for (const CDefragReport::Row& row : rows) {
    const QString label = QString::fromStdString(row.strLabel);
    const QString suffix = QString::fromStdString(row.strSuffix);
    switch (row.form) {
      case CDefragReport::kText: pReport->AddRow(label, QString::fromStdString(row.strText), row.nStyle); break;
      case CDefragReport::kNumber:
        pReport->AddRow(label, static_cast<int32_t>(static_cast<int64_t>(row.dValue)), suffix, row.nStyle, true);
        break;
      case CDefragReport::kReal: pReport->AddRow(label, row.dValue, suffix, row.nStyle, true); break;
      case CDefragReport::kPercent: pReport->AddPercentRow(label, row.dValue, suffix, row.nStyle, true); break;
      case CDefragReport::kDuration:
        pReport->AddRow(label,
                        QString::fromStdString(CGradientProgressCtrl::FormatDuration(static_cast<int64_t>(row.dValue))),
                        row.nStyle);
        break;
    }
  }
}

// Both reports close with these rows, the cache figures before the errors.
void AddTrailingRows(CReportPage* pReport, const FATModuleResult& result) {
  AddRows(pReport, CDefragReport::CacheRows(result.vol));
  AddRows(pReport, CDefragReport::ErrorRows(result.errors));
}

// The chooser, then per card its work page and report. Page takes the
// card's folder; take copies what the report needs once the page ended.
template <typename Page>
void RunChain(QWidget* pLauncher, int nChooserMode, void (*fill)(CReportPage*, const FATModuleResult&),
              void (*take)(const Page&, FATModuleResult*)) {
  // The steps below share these vectors by reference, and a card has the same index in both. They
  // must therefore outlive the RunPerVolume call.
  std::vector<std::string> folders;
  std::vector<FATModuleResult> results;
  const auto chooser = [&](std::vector<std::string>* pVolumes) {
    CVolumeChooserPage page(nChooserMode, pLauncher);
    const int nResult = page.exec();
    // Only Next replaces the choice; any other way out of the chooser leaves both vectors as they
    // were, still equal in length.
    if (nResult == kPageNext) {
      *pVolumes = folders = page.SelectedFolders();
      results.assign(folders.size(), FATModuleResult());
    }
    return nResult;
  };
  const auto work = [&](size_t nVolume) {
    Page page(folders[nVolume], pLauncher);
    const int nResult = page.exec();
    FATModuleResult& result = results[nVolume];
    // Emptied first, so that a card worked on a second time carries nothing over from its earlier
    // run.
    result = FATModuleResult();
    result.strVolume = page.VolumeName();
    // The copy is made whichever way the page ended, and has to happen here because the page is
    // destroyed on return.
    take(page, &result);
    // The flag is only raised, so one card that needs a restart is enough and later cards do not
    // take it back.
    if (page.IsRebootNeeded()) g_Cfg.dwSoftResetRecommended = 1;
    return nResult;
  };
  const auto report = [&](size_t nVolume, bool bLast) {
    CReportPage page(pLauncher);
    fill(&page, results[nVolume]);
    page.SetNotLast(!bLast);
    return page.exec();
  };
  CPageChain::RunPerVolume(chooser, {work}, report);
}

// The after figures keep their defaults, as the fragmentation report does not read them.
void TakeFragmentation(const CDlg_Frag_Status& page, FATModuleResult* pResult) {
  pResult->stats = page.Stats();
  pResult->vol = page.Volume();
  pResult->errors = page.Errors();
}

void TakeDefragment(const CDlg_Defragment& page, FATModuleResult* pResult) {
  pResult->stats = page.Before();
  pResult->after = page.After();
  pResult->vol = page.Volume();
  pResult->errors = page.Errors();
}

}  // namespace

void FillFragmentationReport(CReportPage* pReport, const FATModuleResult& result) {
  pReport->SetTitles(LoadQText(kStrFragReportTitle), FormatPageText(kStrFragReportSubtitle, result.strVolume));
  AddRows(pReport, CDefragReport::FragmentationRows(result.stats));
  AddTrailingRows(pReport, result);
}

void FillDefragmentReport(CReportPage* pReport, const FATModuleResult& result) {
  pReport->SetTitles(LoadQText(kStrDefragReportTitle), FormatPageText(kStrDefragReportSubtitle, result.strVolume));
  AddRows(pReport, CDefragReport::DefragmentRows(result.stats, result.after));
  AddTrailingRows(pReport, result);
}

// Returns 1 however the chain ended; the user's way out of the pages is not passed on.
int ACT_Fragmentation_Check(QWidget* pLauncher) {
  RunChain<CDlg_Frag_Status>(pLauncher, CVolumeChooserPage::kModeFragmentation, &FillFragmentationReport,
                             &TakeFragmentation);
  return 1;
}

int ACT_Defragment(QWidget* pLauncher) {
  RunChain<CDlg_Defragment>(pLauncher, CVolumeChooserPage::kModeDefragment, &FillDefragmentReport, &TakeDefragment);
  return 1;
}

void RegisterFATModules(CDispatcher& dispatcher) {
  dispatcher.SetDriver(kActFragmentationCheck, &ACT_Fragmentation_Check);
  dispatcher.SetDriver(kActDefragment, &ACT_Defragment);
}
