#include "cli/DatabaseCommands.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "app/IProgressSink.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "platform/LastError.h"
#include "tools/cedb/CEDB.h"
#include "tools/cedb/CEDBRecord.h"
#include "tools/cedb/DBWalks.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

struct DatabaseRow {
  std::string strName;
  uint32_t dwType = 0;
  uint32_t dwRecords = 0;
  uint32_t dwSize = 0;
};

// Collects what the walks report, as the browser page would show it.
class Collector : public IProgressSink {
 public:
  void Notify(const char* pszText1, const char*, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override {
    const std::string_view text = pszText1 ? pszText1 : "";
    switch (dwEvent) {
      case kEventDatabaseFound: databases.push_back({std::string(text), dwPosition, dwValue1, dwValue2}); break;
      case kEventRecordProperty:
        columns.push_back(CEDBRecord::Heading(std::string(text), dwValue1, dwValue2));
        break;
      case kEventRecordValue:
        // Values beyond the columns have no place, as on the page. Records
        // come in the order of their index.
        if (dwValue2 < columns.size()) {
          if (records.empty() || records.back().first != dwValue1)
            records.emplace_back(dwValue1, std::vector<std::string>(columns.size()));
          records.back().second[dwValue2] = text;
        }
        break;
      default: break;
    }
  }

  std::vector<DatabaseRow> databases;
  std::vector<std::string> columns;
  std::vector<std::pair<uint32_t, std::vector<std::string>>> records;  // with their record index
};

// Reads the last error when called, so it has to run before another platform call can replace that
// code.
int StoreError() {
  std::cerr << "klemmick-cli: the databases cannot be read: " << platform::ErrorCodeText(platform::LastErrorCode())
            << "\n";
  return kExitError;
}

}  // namespace

DatabaseCommands::DatabaseCommands(CLI::App& app) {
  m_db = app.add_subcommand("db", "the object-store databases (read only)");
  // Exactly one subcommand is demanded, which lets Run take anything but list as show.
  m_db->require_subcommand(1);
  m_list = m_db->add_subcommand("list", "list the databases with their records, sizes and types");
  m_list->add_flag("--json", m_bJson, "print JSON");
  m_show = m_db->add_subcommand("show", "print a database's records, one row each");
  m_show->add_option("NAME", m_strName, "the database's name (case does not matter)")->required();
  m_show->add_flag("--json", m_bJson, "print JSON");
}

bool DatabaseCommands::Parsed() const { return m_db->parsed(); }

int DatabaseCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  return m_list->parsed() ? List() : Show();
}

int DatabaseCommands::List() {
  Collector collector;
  SetDBSink(&collector);
  const bool bListed = EnumerateDBs();
  SetDBSink(nullptr);
  if (!bListed) return StoreError();
  ordered_json list = ordered_json::array();
  if (!m_bJson) std::cout << fmt::format("{:<32} {:>8} {:>10}  {}\n", "Database", "Records", "Size", "Type");
  for (const DatabaseRow& row : collector.databases) {
    if (m_bJson) {
      list.push_back({{"name", row.strName}, {"records", row.dwRecords}, {"size", row.dwSize}, {"type", row.dwType}});
    } else {
      std::cout << fmt::format("{:<32} {:>8} {:>10}  0x{:08x}\n", row.strName, row.dwRecords, row.dwSize,
                               row.dwType);
    }
  }
  if (m_bJson) WriteJson(ordered_json{{"databases", list}});
  return kExitOk;
}

int DatabaseCommands::Show() {
  {
    CEDB db;
    bool bFailed = false;
    if (!db.OpenByName(m_strName, &bFailed)) {
      if (bFailed) return StoreError();
      std::cerr << "klemmick-cli: there is no database \"" << m_strName << "\"\n";
      return kExitError;
    }
  }
  Collector collector;
  SetDBSink(&collector);
  if (!EnumDBProps(m_strName, 0)) {
    SetDBSink(nullptr);
    return StoreError();
  }
  EnumDBRecords(m_strName);
  WaitDBRecordWalk();
  SetDBSink(nullptr);
  if (m_bJson) {
    ordered_json rows = ordered_json::array();
    for (const auto& [index, values] : collector.records) rows.push_back(values);
    WriteJson(ordered_json{{"name", m_strName}, {"columns", collector.columns}, {"records", rows}});
    return kExitOk;
  }
  std::cout << fmt::format("{}\n", fmt::join(collector.columns, "\t"));
  for (const auto& [index, values] : collector.records) std::cout << fmt::format("{}\n", fmt::join(values, "\t"));
  return kExitOk;
}

}  // namespace cli
