#pragma once

class CDispatcher;
class CReportPage;
class QWidget;
struct FinderResults;

// The four finders' modules: each its settings page, the finder page in
// its mode and the report.
int ACT_FindDuplicateFiles(QWidget* pLauncher);
int ACT_FindBadLinks(QWidget* pLauncher);
int ACT_FindLargeFiles(QWidget* pLauncher);
int ACT_FindLargeFolders(QWidget* pLauncher);
void RegisterFinders(CDispatcher& dispatcher);

// The reports, from what a finder page left.
void FillDuplicateReport(CReportPage* pReport, const FinderResults& results);
void FillShortcutReport(CReportPage* pReport, const FinderResults& results);
void FillLargeFileReport(CReportPage* pReport, const FinderResults& results);
void FillLargeFolderReport(CReportPage* pReport, const FinderResults& results);
