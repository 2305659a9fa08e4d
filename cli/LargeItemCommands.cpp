/*
 * Finds the largest files or folders below a device folder and prints them as a table or JSON.
 * Both subcommands fill the same members, so the parse only decides which finder runs. A finder
 * first takes the saved settings and then the options given on the command line; this order lets
 * an option left out keep its setting. The walk reports to a progress line that is gone before the
 * results are printed.
 */
#include "cli/LargeItemCommands.h"

#include <fmt/format.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/Cfg.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressLine.h"
#include "cli/Switches.h"
#include "tools/largeitems/CFSLargeFileEnumerator.h"
#include "tools/largeitems/CFSLargeFolderEnumerator.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

constexpr const char* kFolderHelp = "a device folder, such as \"\\\" or \"\\Storage Card\\DCIM\"";

// An empty option leaves the value alone, while one given as false is written and turns off a
// setting that was on. A plain bool could not tell these two cases apart.
template <typename T>
void Override(const std::optional<T>& option, bool* pValue) {
  if (option) *pValue = *option;
}

}  // namespace

void LargeItemCommands::SkipOptions::Add(CLI::App* command) {
  AddSwitch(command, "--skip-ram", &ram, "leave out what is not on a storage card");
  AddSwitch(command, "--skip-storage", &storage, "leave out what is on storage cards");
  AddSwitch(command, "--skip-rom", &rom, "leave out ROM modules");
  AddSwitch(command, "--skip-system", &system, "leave out system files");
  AddSwitch(command, "--skip-hidden", &hidden, "leave out hidden files");
  AddSwitch(command, "--skip-readonly", &readOnly, "leave out read-only files");
}

// Call this after the finder's ApplySettings, or the saved settings would replace the options.
void LargeItemCommands::SkipOptions::Apply(LargeItemFilters* f) const {
  Override(ram, &f->bSkipRAM);
  Override(storage, &f->bSkipStorageCards);
  Override(rom, &f->bSkipROMFiles);
  Override(system, &f->bSkipSystemFiles);
  Override(hidden, &f->bSkipHiddenFiles);
  Override(readOnly, &f->bSkipReadOnlyFiles);
}

LargeItemCommands::LargeItemCommands(CLI::App& app) {
  m_files = app.add_subcommand("large-files", "the largest files below a folder, largest first");
  m_folders = app.add_subcommand("large-folders", "the folders below a folder that hold the most, largest first");
  for (CLI::App* command : {m_files, m_folders}) {
    // CLI11 keeps references to these members and fills them during the parse, so this object must
    // stay at its address until then. Both commands can share them because Run acts on one command
    // only.
    command->add_option("PATH", m_strPath, kFolderHelp)->required()->transform(DevicePathArgument());
    command->add_option("--count", m_count, "how many to list (0 or less: 1)");
    m_skip.Add(command);
    command->add_flag("--json", m_bJson, "print JSON");
  }
  // Registered for large-folders alone, as only that finder has this filter.
  AddSwitch(m_folders, "--skip-mount-points", &m_skipMountPoints, "leave out the folders of storage cards");
}

bool LargeItemCommands::Parsed() const { return m_files->parsed() || m_folders->parsed(); }

int LargeItemCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (!CheckDeviceFolder(m_strPath)) return kExitError;
  // Relies on Parsed having been true: when large-files was not chosen, large-folders is assumed.
  return m_files->parsed() ? LargeFiles() : LargeFolders();
}

int LargeItemCommands::LargeFiles() {
  CFSLargeFileEnumerator finder;
  finder.ApplySettings(g_Cfg.largeFiles);
  m_skip.Apply(&finder.filters);
  {
    // The block ends the progress line's life before any result goes to stdout. The finder
    // outlives it, so the sink is detached first and no pointer to a dead object remains.
    ProgressLine progress("Walking files");
    finder.SetSink(&progress);
    // 0 is passed when --count was left out. A given count goes through KeptCount, where 0 or less
    // becomes 1 as the help text says, so it is not mistaken for a missing one.
    finder.EnumLargeFiles(m_strPath, m_count ? KeptCount(*m_count) : 0);
    finder.SetSink(nullptr);
  }
  if (m_bJson) {
    ordered_json files = ordered_json::array();
    for (const LargeFileEntry& e : finder.Entries())
      files.push_back({{"path", e.strPath}, {"size", e.qwSize}, {"sizeOnDisk", e.qwSizeOnDisk}});
    WriteJson(ordered_json{{"files", files}});
    return kExitOk;
  }
  std::cout << fmt::format("{:>14} {:>14}  {}\n", "Size", "On disk", "File");
  for (const LargeFileEntry& e : finder.Entries())
    std::cout << fmt::format("{:>14} {:>14}  {}\n", e.qwSize, e.qwSizeOnDisk, e.strPath);
  return kExitOk;
}

int LargeItemCommands::LargeFolders() {
  CFSLargeFolderEnumerator finder;
  finder.ApplySettings(g_Cfg.largeFolders);
  m_skip.Apply(&finder.filters);
  Override(m_skipMountPoints, &finder.bSkipMountPoints);
  // This finder takes its limit from a member, so without --count the value from the settings
  // stays.
  if (m_count) finder.nMaxFolderCount = KeptCount(*m_count);
  {
    ProgressLine progress("Walking files and folders");
    finder.SetSink(&progress);
    finder.EnumLargeFolders(m_strPath);
    finder.SetSink(nullptr);
  }
  if (m_bJson) {
    ordered_json folders = ordered_json::array();
    for (const LargeFolderEntry& e : finder.Entries())
      folders.push_back({{"path", e.strPath},
                         {"size", e.qwSize},
                         {"sizeOnDisk", e.qwSizeOnDisk},
                         {"files", e.dwFiles},
                         {"folders", e.dwFolders}});
    WriteJson(ordered_json{{"folders", folders}});
    return kExitOk;
  }
  std::cout << fmt::format("{:>14} {:>14} {:>8} {:>8}  {}\n", "Size", "On disk", "Files", "Folders", "Folder");
  for (const LargeFolderEntry& e : finder.Entries())
    std::cout << fmt::format("{:>14} {:>14} {:>8} {:>8}  {}\n", e.qwSize, e.qwSizeOnDisk, e.dwFiles, e.dwFolders,
                             e.strPath);
  // This is the finder's count of folders measured, not of the rows above, and the JSON form does
  // not carry it.
  std::cout << fmt::format("{} folders measured\n", finder.FoldersMeasured());
  return kExitOk;
}

}  // namespace cli
