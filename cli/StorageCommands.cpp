/*
 * Lists the raw devices and volumes of an emulated device, or formats one of its card volumes.
 * CLI11 fills the members while the command line is parsed, then Run picks the command, which
 * boots the device through a DeviceSession that lives until the method returns. A format turns the
 * options into a request, has the card's driver plan it, and starts the writing steps once a plan
 * is accepted, with a snapshot before and after for the report. The tables behind CDsk and CFSUtil
 * are shared state that a format rebuilds, so pointers into them must not be kept across it.
 */
#include "cli/StorageCommands.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/FormatText.h"
#include "app/StringTable.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressLine.h"
#include "platform/DeviceIo.h"
#include "platform/LastError.h"
#include "platform/host/cards/CardSet.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "storage/FormatReport.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

// ordered_json keeps the keys in the order listed here, where plain json would sort them. nlohmann
// makes an object of a braced list only if every element is a pair that starts with a string, so a
// bare value added here would turn the whole result into an array.
ordered_json DiskJson(const DSKINFO& di) {
  return {
      {"nVolumeIndex", di.nVolumeIndex},       {"strDevice", di.strDevice},
      {"dwCardType", di.dwCardType},           {"strCardType", di.strCardType},
      {"strSerialNumber", di.strSerialNumber}, {"strManufacturerID", di.strManufacturerID},
      {"strManufacturer", di.strManufacturer}, {"strDetails", di.strDetails},
      {"dwBytesPerSector", di.dwBytesPerSector}, {"dwCylinders", di.dwCylinders},
      {"dwHeads", di.dwHeads},                 {"dwTotalSectors", di.dwTotalSectors},
      {"dwDiskFlags", di.dwDiskFlags},         {"qwSize", di.qwSize},
      {"strSize", di.strSize},
  };
}

// Sizes and percentages go out twice, as numbers and as text, so a script need not parse the text.
// A volume without a raw device has the same keys as the others; its nRawIndex of -1 is what tells
// it apart.
ordered_json VolumeJson(const FATINFO& fi) {
  return {
      {"nRawIndex", fi.nRawIndex},
      {"strFolder", fi.strFolder},
      {"strResource", fi.strResource},
      {"bStorageCard", fi.bStorageCard},
      {"bFileStore", fi.bFileStore},
      {"bNetwork", fi.bNetwork},
      {"dwFATType", fi.dwFATType},
      {"strFATType", fi.strFATType},
      {"dwMediaType", fi.dwMediaType},
      {"dwMediaDescriptor", fi.dwMediaDescriptor},
      {"dwFSVersionMajor", fi.dwFSVersionMajor},
      {"dwFSVersionMinor", fi.dwFSVersionMinor},
      {"dwSPLFunctions", fi.dwSPLFunctions},
      {"dwDevType", fi.dwDevType},
      {"dwDevAttr", fi.dwDevAttr},
      {"dwExtFlags", fi.dwExtFlags},
      {"dwCylinders", fi.dwCylinders},
      {"dwBytesPerSector", fi.dwBytesPerSector},
      {"dwSectorsPerCluster", fi.dwSectorsPerCluster},
      {"dwClusterSize", fi.dwClusterSize},
      {"dwTotalSectors", fi.dwTotalSectors},
      {"dwReservedSectors", fi.dwReservedSectors},
      {"dwHiddenSectors", fi.dwHiddenSectors},
      {"dwSectorsPerTrack", fi.dwSectorsPerTrack},
      {"dwHeads", fi.dwHeads},
      {"dwSectorsPerFAT", fi.dwSectorsPerFAT},
      {"dwNumFATs", fi.dwNumFATs},
      {"dwRootEntries", fi.dwRootEntries},
      {"dwRootCluster", fi.dwRootCluster},
      {"dwFSInfoSector", fi.dwFSInfoSector},
      {"dwBackupBootSector", fi.dwBackupBootSector},
      {"dwUsableClusters", fi.dwUsableClusters},
      {"dwFreeClusters", fi.dwFreeClusters},
      {"dwUsedClusters", fi.dwUsedClusters},
      {"qwTotalBytes", fi.qwTotalBytes},
      {"strTotalSize", fi.strTotalSize},
      {"qwUsedBytes", fi.qwUsedBytes},
      {"strUsedSize", fi.strUsedSize},
      {"qwFreeBytes", fi.qwFreeBytes},
      {"strFreeSize", fi.strFreeSize},
      {"fUsedPercent", fi.fUsedPercent},
      {"strUsedPercent", fi.strUsedPercent},
      {"fFreePercent", fi.fFreePercent},
      {"strFreePercent", fi.strFreePercent},
  };
}

