#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The harness of the benchmarks that compare whole commands with their
// peers on trees and stores of growing size. A row of the table builds
// what it needs for a number of items and names its cases; the harness
// times each case at every size with a warm cache (a run that is not
// counted first), alternating ours and the peer's run for run so that a
// drift of the machine touches both, and prints the medians, our time per
// item and the ratio to the peer.

// A command line, run with its output thrown away.
using BenchCommand = std::vector<std::string>;

struct BenchCase {
  std::string strWhat;           // "notifications list"
  BenchCommand ours;             // the program's command, or empty with inProcess
  std::function<bool()> inProcess;  // timed within this process, for a figure no command shows alone
  std::string strPeer;           // the peer's name; empty: absolute time only
  BenchCommand peer;
  BenchCommand before;           // run once before the case is timed (a setting), when not empty
  BenchCommand beforeEach = {};  // run before each of our runs, not timed (an import), when not empty
};

struct BenchRow {
  std::string strName;
  // Builds the trees and stores of `items` items in an empty folder and
  // names the cases to time there; false (with a message on stderr) when
  // it could not.
  std::function<bool(size_t items, const std::filesystem::path& folder, std::vector<BenchCase>* cases)> build;
  // The row's own sizes, for a row whose items are too large for the
  // common ones; empty: the common sizes.
  std::vector<size_t> sizes = {};
};

// Runs a command to its end with its output thrown away; false unless it
// exited with 0.
bool RunQuietly(const BenchCommand& command);
// Runs a command to its end, what it writes to stdout going to the file at
// outputPath; false unless it exited with 0.
bool RunInto(const BenchCommand& command, const std::filesystem::path& outputPath);

// Runs the rows at each size in folders below work, each size's folder
// removed once its cases were timed. The exit code of the benchmark.
int RunBenchRows(const std::vector<BenchRow>& rows, const std::vector<size_t>& sizes,
                 const std::filesystem::path& work, int runs);
