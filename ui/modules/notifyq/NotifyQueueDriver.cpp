#include "ui/modules/notifyq/NotifyQueueDriver.h"

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "tools/notifyq/CNotifyQueue.h"
#include "ui/frame/CPageChain.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/Dispatcher.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/notifyq/CDlg_Notify_Queue.h"
#include "ui/modules/notifyq/CDlg_Sett_Notify_Queue.h"

void FillNotifyQueueReport(CReportPage* pReport, int32_t nListed, int32_t nDuplicates, int32_t nDeleted,
                           uint64_t qwReclaimed) {
  pReport->SetTitles(LoadQText(kStrQueueTitle), LoadQText(kStrQueueReportSubtitle));
  for (const auto& [label, value] : CNotifyQueue::ReportRows(nListed, nDuplicates, nDeleted, qwReclaimed))
    pReport->AddRow(QString::fromStdString(label), QString::fromStdString(value));
}

int ACT_NotifiyQueue(QWidget* pLauncher) {
  int32_t nListed = 0;
  int32_t nDuplicates = 0;
  int32_t nDeleted = 0;
  uint64_t qwReclaimed = 0;

  const auto settings = [&] {
    CDlg_Sett_Notify_Queue page(pLauncher);
    return page.exec();
  };
  const auto queue = [&] {
    CDlg_Notify_Queue page(g_Cfg.notificationQueue, pLauncher);
    const int nResult = page.exec();
    // Taken whatever exec() returned, and before page goes out of scope; the report has no other
    // source for them.
    nListed = page.ListedCount();
    nDuplicates = page.DuplicatesFound();
    nDeleted = page.DeletedCount();
    qwReclaimed = page.BytesReclaimed();
    return nResult;
  };
  const auto report = [&] {
    CReportPage page(pLauncher);
    FillNotifyQueueReport(&page, nListed, nDuplicates, nDeleted, qwReclaimed);
    return page.exec();
  };
  CPageChain::Run({settings, queue, report});
  return 1;
}

void RegisterNotifyQueue(CDispatcher& dispatcher) { dispatcher.SetDriver(kActNotificationQueue, &ACT_NotifiyQueue); }
