#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

// --card IMAGE|DEVICE without --device: a FAT command runs on a temporary
// device that holds just those cards, with default settings. The cards are
// attached as "card attach" attaches them (the same checks, the card lock
// and the partition-table rules of opening the device), mounted at
// "Storage Card", "Storage Card2" and so on.
//
// The command runs in a child process while this one waits, so that the
// temporary device goes whatever becomes of the command: when it ends,
// fails or is killed, and when this process is interrupted (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT are passed on to the child first). The process
// then ends as the command did: its exit code, or the same signal.
int RunOnCards(const std::vector<std::string>& cards, const std::function<int(const std::string& device)>& command);

// The folder the card at index (from 0) is mounted at.
std::string CardFolder(size_t index);

}  // namespace cli
