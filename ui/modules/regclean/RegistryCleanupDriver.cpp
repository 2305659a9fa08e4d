#include "ui/modules/regclean/RegistryCleanupDriver.h"

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "tools/regclean/CRegCleanupReport.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/Dispatcher.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/regclean/CDlg_Registry_Cleanup.h"
#include "ui/modules/regclean/CDlg_Sett_Registry_Cleanup.h"

void FillRegistryCleanupReport(CReportPage* pReport, const std::vector<REGCLEANUPENTRY>& entries,
                               const CRegCleanupDeleter& deleter) {
  pReport->SetTitles(LoadQText(kStrRegCleanReportTitle), LoadQText(kStrRegCleanReportSubtitle));
  for (const CRegCleanupReport::Row& row : CRegCleanupReport::Rows(entries, deleter))
    pReport->AddRow(QString::fromStdString(row.strLabel), QString::fromStdString(row.strValue), row.nStyle);
}

int ACT_RegistryCleanup(QWidget* pLauncher) {
  std::vector<REGCLEANUPENTRY> entries;
  CRegCleanupDeleter deleter;

  const auto settings = [&] {
    CDlg_Sett_Registry_Cleanup page(pLauncher);
    return page.exec();
  };
  const auto cleanup = [&] {
    // The settings are read when this step starts, so the page gets what the settings page has
    // stored by then.
    CDlg_Registry_Cleanup page(g_Cfg.registryCleanup, pLauncher);
    const int nResult = page.exec();
    // Both are copied before the page is destroyed, whatever its result. Running the step again
    // replaces the earlier copies, so the report shows the last run.
    entries = page.Entries();
    deleter = page.Deleter();
    return nResult;
  };
  const auto report = [&] {
    CReportPage page(pLauncher);
    FillRegistryCleanupReport(&page, entries, deleter);
    return page.exec();
  };
  CPageChain::Run({settings, cleanup, report});
  return 1;
}

void RegisterRegistryCleanup(CDispatcher& dispatcher) {
  dispatcher.SetDriver(kActRegistryCleanup, &ACT_RegistryCleanup);
}
