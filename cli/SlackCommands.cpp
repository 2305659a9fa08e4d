#include "cli/SlackCommands.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/SizeText.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/OpenVolume.h"
#include "cli/PartialWalk.h"
#include "cli/ProgressLine.h"
#include "storage/FSUtil.h"
#include "tools/slack/FSStats.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

constexpr const char* kAllItems = "*";

// "1 file", "2 files".
std::string Counted(uint32_t count, const char* noun) {
  // Only a count of exactly 1 goes without the s, so zero gives "0 files".
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

std::string SizeText(uint64_t bytes) { return FormatSize(bytes, false, true); }

void PrintText(const std::string& path, const FSSTATS& s) {
  const auto row = [](const char* label, const std::string& value) {
    std::cout << fmt::format("{:<22} {}\n", label, value);
  };
  // Captures row by reference, which is fine as both lambdas live and are called within this
  // function.
  const auto pair = [&row](const char* label, uint32_t files, uint32_t folders) {
    row(label, Counted(files, "file") + ", " + Counted(folders, "folder"));
  };
  std::cout << "Folder " << path << "\n";
  row("Mount size:", fmt::format("{} bytes ({})", s.qwMountSize, SizeText(s.qwMountSize)));
  row("Files:", std::to_string(s.dwFileCount));
  row("Folders:", std::to_string(s.dwFolderCount));
  row("File size:", fmt::format("{} bytes", s.qwFileSize));
  row("File size on disk:", fmt::format("{} bytes", s.qwFileSizeOnDisk));
  row("Folder size:", fmt::format("{} bytes", s.qwFolderSize));
  row("Folder size on disk:", fmt::format("{} bytes", s.qwFolderSizeOnDisk));
  pair("Archive:", s.dwArchiveFiles, s.dwArchiveFolders);
  pair("Read-only:", s.dwReadOnlyFiles, s.dwReadOnlyFolders);
  pair("System:", s.dwSystemFiles, s.dwSystemFolders);
  pair("Hidden:", s.dwHiddenFiles, s.dwHiddenFolders);
  // A cluster size of 0 is shown as not available instead of as a size.
  row("Cluster size:", s.dwClusterSize ? fmt::format("{} bytes", s.dwClusterSize) : "N/A (0)");
  row("Slack:", fmt::format("{:.2f}% ({} bytes, {})", s.fSlackPct, s.qwSlackBytes, SizeText(s.qwSlackBytes)));
  std::cout << "\n" << fmt::format("{:>12} {:>16} {:>16} {:>8}\n", "Cluster size", "Size on disk", "Slack bytes", "Slack");
  // The columns have the widths of the header line. The percentage takes 7 places plus the sign to
  // fill 8, so 12.5 prints as "  12.50%".
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k) {
    const SLACKINFO& slack = s.aSlack[k];
    // The mark goes to the row whose size equals the folder's own cluster size: with 4096 the 4096
    // row gets it. With a cluster size of 0, or one outside the table, no row is marked.
    std::cout << fmt::format("{:>12} {:>16} {:>16} {:>7.2f}%{}\n", FSSTATS::SlackClusterSize(k), slack.qwSizeOnDisk,
                             slack.qwSlackBytes, slack.fSlackPct,
                             FSSTATS::SlackClusterSize(k) == s.dwClusterSize ? "  (current)" : "");
  }
}