// Takes pointers because an initializer_list of strings would copy each one; they need to live
// only until the call returns. An empty text drops its line altogether instead of leaving a blank
// one.
void PrintLines(std::initializer_list<const std::string*> lines) {
  for (const std::string* line : lines)
    if (!line->empty()) std::cout << "  " << *line << "\n";
}

void PrintDisk(const DSKINFO& di) {
  std::cout << di.strDevice << "\n";
  // These two have a fixed label in front, so unlike the lines handed to PrintLines they show even
  // when the value is empty.
  std::cout << "  Serial number: " << di.strSerialNumber << "\n";
  std::cout << "  Manufacturer ID: " << di.strManufacturerID << "\n";
  PrintLines({&di.strCardTypeLine, &di.strManufacturerLine, &di.strDetailsLine, &di.strBytesPerSectorLine,
              &di.strCylindersLine, &di.strHeadsLine, &di.strTotalSectorsLine, &di.strDiskFlagsLine,
              &di.strHasMBRLine, &di.strCHSUncertainLine, &di.strLowLevelFormatLine, &di.strPageableLine,
              &di.strReadOnlyLine, &di.strSizeLine});
  // Null means the disk has no entry in the volume table, and the "not available" text takes the
  // place of the name.
  const FATINFO* pFI = CFSUtil::GetVolumeFI(di.nVolumeIndex);
  std::cout << "  Volume: " << (pFI ? pFI->strResource : LoadStringText(kStrNotAvailable)) << "\n";
}

void PrintVolume(const FATINFO& fi) {
  std::cout << fi.strResource << "\n";
  // Volumes without a raw device show their kind here, which has no line
  // of its own.
  const std::string fileSystemLine = FormatText(LoadStringText(kStrFileSystemLine), fi.strFATType);
  const std::string totalLine = FormatText(LoadStringText(kStrTotalSpaceLine), fi.strTotalSize);
  PrintLines({&fileSystemLine, &totalLine});
  // -1 marks a volume without a raw device. It ends after the two lines above, so its used and
  // free space are not printed either.
  if (fi.nRawIndex == -1) return;
  PrintLines({&fi.strMediaTypeLine, &fi.strMediaDescriptorLine, &fi.strFSVersionLine, &fi.strSPLFunctionsLine,
              &fi.strDevTypeLine, &fi.strDevAttrLine, &fi.strExtFlagsLine, &fi.strBytesPerSectorLine,
              &fi.strSectorsPerClusterLine, &fi.strClusterSizeLine, &fi.strCylindersLine, &fi.strTotalSectorsLine,
              &fi.strReservedSectorsLine, &fi.strHiddenSectorsLine, &fi.strSectorsPerTrackLine, &fi.strHeadsLine,
              &fi.strSectorsPerFATLine, &fi.strNumFATsLine, &fi.strRootEntriesLine, &fi.strRootClusterLine,
              &fi.strFSInfoSectorLine, &fi.strBackupBootSectorLine, &fi.strUsableClustersLine,
              &fi.strFreeClustersLine, &fi.strUsedClustersLine, &fi.strUsedSizeLine, &fi.strFreeSizeLine,
              &fi.strUsedPercentLine, &fi.strFreePercentLine});
  const DSKINFO* pDI = CDsk::GetCardDI(fi.nRawIndex);
  if (pDI) std::cout << "  Raw device: " << pDI->strDevice << "\n";
}

// Whether the card's volume driver can lay the volume out as the options
// ask: its plan, or the reason it cannot. Nothing is written.
[[nodiscard]] bool PlanFormat(platform::host::Card& card, const FORMATOPTIONS& options,
                              platform::host::FormatPlan* plan, std::string* problem) {
  // Built from the same options and sector size that Format later hands to CFormatRequest::Run, so
  // what is planned here is what gets written there. If the two calls came to differ, a request
  // could pass the check and still fail halfway.
  const platform::FormatVolumeRequest request = CFormatRequest::DriverRequest(options, card.SectorSize());
  return card.PlanFormat(&request, plan, problem);
}

