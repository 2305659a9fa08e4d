/*
 * Serialises with the replace handler, because the library's strict default throws on invalid
 * UTF-8.
 */
#include "cli/JsonOutput.h"

#include <iostream>

namespace cli {

void WriteJson(const nlohmann::ordered_json& document) {
  constexpr int kIndent = 2;
  std::cout << document.dump(kIndent, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace cli