void PrintJson(const std::string& path, const FSSTATS& s, const PartialWalk& walk) {
  ordered_json slack = ordered_json::array();
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k) {
    const SLACKINFO& entry = s.aSlack[k];
    slack.push_back({{"dwClusterSize", FSSTATS::SlackClusterSize(k)},
                     {"fSlackPct", entry.fSlackPct},
                     {"qwSlackBytes", entry.qwSlackBytes},
                     {"qwSizeOnDisk", entry.qwSizeOnDisk}});
  }
  const ordered_json stats = {
      {"qwMountSize", s.qwMountSize},
      {"dwFileCount", s.dwFileCount},
      {"dwFolderCount", s.dwFolderCount},
      {"qwFileSize", s.qwFileSize},
      {"qwFileSizeOnDisk", s.qwFileSizeOnDisk},
      {"qwFolderSize", s.qwFolderSize},
      {"qwFolderSizeOnDisk", s.qwFolderSizeOnDisk},
      {"dwArchiveFiles", s.dwArchiveFiles},
      {"dwArchiveFolders", s.dwArchiveFolders},
      {"dwReadOnlyFiles", s.dwReadOnlyFiles},
      {"dwReadOnlyFolders", s.dwReadOnlyFolders},
      {"dwSystemFiles", s.dwSystemFiles},
      {"dwSystemFolders", s.dwSystemFolders},
      {"dwHiddenFiles", s.dwHiddenFiles},
      {"dwHiddenFolders", s.dwHiddenFolders},
      {"dwClusterSize", s.dwClusterSize},
      {"fSlackPct", s.fSlackPct},
      {"qwSlackBytes", s.qwSlackBytes},
      {"aSlack", slack},
  };
  ordered_json report{{"folder", path}, {"stats", stats}};
  walk.AddTo(&report);
  WriteJson(report);
}

// The counts of the walk, and the FAT engine's reading of a card's FAT, on
// the progress line. The walk of a whole card also shows the files' space
// on disk of the space the card has in use (its folders' clusters keep it
// under 100%).
class StatsProgress : public IFSStatsSink {
 public:
  explicit StatsProgress(const std::string& path) : m_engine(&m_line) {
    const FATINFO* pFI = CFSUtil::FindVolumeByFolder(std::string_view(path).substr(1));
    if (pFI) m_qwUsedBytes = pFI->qwUsedBytes;
  }
  void OnStatsChanged(FSSTATS* pStats) override {
    const uint64_t items = uint64_t{pStats->dwFileCount} + pStats->dwFolderCount;
    if (m_qwUsedBytes == 0) {
      m_line.Show("Counting files and folders", items);
      return;
    }
    const uint64_t onDisk = std::min(pStats->qwFileSizeOnDisk, m_qwUsedBytes);
    m_line.Show(fmt::format("Counting files and folders: {}, {} of {} in use ({}%)", items, SizeText(onDisk),
                            SizeText(m_qwUsedBytes), onDisk * 100 / m_qwUsedBytes));
  }
  void OnStatsDone() override { m_line.Clear(); }

 private:
  ProgressLine m_line;
  FatEngineProgress m_engine;
  uint64_t m_qwUsedBytes = 0;  // of the card whose root is walked
};

}  // namespace

SlackCommands::SlackCommands(CLI::App& app) {
  m_slack = app.add_subcommand("slack", "count a folder's files and folders and work out their slack");
  // Being required, PATH is known to be given by the time Run uses it, so Run makes no test for a
  // missing one.
  m_slack->add_option("PATH", m_strPath, "a device folder, such as \"\\Storage Card\" or \"\\My Documents\"")
      ->required()
      ->transform(DevicePathArgument());
  m_slack->add_flag("--json", m_bJson, "print JSON");
}

bool SlackCommands::Parsed() const { return m_slack->parsed(); }

int SlackCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (!CheckDeviceFolder(m_strPath)) return kExitError;
  StatsProgress progress(m_strPath);  // outlives the collection that keeps it
  CFSStats stats;
  stats.CollectStats(m_strPath, kAllItems, true, nullptr, true, &progress);
  const PartialWalk walk(stats.UnreadFolders());
  if (m_bJson) {
    PrintJson(m_strPath, *stats.GetStats(), walk);
  } else {
    PrintText(m_strPath, *stats.GetStats());
    std::cout << walk.Line();
  }
  return walk.ExitCode();
}

}  // namespace cli