// The sectors the format requests write, on the progress line while it
// lives: each phase of the format is drawn at once, its sectors as the
// card's driver tells them.
class FormatProgress : public platform::IDeviceWorkProgress {
 public:
  // DeviceIo holds one progress pointer for the whole process. The destructor sets it to null and
  // does not restore an earlier one, so two of these must not overlap. The line has to outlive
  // this object, which is why Format declares it first. Copying is ruled out because the copy's
  // destructor would unregister the original.
  explicit FormatProgress(ProgressLine* pLine) : m_pLine(pLine) { platform::DeviceIo::SetWorkProgress(this); }
  ~FormatProgress() override { platform::DeviceIo::SetWorkProgress(nullptr); }
  FormatProgress(const FormatProgress&) = delete;
  FormatProgress& operator=(const FormatProgress&) = delete;

  // Has to run before the first sectors are reported, since OnSectorsWritten puts m_what in front
  // of its count. After Phase("Formatting \Storage Card: quick format") the line first ends in
  // "...", then in ", sectors" and the count.
  void Phase(std::string what) {
    m_what = std::move(what);
    m_pLine->Phase(m_what + "...");
  }
  void OnSectorsWritten(uint64_t qwDone, uint64_t qwTotal) override {
    m_pLine->Show(fmt::format("{}, sectors {}", m_what, ProgressLine::Counted(qwDone, qwTotal)));
  }

 private:
  ProgressLine* m_pLine;
  std::string m_what;
};

}  // namespace

// The options are bound to the members by address, so this object must stay where it is until the
// parse is over. In the numeric options of format, 0 means "not given"; the checks refuse a typed
// 0, so it can't be mistaken for a value.
StorageCommands::StorageCommands(CLI::App& app) {
  m_volumes = app.add_subcommand("volumes", "list the raw devices and the mounted volumes");
  m_volumes->add_flag("--json", m_bJson, "print the tables as JSON");

  m_format = app.add_subcommand("format", "format a storage card volume");
  AddVolumeArgument(m_format, &m_strVolume);
  m_format->add_option("--fat", m_dwFATType, "file system (default: the volume's)")
      ->check(CLI::IsMember({12, 16, 32}));
  m_format->add_option("--cluster", m_dwSectorsPerCluster, "sectors per cluster, 1 to 128 (default: the volume's)")
      ->check(CLI::IsMember({1, 2, 4, 8, 16, 32, 64, 128}));
  m_format->add_option("--root-entries", m_dwRootEntries, "root folder entries (FAT12 and FAT16)")
      ->check(CLI::PositiveNumber);
  m_format->add_option("--volume-size", m_dwVolumeSize, "volume size in sectors")->check(CLI::PositiveNumber);
  auto* quick = m_format->add_flag("--quick", m_bQuick, "quick format (the default)");
  // Giving both flags is a parse error. Quick is then simply the absence of --full, which is how
  // RequestedFormat reads it.
  m_format->add_flag("--full", m_bFull, "full format")->excludes(quick);
  // The check sees the text before it is converted, so words such as "true", which CLI11 would
  // accept for a bool, are refused. The optional stays empty when the option is left out, which
  // RequestedFormat needs to tell "no" from "not said".
  m_format->add_option("--backup-fat", m_backupFAT, "keep a backup copy of the FAT (default: as the volume has)")
      ->type_name("0|1")
      ->check(CLI::IsMember({"0", "1"}));
  m_format->add_flag("--low-level", m_bLowLevel, "low-level format the raw device first");
}

bool StorageCommands::Parsed() const { return m_volumes->parsed() || m_format->parsed(); }

// Call it only when Parsed is true: whatever is not "volumes" is taken for a format.
int StorageCommands::Run(const std::string& device) {
  return m_volumes->parsed() ? Volumes(device) : Format(device);
}

int StorageCommands::Volumes(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (m_bJson) {
    // Both arrays are put in up front, so a device without cards or volumes prints [] and not a
    // missing key.
    ordered_json tables = {{"rawDevices", ordered_json::array()}, {"volumes", ordered_json::array()}};
    // The pointers are used without a null test because the index stays below the count and the
    // tables do not change within the loop.
    for (int d = 0; d < CDsk::GetCardCount(); ++d) tables["rawDevices"].push_back(DiskJson(*CDsk::GetCardDI(d)));
    for (int v = 0; v < CFSUtil::GetVolumeCount(); ++v)
      tables["volumes"].push_back(VolumeJson(*CFSUtil::GetVolumeFI(v)));
    WriteJson(tables);
    return kExitOk;
  }
  std::cout << "Raw devices:\n";
  for (int d = 0; d < CDsk::GetCardCount(); ++d) PrintDisk(*CDsk::GetCardDI(d));
  std::cout << "Volumes:\n";
  for (int v = 0; v < CFSUtil::GetVolumeCount(); ++v) PrintVolume(*CFSUtil::GetVolumeFI(v));
  return kExitOk;
}

