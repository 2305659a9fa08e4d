#pragma once

#include <cstdint>
#include <string>

class CDispatcher;
class CReportPage;
class QWidget;
struct FSSTATS;

// The slack analysis module: for each chosen card the analysis page, the
// statistics page and the report.
int ACT_SlackAnalysis(QWidget* pLauncher);
void RegisterSlackAnalysis(CDispatcher& dispatcher);

// The report of one volume: titles and the rows of its figures.
void FillSlackReport(CReportPage* pReport, const std::string& volumeName, const FSSTATS& stats);

// What a slack percentage would waste of a whole volume of qwMountSize
// bytes, worked out in single precision as the figures are kept.
uint64_t TheoreticalWaste(uint64_t qwMountSize, float fSlackPct);
