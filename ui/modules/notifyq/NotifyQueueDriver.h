#pragma once

#include <cstdint>

class CDispatcher;
class CReportPage;
class QWidget;

// The notification queue module: its settings page, the queue page and
// the report.
int ACT_NotifiyQueue(QWidget* pLauncher);
void RegisterNotifyQueue(CDispatcher& dispatcher);

// -1 counts show as "N/A".
void FillNotifyQueueReport(CReportPage* pReport, int32_t nListed, int32_t nDuplicates, int32_t nDeleted,
                           uint64_t qwReclaimed);
