#pragma once

#include <fmt/format.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

namespace cli {

// A report's rows as text, one "label value" line each, the labels in a
// column of their own.
template <typename Row>
void PrintRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) std::cout << fmt::format("{:<40} {}\n", row.strLabel, row.strValue);
}

// The same rows as JSON, with the style that picks each row's icon.
template <typename Row>
nlohmann::ordered_json RowsJson(const std::vector<Row>& rows) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Row& row : rows) list.push_back({{"label", row.strLabel}, {"value", row.strValue}, {"style", row.nStyle}});
  return list;
}

}  // namespace cli
