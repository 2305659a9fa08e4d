#pragma once

#include <cstdint>

// String-table numbers of the notification queue engine: the texts of its
// rows and of its report.
enum NotifyQStringId : uint32_t {
  kStrTypeDescriptionFirst = 37400,   // + trigger type 1..4
  kStrEventDescriptionFirst = 37410,  // + event 1..12; event 13 has an empty text
  kStrYesText = 37430,
  kStrNoText = 37431,
  kStrPlaySoundYes = 37432,   // "%s, \"%s\""
  kStrPlaySoundRepeat = 37433,  // ", Repeat"
  kStrShowDialogYes = 37434,  // "%s, Title=\"%s\", Text=\"%s\""
  kStrRowScanned = 37480,
  kStrRowDuplicates = 37481,
  kStrRowDeleted = 37482,
  kStrRowReclaimed = 37483,
};
