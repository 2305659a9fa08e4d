#pragma once

// The exit codes of klemmick-cli, one scheme for every command. As with
// fsck.fat, a run that finished but could not handle every item has a code
// of its own, apart from a run that could not start.
namespace cli {

// The command did its work.
constexpr int kExitOk = 0;
// The device opened, but the program's start-up sequence failed.
constexpr int kExitBootFailed = 1;
// A usage error (an unknown command, a bad option or argument, a volume or
// path the device lacks) or a command that could not do its work at all.
constexpr int kExitError = 2;
// The run finished, but its report has error rows: items it could not move,
// delete or fix, or folders of a card it could not read, so that its
// figures are partial. The rest was done.
constexpr int kExitErrorRows = 3;

// The text of --help that explains the codes above.
constexpr const char* kExitCodesHelp =
    "Exit codes: 0 done; 1 the start-up sequence failed; 2 usage error, or the command could not do its work; "
    "3 the run finished with error rows (items it could not move, delete or fix, or folders it could not read, "
    "so that its figures are partial).";

}  // namespace cli
