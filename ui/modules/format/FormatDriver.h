#pragma once

#include <string>
#include <vector>

#include "storage/FormatReport.h"

class CDispatcher;
class CReportPage;
class QWidget;

// The format module: the chosen card's format page, then its report.
int ACT_Format(QWidget* pLauncher);
void RegisterFormat(CDispatcher& dispatcher);

// The format report of a volume: titles and rows.
void FillFormatReport(CReportPage* pReport, const std::string& volumeName, const std::vector<CFormatReport::Row>& rows);
