/*
 * Writes sizes as text, taking the smallest cluster size from the string table and leaving the
 * short form of other sizes to FormatSize.
 */
#include "ui/modules/slack/SlackTexts.h"

#include "app/SizeText.h"
#include "resources/StringIds.h"
#include "tools/slack/FSStats.h"
#include "ui/frame/PageHelpers.h"

namespace {

// The arguments must keep this order: exact count, unit, short form.
constexpr const char* kSizedAmountFormat = "%I64d %s (%s)";

}  // namespace

QString ClusterSizeText(uint32_t dwSize) {
  if (dwSize == FSSTATS::kSmallestCluster) return LoadQText(kStrCluster512);
  return QString::fromStdString(FormatSize(dwSize, false, true));
}

QString SizedAmountText(uint64_t qwBytes) {
  return QString::fromStdString(
      FormatText(kSizedAmountFormat, qwBytes, LoadPageText(kStrBytesUnit), FormatSize(qwBytes, false, true)));
}
