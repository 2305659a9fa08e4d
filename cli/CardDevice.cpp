/*
 * Builds a throwaway device folder, runs the command on it in a forked child and removes the
 * folder once the child has ended. The handlers go in before the cards are attached, and two
 * globals tell them whether to forward a signal or only note it. From then on the parent leaves
 * through EndAs, which removes the folder first and then ends as the status says.
 */
#include "cli/CardDevice.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/Commands.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "platform/host/cards/CardAttacher.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/DeviceFactory.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFirstCardFolder = "Storage Card";
constexpr int kForwardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set by the handler: the child to pass a signal on to (0 before it runs),
// and a signal that came before there was one.
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_earlySignal = 0;

void PassOn(int signal) {
  // Above 0 only: a failed fork stores -1, and kill with -1 would signal every process it may
  // reach.
  if (g_child > 0) {
    kill(static_cast<pid_t>(g_child), signal);
  } else {
    g_earlySignal = signal;
  }
}

void SetHandlers(void (*handler)(int)) {
  struct sigaction action{};
  // No SA_RESTART is set, so a signal breaks off waitpid with EINTR; the wait loop there counts on
  // that.
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : kForwardedSignals) sigaction(signal, &action, nullptr);
}

// Ends this process as the child ended, after the temporary device went.
int EndAs(int status, const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (ec) std::cerr << "klemmick-cli: the temporary device " << folder.string() << " could not be removed\n";
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGTERM;
  // The default action has to be back before the raise, or PassOn would catch the signal. The
  // return below is reached only if the raise did not end the process.
  SetHandlers(SIG_DFL);
  std::raise(signal);
  return 128 + signal;
}

[[nodiscard]] bool MakeDevice(const fs::path& folder, const std::vector<std::string>& cards) {
  std::string error;
  bool ok = platform::host::DeviceFactory::CreateEmpty(folder.string(), KLEMMICK_RESOURCES, &error);
  for (size_t i = 0; ok && i < cards.size(); ++i) {
    std::string rawName;
    ok = platform::host::CardAttacher::Attach(platform::host::DeviceFolder(folder.string()), cards[i], CardFolder(i),
                                              "", &rawName, &error);
  }
  if (!ok) std::cerr << "klemmick-cli: " << error << "\n";
  return ok;
}

}  // namespace

std::string CardFolder(size_t index) {
  return index == 0 ? kFirstCardFolder : kFirstCardFolder + std::to_string(index + 1);
}

int RunOnCards(const std::vector<std::string>& cards, const std::function<int(const std::string& device)>& command) {
  std::string pattern = (fs::temp_directory_path() / "klemmick-cards-XXXXXX").string();
  // mkdtemp writes the real name over the X's, so pattern is the folder's path afterwards.
  if (!mkdtemp(pattern.data())) {
    std::cerr << "klemmick-cli: cannot make a temporary device in " << fs::temp_directory_path().string() << "\n";
    return kExitError;
  }
  const fs::path folder = pattern;
  SetHandlers(&PassOn);
  if (!MakeDevice(folder / "device", cards)) return EndAs(W_EXITCODE(kExitError, 0), folder);
  // W_EXITCODE(0, 2) is the status of a child killed by SIGINT, so EndAs needs no special case.
  if (g_earlySignal != 0) return EndAs(W_EXITCODE(0, g_earlySignal), folder);
  // Text still buffered at the fork would be copied into the child and printed twice.
  std::cout.flush();
  std::cerr.flush();
  // The signals wait while the child starts: the child takes them as any
  // program does, this process passes them on once it knows the child.
  sigset_t forwarded;
  sigset_t before;
  sigemptyset(&forwarded);
  for (int signal : kForwardedSignals) sigaddset(&forwarded, signal);
  sigprocmask(SIG_BLOCK, &forwarded, &before);
  const pid_t child = fork();
  if (child == 0) {
    SetHandlers(SIG_DFL);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    // Exits here so that the child does not go on to EndAs and remove the folder itself.
    std::exit(DeviceSession::ExitCode(command((folder / "device").string())));
  }
  // Set while the signals are still blocked: one that waited is delivered after this and finds the
  // child.
  g_child = child;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (child < 0) {
    std::cerr << "klemmick-cli: cannot start the command\n";
    return EndAs(W_EXITCODE(kExitError, 0), folder);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return EndAs(status, folder);
}

}  // namespace cli
