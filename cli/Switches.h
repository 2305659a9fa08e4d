#pragma once

#include <CLI/CLI.hpp>

#include <optional>

namespace cli {

// An option taking 0 or 1 that stays unset when left out, so the setting
// behind it keeps its value.
inline void AddSwitch(CLI::App* command, const char* name, std::optional<bool>* value, const char* help) {
  command->add_option(name, *value, help)->type_name("0|1");
}

}  // namespace cli
