#pragma once

#include <cstdint>

#include "ui/frame/CCheckBoxPage.h"

// The first page of the notification queue: which kinds of notification
// the queue page lists, and whether it looks for duplicates. Next copies
// the flags into the settings for this run; they are not written here.
class CDlg_Sett_Notify_Queue : public CCheckBoxPage {
  Q_OBJECT

 public:
  enum BoxId : uint32_t {
    kIdEvent = 1101,
    kIdTime = 1102,
    kIdClassicTime = 1103,
    kIdPeriod = 1104,
    kIdCheckDuplicates = 1105,
  };

  explicit CDlg_Sett_Notify_Queue(QWidget* pParent = nullptr);

 protected:
  void UpdateControls() override;
  void StoreValues() override;
};