// For a volume with bStorageCard set the answer comes straight from the table. Otherwise the
// driver is asked for a plan with no request at all, and the type is read from the options it
// chose.
uint32_t StorageCommands::KeptFATType(platform::host::Card& card, const FATINFO& fi) {
  if (fi.bStorageCard) return fi.dwFATType;
  // A card without a file system gets the type its driver picks for its size.
  platform::host::FormatPlan plan;
  // The plan names the type even for a card that cannot hold it; the check
  // of the layout before the format names what cannot be met.
  std::string ignored;
  (void)card.PlanFormat(nullptr, &plan, &ignored);
  return static_cast<uint32_t>(plan.options.fatType);
}

FORMATOPTIONS StorageCommands::RequestedFormat(platform::host::Card& card, const FATINFO& fi) const {
  FORMATOPTIONS options;
  options.dwFATType = m_dwFATType ? m_dwFATType : KeptFATType(card, fi);
  options.dwSectorsPerCluster = m_dwSectorsPerCluster;
  // Only a volume with a file system has a cluster size worth keeping. For any other card the
  // value stays 0, which leaves the choice to the driver.
  if (!options.dwSectorsPerCluster && fi.bStorageCard) options.dwSectorsPerCluster = fi.dwSectorsPerCluster;
  options.bQuick = !m_bFull;
  // A card without a file system gets the driver's two FATs.
  options.bBackupFAT = m_backupFAT.value_or(!fi.bStorageCard || fi.dwNumFATs != 1);
  // A low-level format erases the partition table with everything else,
  // so the new volume fills the device.
  options.bWholeDisk = m_bLowLevel;
  // Left unset, and not set to 0, when the option was not given, so that the request can tell a
  // default from a number. UnmetOptions resets the same two fields to drop an option again.
  if (m_dwRootEntries) options.rootEntries = m_dwRootEntries;
  if (m_dwVolumeSize) options.volumeSize = m_dwVolumeSize;
  return options;
}

bool StorageCommands::PlanRequested(platform::host::Card& card, const FATINFO& fi, FORMATOPTIONS* options,
                                    std::string* problem) const {
  platform::host::FormatPlan plan;
  bool bPlanned = PlanFormat(card, *options, &plan, problem);
  // The second try is for a cluster size taken over from the volume, never for one the user typed.
  // A volume with 64 sectors per cluster formatted with --fat 12, for example, may be refused at
  // 64 and accepted with 0. If the value was 0 already, the same question would only be asked
  // twice.
  if (!bPlanned && !m_dwSectorsPerCluster && options->dwSectorsPerCluster) {
    // The volume's cluster size does not suit the new layout: the driver
    // picks one that does.
    options->dwSectorsPerCluster = 0;
    bPlanned = PlanFormat(card, *options, &plan, problem);
  }
  // By now the options may hold the 0 of the second try, and problem the reason that try gave; the
  // message is built from both.
  if (!bPlanned) {
    *problem = fmt::format("{} cannot be met: {}", UnmetOptions(card, fi, *options), *problem);
    return false;
  }
  // The request names the cluster size it gets, as the log and report show it.
  options->dwSectorsPerCluster = plan.layout.sectorsPerCluster;
  return true;
}

