/*
 * Lists one folder of a storage card from its FAT volume. The path is split into the card's folder
 * name and the rest below it, the volume is opened raw, and the walker hands each directory entry
 * to a collector that copies it. Printing, as a table or as JSON, starts only after the walk.
 * Folders that could not be read are gathered apart and settle the exit code.
 */
#include "cli/FatCommands.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/OpenVolume.h"
#include "cli/PartialWalk.h"
#include "fat/FATHelper.h"
#include "platform/DevicePath.h"
#include "platform/FatShortName.h"
#include "platform/Text.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

struct Entry {
  std::string strName;
  std::string strShortName;
  uint32_t dwAttributes;
  uint32_t dwFirstCluster;
  uint32_t dwSize;
};

// The 8.3 name without the padding of its two parts: "README  TXT" is
// "README.TXT". The walker keeps the entry's 11 characters as they stand.
std::string ShortName(const std::string& raw) {
  constexpr size_t kBaseSize = platform::FatShortName::kBaseSize;
  // The split is made in UTF-16 because a letter outside ASCII takes several bytes in UTF-8 and
  // would shift the place where the extension starts.
  std::u16string base = platform::Utf8ToUtf16(raw);
  // The extension is taken before the next line cuts the base. substr throws when its start lies
  // past the end, hence the length test.
  std::u16string ext = base.size() > kBaseSize ? base.substr(kBaseSize) : std::u16string();
  base.resize(std::min(base.size(), kBaseSize));
  // For a part that is all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
  // whole part is erased. In "README  " the last letter is at 5 and the erase starts at 6.
  for (std::u16string* part : {&base, &ext}) part->erase(part->find_last_not_of(u' ') + 1);
  return platform::Utf16ToUtf8(ext.empty() ? base : base + u'.' + ext);
}

class EntryList : public IEnumFATFS {
 public:
  bool EnumItemFATFS(FATFINDDATA* pFind, const std::string&) override {
    entries.push_back({pFind->strName, ShortName(pFind->strShortName), pFind->dwFileAttributes,
                       pFind->dwFirstCluster, pFind->nFileSizeLow});
    return true;
  }
  std::vector<Entry> entries;
};

void PrintText(const std::string& path, const std::vector<Entry>& entries) {
  std::cout << "Folder " << path << "\n";
  std::cout << fmt::format("{:<12} {:<5} {:>10} {:>10}  {}\n", "Short name", "Attr", "Cluster", "Size", "Name");
  for (const Entry& e : entries) {
    // "0x" with two digits and two blanks is six characters, as wide as the heading's field of
    // five and its blank.
    std::cout << fmt::format("{:<12} 0x{:02x}  {:>10} {:>10}  {}\n", e.strShortName, e.dwAttributes, e.dwFirstCluster,
                             e.dwSize, e.strName);
  }
}

void PrintJson(const std::string& path, const std::vector<Entry>& entries, const PartialWalk& walk) {
  ordered_json list = ordered_json::array();
  for (const Entry& e : entries) {
    list.push_back({{"strName", e.strName},
                    {"strShortName", e.strShortName},
                    {"dwFileAttributes", e.dwAttributes},
                    {"dwFirstCluster", e.dwFirstCluster},
                    {"nFileSizeLow", e.dwSize}});
  }
  ordered_json report{{"folder", path}, {"entries", list}};
  walk.AddTo(&report);
  WriteJson(report);
}

}  // namespace

FatCommands::FatCommands(CLI::App& app) {
  m_ls = app.add_subcommand("ls", "list a folder of a card as the FAT engine reads it from the raw device");
  m_ls->add_option("PATH", m_strPath, "the card folder and a path below it, such as \"\\Storage Card\\DCIM\"")
      ->required()
      ->transform(DevicePathArgument());
  m_ls->add_flag("--json", m_bJson, "print JSON");
}

bool FatCommands::Parsed() const { return m_ls->parsed(); }

int FatCommands::Run(const std::string& device) { return List(device); }

int FatCommands::List(const std::string& device) {
  // "\Storage Card\DCIM" names the card folder "Storage Card" and "\DCIM" on it.
  const std::string card = VolumeName(platform::DevicePath::GetRootFolder(m_strPath));
  const std::string below = platform::DevicePath::GetPathBelowRoot(m_strPath);
  // Tested before the session starts, so a path without a card folder fails without booting the
  // device.
  if (card.empty()) {
    std::cerr << "klemmick-cli: PATH must name a card folder, such as \"\\Storage Card\"\n";
    return kExitError;
  }
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  OpenVolume vol(card);
  if (!vol) {
    std::cerr << "klemmick-cli: cannot open \"\\" << card << "\" as a FAT volume on its raw device\n";
    return kExitError;
  }
  // Without this test a missing folder, or a path that names a file, would not get an error of its
  // own.
  if (!vol.HasFolder(below)) {
    std::cerr << "klemmick-cli: no folder \"" << m_strPath << "\" on the card\n";
    return kExitError;
  }
  EntryList list;
  std::vector<std::string> unread;
  CFATHelper::EnumFATFS(vol.get(), below, "*", &list, false, &unread);
  // Built after the walk has filled unread, since the JSON, the closing line and the exit code all
  // draw on it.
  const PartialWalk walk(unread);
  if (m_bJson) {
    PrintJson(m_strPath, list.entries, walk);
  } else {
    PrintText(m_strPath, list.entries);
    std::cout << walk.Line();
  }
  return walk.ExitCode();
}

}  // namespace cli
