#pragma once

#include <string>
#include <vector>

#include "defrag/FATDefrag.h"
#include "fat/FATVolume.h"

class CDispatcher;
class CReportPage;
class QWidget;

// The two FAT modules: for each chosen card the fragmentation status page
// or the defragment page, then the report.
int ACT_Fragmentation_Check(QWidget* pLauncher);
int ACT_Defragment(QWidget* pLauncher);
void RegisterFATModules(CDispatcher& dispatcher);

// What a report of these modules shows of one card, taken from its work
// page once that page has ended.
struct FATModuleResult {
  std::string strVolume;
  FRAGSTATS stats;  // the check's figures, or those before a run
  FRAGSTATS after;
  FATVOLUME vol;  // the cache figures
  std::vector<std::string> errors;
};

void FillFragmentationReport(CReportPage* pReport, const FATModuleResult& result);
void FillDefragmentReport(CReportPage* pReport, const FATModuleResult& result);
