#pragma once

#include <vector>

#include "tools/regclean/CRegCleanupDeleter.h"
#include "tools/regclean/RegCleanupEntry.h"

class CDispatcher;
class CReportPage;
class QWidget;

// The registry cleanup module: its settings page, the cleanup page and the
// report.
int ACT_RegistryCleanup(QWidget* pLauncher);
void RegisterRegistryCleanup(CDispatcher& dispatcher);

void FillRegistryCleanupReport(CReportPage* pReport, const std::vector<REGCLEANUPENTRY>& entries,
                               const CRegCleanupDeleter& deleter);
