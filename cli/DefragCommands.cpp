#include "cli/DefragCommands.h"

#include <fmt/format.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/FatWalkLine.h"
#include "cli/JsonOutput.h"
#include "cli/OpenVolume.h"
#include "cli/PartialWalk.h"
#include "cli/ProgressLine.h"
#include "defrag/DefragReport.h"
#include "defrag/FATDefrag.h"
#include "platform/DeviceIo.h"
#include "storage/FSUtil.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

constexpr const char* kPolicyDefault = "default";
constexpr const char* kPolicyGrowth = "growth";

// The keys are the field names of FRAGSTATS and form part of the printed JSON, so renaming one
// changes the output for whoever reads it.
ordered_json StatsJson(const FRAGSTATS& s) {
  return {{"nTotalFragPct", s.nTotalFragPct},
          {"fTotalFragPct", s.fTotalFragPct},
          {"nFileFragPct", s.nFileFragPct},
          {"fFileFragPct", s.fFileFragPct},
          {"nFolderFragPct", s.nFolderFragPct},
          {"fFolderFragPct", s.fFolderFragPct},
          {"dwFiles", s.dwFiles},
          {"dwFragmentedFiles", s.dwFragmentedFiles},
          {"dwFileClusters", s.dwFileClusters},
          {"dwFileFragClusters", s.dwFileFragClusters},
          {"dwFolders", s.dwFolders},
          {"dwFragmentedFolders", s.dwFragmentedFolders},
          {"dwFolderClusters", s.dwFolderClusters},
          {"dwFolderFragClusters", s.dwFolderFragClusters},
          {"dwClustersMoved", s.dwClustersMoved},
          {"dwFilesDefragmented", s.dwFilesDefragmented},
          {"dwFoldersDefragmented", s.dwFoldersDefragmented},
          {"dwDefragTimeMs", s.dwDefragTimeMs}};
}

// Gives the text for both output forms. A percentage of 12.5 becomes 12.50%, and a duration of
// 1500.9 loses its fraction and becomes 1500 ms; neither uses the row's suffix.
std::string ValueText(const CDefragReport::Row& row) {
  switch (row.form) {
    case CDefragReport::kText: return row.strText;
    case CDefragReport::kPercent: return fmt::format("{:.2f}%", row.dValue);
    case CDefragReport::kReal: return fmt::format("{:.2f}{}", row.dValue, row.strSuffix);
    case CDefragReport::kDuration: return fmt::format("{} ms", static_cast<uint64_t>(row.dValue));
    case CDefragReport::kNumber: break;
  }
  // Plain numbers arrive here and are rounded to a whole number before the suffix is added.
  return fmt::format("{:.0f}{}", row.dValue, row.strSuffix);
}

void PrintRows(const std::vector<CDefragReport::Row>& rows) {
  for (const CDefragReport::Row& row : rows) std::cout << fmt::format("{:<36} {}\n", row.strLabel, ValueText(row));
}

ordered_json RowsJson(const std::vector<CDefragReport::Row>& rows) {
  ordered_json list = ordered_json::array();
  for (const CDefragReport::Row& row : rows) {
    // The value is the finished text, not a number; the figures to calculate with are in the
    // before and after objects.
    list.push_back({{"label", row.strLabel}, {"value", ValueText(row)}, {"style", row.nStyle}});
  }
  return list;
}

// An item with more than one run of clusters, as the check reports it; both counts are in
// clusters.
struct FragmentedItem {
  std::string strFolder;
  std::string strName;
  uint32_t dwFragmented;
  uint32_t dwTotal;
  uint32_t dwFirstCluster;
};

// The fragmented items of a check, counted on the progress line.
class ItemList : public IFragmentedItemSink {
 public:
  explicit ItemList(FatWalkLine* pWalk) : m_pWalk(pWalk) {}
  void OnFragmentedItem(const std::string& strFolder, FATFINDDATA* pFind, uint32_t dwFragmented,
                        uint32_t dwTotal) override {
    items.push_back({strFolder, pFind->strName, dwFragmented, dwTotal, pFind->dwFirstCluster});
    m_pWalk->SetFragmented(static_cast<uint32_t>(items.size()));
  }
  std::vector<FragmentedItem> items;

 private:
  FatWalkLine* m_pWalk;
};

std::string CheckText(const std::string& volume) { return fmt::format("Checking the fragmentation of \\{}", volume); }

}  // namespace

