#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// A program of the suite run with arguments (quoted for the shell), its
// stdout captured and stderr dropped, or captured with it when bWithErrors.
// Standard input is empty and no terminal, as in a script: nothing waits
// for an answer.
struct CliResult {
  int exitCode = -1;
  std::string out;

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

inline CliResult RunProgram(const std::string& program, const std::string& arguments, bool bWithErrors = false) {
  CliResult result;
  const char* errors = bWithErrors ? " </dev/null 2>&1" : " </dev/null 2>/dev/null";
  FILE* pipe = popen(("'" + program + "' " + arguments + errors).c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline CliResult RunCli(const std::string& arguments, bool bWithErrors = false) {
  return RunProgram(KLEMMICK_CLI, arguments, bWithErrors);
}