// Finds the option to blame by trial: each one given is dropped in turn from a copy of the request
// and the rest is planned again. With --root-entries 512 --cluster 128, if the plan works without
// the first, the answer is "--root-entries 512"; if it works only without the second, "--cluster
// 128"; if neither helps, both are named. The order of the table decides when dropping either
// would do.
std::string StorageCommands::UnmetOptions(platform::host::Card& card, const FATINFO& fi,
                                          const FORMATOPTIONS& requested) const {
  struct Option {
    uint32_t dwValue;
    const char* pszName;
    std::function<void(FORMATOPTIONS*)> leaveOut;
  };
  // Leaving an option out means going back to what its absence stands for: unset, 0 for the
  // driver's choice, or the kept type. The last entry captures card and fi by reference, which is
  // fine as the table does not outlive the call.
  const Option options[] = {
      {m_dwRootEntries, "--root-entries", [](FORMATOPTIONS* o) { o->rootEntries.reset(); }},
      {m_dwSectorsPerCluster, "--cluster", [](FORMATOPTIONS* o) { o->dwSectorsPerCluster = 0; }},
      {m_dwVolumeSize, "--volume-size", [](FORMATOPTIONS* o) { o->volumeSize.reset(); }},
      {m_dwFATType, "--fat", [&](FORMATOPTIONS* o) { o->dwFATType = KeptFATType(card, fi); }},
  };
  // The option without which the rest could be met; else all of them.
  std::vector<std::string> given;
  for (const Option& option : options) {
    if (!option.dwValue) continue;
    given.push_back(fmt::format("{} {}", option.pszName, option.dwValue));
    FORMATOPTIONS without = requested;
    option.leaveOut(&without);
    platform::host::FormatPlan plan;
    std::string ignored;
    if (PlanFormat(card, without, &plan, &ignored)) return given.back();
  }
  // With no option given there is nothing to blame but the layout taken over from the volume.
  return given.empty() ? "the volume's own layout" : fmt::format("{}", fmt::join(given, " "));
}

int StorageCommands::Format(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  const std::string& volume = m_strVolume;
  const FATINFO* pFI = CFSUtil::FindVolumeByFolder(volume);
  if (!pFI) {
    std::cerr << "klemmick-cli: no volume named \"" << volume << "\"\n";
    return kExitError;
  }
  // The card behind the folder, found even when it holds no file system
  // that would tie its volume to its raw device: formatting repairs it.
  platform::host::Card* card = platform::host::HostDevice::Current()->Cards().FindFolder(volume);
  if (!card) {
    std::cerr << "klemmick-cli: Volume \"" << volume << "\" is not a supported file system and cannot be formatted.\n";
    return kExitError;
  }
  FORMATOPTIONS options = RequestedFormat(*card, *pFI);
  std::string problem;
  if (!PlanRequested(*card, *pFI, &options, &problem)) {
    std::cerr << "klemmick-cli: " << problem << "; \"" << volume << "\" was not changed\n";
    return kExitError;
  }
  // The tables are rebuilt below, so nothing may point into them across it.
  const FORMATSNAPSHOT before = CFormatReport::TakeSnapshot(pFI);

  ProgressLine line;
  FormatProgress progress(&line);
  if (m_bLowLevel) progress.Phase(fmt::format("Formatting \\{}: low-level format", volume));
  // The && keeps FormatMedia from running unless it was asked for. Its failure does not stop the
  // volume format; the report gets both what was asked and what succeeded, so it can tell "not
  // requested" from "failed".
  const bool bLowLevel = m_bLowLevel && CDsk::FormatMedia(card->Description().strRawName);
  progress.Phase(fmt::format("Formatting \\{}: {} format", volume, options.bQuick ? "quick" : "full"));
  const bool bFormatted = CFormatRequest::Run(volume, options, card->SectorSize());
  // Read at once, because the calls that follow may set another error and the message at the end
  // needs the one from the format.
  const uint32_t error = platform::LastErrorCode();
  // The progress line has to go before the report is printed, or the two would run together on a
  // terminal.
  line.Clear();
  // The volume is looked up again since the old pFI is no longer valid. After a failure the first
  // snapshot serves as both, so the report shows no change.
  const FORMATSNAPSHOT after = bFormatted ? CFormatReport::TakeSnapshot(CFSUtil::FindVolumeByFolder(volume)) : before;

  std::cout << LoadStringText(kStrFormatReportTitle) << "\n"
            << FormatText(LoadStringText(kStrFormatReportSubtitle), volume) << "\n";
  // The report is printed after a failure too; the reason then follows on stderr, which keeps it
  // apart from the rows on stdout.
  for (const CFormatReport::Row& row :
       CFormatReport::BuildRows(volume, m_bLowLevel, bLowLevel, bFormatted, before, after))
    std::cout << row.strLabel << ": " << row.strValue << "\n";
  if (!bFormatted) {
    std::cerr << "klemmick-cli: Failed to format volume \"" << volume << "\". Reason for the failure: \""
              << platform::ErrorCodeText(error) << "\".\n";
    return kExitError;
  }
  return kExitOk;
}

}  // namespace cli