// The defragmenter's events: the error texts of the items that could not
// be moved, and the progress line with the walks over the volume on it.
class DefragEvents : public IProgressSink {
 public:
  explicit DefragEvents(const std::string& volume) : walk(&line, volume, CheckText(volume)) {}
  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override {
    const std::string error = CDefragReport::ErrorText(dwEvent, pszText1, pszText2, dwTotal, dwValue1, dwValue2);
    if (!error.empty()) errors.push_back(error);
    line.Notify(pszText1, pszText2, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
  }
  ProgressLine line;
  FatWalkLine walk;
  std::vector<std::string> errors;
};

DefragCommands::DefragCommands(CLI::App& app) {
  m_fragcheck = app.add_subcommand("fragcheck", "measure the fragmentation of a card volume");
  AddVolumeArgument(m_fragcheck, &m_strVolume);
  m_fragcheck->add_flag("--json", m_bJson, "print JSON");

  m_defrag = app.add_subcommand("defrag", "defragment a card volume (the device should be reset afterwards)");
  AddVolumeArgument(m_defrag, &m_strVolume);
  // With two values demanded, m_item is either empty or holds both folder and mask, and the code
  // below relies on that when it indexes it.
  m_defrag->add_option("--item", m_item, "only the items MASK matches in FOLDER and its subfolders")
      ->expected(2)
      ->type_name("FOLDER MASK");
  m_defrag->add_flag("--json", m_bJson, "print JSON");
  m_defrag->add_option("--files", m_files, "move files (default: the setting)");
  m_defrag->add_option("--folders", m_folders, "move folders (default: the setting)");
  // The limit also makes the later cast to eight bits lossless.
  m_defrag->add_option("--trigger", m_trigger, "move only items fragmented above this percentage (0: all)")
      ->check(CLI::Range(0, 100));
  m_defrag->add_option("--policy", m_strPolicy, "placement policy")
      ->check(CLI::IsMember({kPolicyDefault, kPolicyGrowth}));
  m_defrag->add_option("--growth", m_growth, "room left behind each moved file, percent (growth policy)")
      ->check(CLI::Range(0, 1000));
  m_defrag->add_option("--precise", m_precise, "take only free runs of exactly the needed length");
  m_defrag->add_option("--reverse", m_reverse, "take the free run nearest the end of the volume");
  m_defrag->add_option("--flush", m_flush, "write the FAT to the card after each item");
}

bool DefragCommands::Parsed() const { return m_fragcheck->parsed() || m_defrag->parsed(); }

int DefragCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  // The folder of --item is a path on the volume, spelt as device paths are.
  if (!m_item.empty()) m_item[0] = DevicePath(m_item[0]);
  DefragEvents events(m_strVolume);
  const FatEngineProgress engine(&events.line);
  OpenVolume vol(m_strVolume);
  events.line.Clear();
  if (!vol) {
    std::cerr << "klemmick-cli: cannot open \"" << m_strVolume << "\" as a FAT volume on its raw device\n";
    return kExitError;
  }
  if (m_fragcheck->parsed()) return FragCheck(vol.get(), &events);
  if (!m_item.empty() && !vol.HasFolder(m_item[0])) {
    std::cerr << "klemmick-cli: no folder \"" << m_item[0] << "\" on \"" << m_strVolume << "\"; nothing was moved\n";
    return kExitError;
  }
  if (vol.get()->pDevice->ReadOnly()) {
    const DSKINFO* pDI = CFSUtil::GetRawDeviceName(m_strVolume);
    std::cerr << fmt::format("klemmick-cli: \"{}\" lies on read-only media ({}); nothing was moved\n", m_strVolume,
                             pDI ? pDI->strDevice : "");
    return kExitError;
  }
  const int code = Defrag(vol.get(), &events);
  if (vol.Close()) return code;
  std::cerr << "klemmick-cli: the FAT of \"" << m_strVolume
            << "\" could not be written back in full; a disk check (fsck.fat) mends the volume\n";
  return code == kExitOk ? kExitErrorRows : code;
}

std::string DefragCommands::FailureLine(size_t errors, bool bMoved) const {
  if (bMoved) return fmt::format("the defragmentation ended with {} error(s), listed in the report", errors);
  return fmt::format("no item could be moved: {} error(s), listed in the report", errors);
}

