#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// klemmick-cli run as at a terminal: standard input and standard error on
// a pseudo-terminal 200 columns wide, standard output in a pipe. The input
// is typed on the terminal before the program starts reading. terminal
// holds what the terminal showed (standard error, and the typed text as
// the terminal echoes it), out what went to standard output; the exit
// code is -1 when the input could not be typed or the program did not
// exit. environment holds "NAME=VALUE" settings for the program.
struct TerminalResult {
  int exitCode = -1;
  std::string terminal;
  std::string out;
};

inline TerminalResult RunOnTerminal(const std::vector<std::string>& arguments, const std::string& input = "",
                                    const std::vector<std::string>& environment = {}) {
  TerminalResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 200;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv{const_cast<char*>(KLEMMICK_CLI)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(KLEMMICK_CLI, argv.data());
    _exit(127);
  }
  close(out[1]);
  const bool bTyped =
      input.empty() || write(terminal, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  // Both are read to their end (a terminal whose program ended reads as
  // an error), so that neither fills while the program writes the other.
  pollfd fds[2] = {{terminal, POLLIN, 0}, {out[0], POLLIN, 0}};
  std::string* texts[2] = {&result.terminal, &result.out};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
        continue;
      }
      close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = bTyped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
