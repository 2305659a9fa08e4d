#include "ui/modules/defrag/ReadOnlyMediaBox.h"

#include "storage/FSUtil.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/modules/defrag/DefragStrings.h"

void ShowReadOnlyMediaBox(const std::string& strVolume, QWidget* pParent) {
  const DSKINFO* pDI = CFSUtil::GetRawDeviceName(strVolume);
  CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrReadOnlyMedia, strVolume, pDI ? pDI->strDevice : ""),
                           LoadQText(kStrWarningTitle), LoadQText(kStrReadOnlyMediaHeader), 0, pParent);
}
