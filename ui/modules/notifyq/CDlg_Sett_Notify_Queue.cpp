#include "ui/modules/notifyq/CDlg_Sett_Notify_Queue.h"

#include <QPushButton>

#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

using Page = CDlg_Sett_Notify_Queue;

// The member pointer lets one loop read or write any of the flags.
struct BoxSetting {
  uint32_t nControlID;
  uint32_t nTextID;
  uint32_t NotificationQueueSettings::*pValue;
};

const BoxSetting kBoxes[] = {
    {Page::kIdEvent, kStrSettEvent, &NotificationQueueSettings::dwEvent},
    {Page::kIdTime, kStrSettTime, &NotificationQueueSettings::dwTime},
    {Page::kIdClassicTime, kStrSettClassicTime, &NotificationQueueSettings::dwClassicTime},
    {Page::kIdPeriod, kStrSettPeriod, &NotificationQueueSettings::dwPeriod},
    {Page::kIdCheckDuplicates, kStrSettCheckDuplicates, &NotificationQueueSettings::dwCheckDuplicates},
};

// A free function, as it runs before the base class is constructed.
std::vector<CCheckBoxPage::Box> Boxes() {
  std::vector<CCheckBoxPage::Box> boxes;
  for (const BoxSetting& box : kBoxes)
    boxes.push_back({box.nControlID, box.nTextID, g_Cfg.notificationQueue.*box.pValue});
  return boxes;
}

}  // namespace

CDlg_Sett_Notify_Queue::CDlg_Sett_Notify_Queue(QWidget* pParent)
    : CCheckBoxPage(LoadQText(kStrQueueTitle), LoadQText(kStrQueueSettSubtitle),
                    DrawUiIcon(UiIcon::kNotifications, Scaled(kHeaderIconSize)), Boxes(), pParent) {}

// At least one kind must be ticked; the duplicates box alone does not enable Next.
void CDlg_Sett_Notify_Queue::UpdateControls() {
  NextButton()->setEnabled(IsTicked(kIdEvent) || IsTicked(kIdTime) || IsTicked(kIdClassicTime) ||
                           IsTicked(kIdPeriod));
}

void CDlg_Sett_Notify_Queue::StoreValues() {
  for (const BoxSetting& box : kBoxes) g_Cfg.notificationQueue.*box.pValue = Value(box.nControlID);
}
