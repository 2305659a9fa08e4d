#pragma once

#include <string>
#include <vector>

struct CleanupOutcome;

// One row of the cleanup report: a label, its value and what it shows.
struct CleanupReportRow {
  enum Kind { kFigure, kDeletedFile, kDeletedFolder, kFailedItem };
  Kind kind;
  std::string strLabel;
  std::string strValue;
};

// The rows of the report of a cleanup: the figures, then every deleted
// item and every item that could not be deleted with the reason.
std::vector<CleanupReportRow> CleanupReportRows(const CleanupOutcome& outcome);
