#pragma once

class CDispatcher;
class CReportPage;
class QWidget;
struct CleanupOutcome;

// The file system cleanup module: the cleanup page, then its report.
int ACT_FileSystemCleanup(QWidget* pLauncher);
void RegisterFileSystemCleanup(CDispatcher& dispatcher);

// The report of a cleanup: titles and the rows of its outcome.
void FillCleanupReport(CReportPage* pReport, const CleanupOutcome& outcome);
