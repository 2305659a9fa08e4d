#include "ui/modules/cleanup/FileCleanupDriver.h"

#include "resources/StringIds.h"
#include "tools/cleanup/CleanupDeleter.h"
#include "tools/cleanup/CleanupReport.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/Dispatcher.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/cleanup/CDlg_File_Cleanup.h"

namespace {

// A kind without a case of its own takes the information style.
int RowStyle(CleanupReportRow::Kind kind) {
  switch (kind) {
    case CleanupReportRow::kDeletedFile: return kRowFile;
    case CleanupReportRow::kDeletedFolder: return kRowFolder;
    case CleanupReportRow::kFailedItem: return kRowError;
    default: return kRowInformation;
  }
}

}  // namespace

void FillCleanupReport(CReportPage* pReport, const CleanupOutcome& outcome) {
  pReport->SetTitles(LoadQText(kStrCleanupReportTitle), LoadQText(kStrCleanupReportSubtitle));
  for (const CleanupReportRow& row : CleanupReportRows(outcome))
    pReport->AddRow(QString::fromStdString(row.strLabel), QString::fromStdString(row.strValue), RowStyle(row.kind));
}

int ACT_FileSystemCleanup(QWidget* pLauncher) {
  CleanupOutcome outcome;
  const auto cleanup = [&] {
    CDlg_File_Cleanup page(pLauncher);
    const int nResult = page.exec();
    // Outcome() refers into the page, so it is copied before the page goes out of scope.
    outcome = page.Outcome();
    return nResult;
  };
  const auto report = [&] {
    CReportPage page(pLauncher);
    {
      // The rows are added before exec, and the inner scope ends the wait window before the report
      // opens.
      CWaitWindow wait(pLauncher);
      wait.SetTexts(LoadQText(kStrPleaseWait), LoadQText(kStrGatheringReport));
      wait.Show();
      FillCleanupReport(&page, outcome);
      wait.Close();
    }
    return page.exec();
  };
  CPageChain::Run({cleanup, report});
  return 1;
}

void RegisterFileSystemCleanup(CDispatcher& dispatcher) {
  dispatcher.SetDriver(kActFileSystemCleanup, &ACT_FileSystemCleanup);
}
