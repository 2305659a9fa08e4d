/*
 * Composes and shows one warning box with the volume's name and its raw device; when no device
 * record is found, the device name is left empty.
 */
#include "ui/modules/defrag/ReadOnlyMediaBox.h"

#include "storage/FSUtil.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "app/StringTable.h"

void ShowReadOnlyMediaBox(const std::string& strVolume, QWidget* pParent) {
  const DSKINFO* pDI = CFSUtil::GetRawDeviceName(strVolume);
  CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrReadOnlyMedia, strVolume, pDI ? pDI->strDevice : ""),
                           LoadQText(kStrDefragWarningTitle), LoadQText(kStrReadOnlyMediaHeader), 0, pParent);
}
