#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/CliRunner.h"
#include "tests/ui/DemoChain.h"
#include "ui/controls/CSortListCtrl.h"

// What a page's list shows, to compare with what the headless front end
// prints for the same device.
using ListTexts = std::vector<std::vector<std::string>>;

// Every cell of every row, in list order.
inline ListTexts ListRows(const CSortListCtrl& list) {
  ListTexts rows;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    std::vector<std::string> texts;
    for (int c = 0; c < list.GetColumnCount(); ++c) texts.push_back(list.GetItemText(row, c).toStdString());
    rows.push_back(texts);
  }
  return rows;
}

// The JSON that klemmick-cli prints for a command ("--json" is added) run
// on a copy of the device, so that the device itself stays as it is.
inline nlohmann::json CliJson(const DemoDevice& device, const std::string& command) {
  const std::filesystem::path copy = device.Folder().string() + "-cli";
  std::filesystem::copy(device.Folder(), copy, std::filesystem::copy_options::recursive);
  const CliResult result = RunCli("--device '" + copy.string() + "' " + command + " --json");
  std::filesystem::remove_all(copy);
  EXPECT_EQ(result.exitCode, 0) << command;
  return nlohmann::json::parse(result.out, nullptr, false);
}
