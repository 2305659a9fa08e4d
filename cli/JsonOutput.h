#pragma once

#include <nlohmann/json.hpp>

namespace cli {

// Writes a command's JSON document to stdout, indented, with a line end.
// Device names are UTF-8 as a rule, but a host file of the object store
// may bear any bytes: a byte that is not UTF-8 is written as U+FFFD, so
// that the output stays valid JSON instead of the command aborting.
void WriteJson(const nlohmann::ordered_json& document);

}  // namespace cli
