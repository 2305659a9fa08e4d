/*
 * Runs the browser page modally, returning 1 whatever its result, and registers that as the
 * kActDatabases driver.
 */
#include "ui/modules/cedb/CEDBDriver.h"

#include "ui/frame/Dispatcher.h"
#include "ui/modules/cedb/CDlg_CEDB.h"

int ACT_CEDB(QWidget* pLauncher) {
  CDlg_CEDB page(pLauncher);
  page.exec();
  return 1;
}

void RegisterCEDB(CDispatcher& dispatcher) { dispatcher.SetDriver(kActDatabases, &ACT_CEDB); }