int DefragCommands::FragCheck(FATVOLUME* pVol, DefragEvents* pEvents) {
  CFATDefrag defrag;
  ItemList list(&pEvents->walk);
  pEvents->walk.SetFragmented(0);
  defrag.AttachWalkProgress(&pEvents->walk);
  defrag.CheckFragmentation(pVol, &list);
  pEvents->line.Clear();
  const FRAGSTATS& stats = defrag.Statistics();
  const PartialWalk walk(defrag.UnreadFolders());
  if (m_bJson) {
    ordered_json items = ordered_json::array();
    for (const FragmentedItem& item : list.items) {
      items.push_back({{"folder", item.strFolder},
                       {"name", item.strName},
                       {"fragmentedClusters", item.dwFragmented},
                       {"clusters", item.dwTotal},
                       {"firstCluster", item.dwFirstCluster}});
    }
    ordered_json report{{"volume", m_strVolume}, {"stats", StatsJson(stats)}, {"items", items}};
    walk.AddTo(&report);
    WriteJson(report);
    return walk.ExitCode();
  }
  std::cout << "Fragmentation report for volume \"" << m_strVolume << "\"\n";
  PrintRows(CDefragReport::FragmentationRows(stats));
  std::cout << fmt::format("\n{:<10} {:>10} {:>10} {:>10}  {}\n", "Fragmented", "Clusters", "Frag. %", "First", "Item");
  for (const FragmentedItem& item : list.items) {
    const std::string path = item.strFolder + (item.strFolder.back() == '\\' ? "" : "\\") + item.strName;
    std::cout << fmt::format("{:>10} {:>10} {:>10} {:>10}  {}\n", item.dwFragmented, item.dwTotal,
                             item.dwFragmented * 100 / item.dwTotal, item.dwFirstCluster, path);
  }
  std::cout << walk.Line();
  return walk.ExitCode();
}

int DefragCommands::Defrag(FATVOLUME* pVol, DefragEvents* pEvents) {
  CFATDefrag defrag;
  if (m_files) defrag.m_bDefragmentFiles = *m_files;
  if (m_folders) defrag.m_bDefragmentFolders = *m_folders;
  if (m_trigger) defrag.m_btFragmentationTrigger = static_cast<uint8_t>(*m_trigger);
  if (!m_strPolicy.empty()) defrag.m_defragPolicy = m_strPolicy == kPolicyGrowth ? eFDP_OptimizeForFileGrowth : eFDP_Default;
  if (m_growth) defrag.m_nFileGrowth = static_cast<uint32_t>(*m_growth);
  if (m_precise) defrag.m_bPreciseFreeClusterChainSearches = *m_precise;
  if (m_reverse) defrag.m_bReverseSearches = *m_reverse;
  if (m_flush) defrag.m_bForceFlush_WB_FAT_Cache = *m_flush;
  defrag.AttachProgressSink(pEvents);
  defrag.AttachWalkProgress(&pEvents->walk);

  FRAGSTATS before;
  FRAGSTATS after;
  // The medium was checked before; one that stopped taking writes since
  // is refused here, before anything is moved.
  bool bRan = true;
  if (m_item.empty()) {
    bRan = defrag.DefragmentVolume(pVol);
    before = defrag.Before();
    after = defrag.After();
  } else {
    defrag.CheckFragmentation(pVol, nullptr);
    before = defrag.Statistics();
    pEvents->walk.SetWhat(fmt::format("Reading the chains of \\{}", m_strVolume));
    bRan = defrag.DefragmentFile(pVol, m_item[0], m_item[1]);
    pEvents->walk.SetWhat(CheckText(m_strVolume));
    defrag.CheckFragmentation(pVol, nullptr);
    after = defrag.Statistics();
  }
  pEvents->line.Clear();
  const std::vector<std::string>& errors = pEvents->errors;
  const PartialWalk walk(defrag.UnreadFolders());
  std::vector<CDefragReport::Row> rows = CDefragReport::DefragmentRows(before, after);
  for (auto& part : {CDefragReport::CacheRows(*pVol), CDefragReport::ErrorRows(errors)}) {
    rows.insert(rows.end(), part.begin(), part.end());
  }
  if (m_bJson) {
    ordered_json report{{"volume", m_strVolume},
                        {"before", StatsJson(before)},
                        {"after", StatsJson(after)},
                        {"rows", RowsJson(rows)},
                        {"errors", errors},
                        {"rebootNeeded", defrag.IsRebootNeeded()}};
    walk.AddTo(&report);
    WriteJson(report);
  } else {
    std::cout << "Defragment report for volume \"" << m_strVolume << "\"\n";
    PrintRows(rows);
    std::cout << walk.Line();
    if (defrag.IsRebootNeeded()) {
      std::cout << "\nChains were moved: reset the device so that its file system reads the card afresh.\n";
    }
  }
  if (!bRan) {
    std::cerr << "klemmick-cli: \"" << m_strVolume << "\" takes no writes; nothing was moved\n";
    return kExitError;
  }
  if (errors.empty()) return walk.ExitCode();
  std::cerr << "klemmick-cli: " << FailureLine(errors.size(), defrag.IsRebootNeeded()) << "\n";
  return kExitErrorRows;
}

}  // namespace cli
