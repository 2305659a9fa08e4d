#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "bench/BenchHarness.h"

// The rows of the object-store benchmark, one file each. A row for another
// module goes into a file of its own beside them, declared here and listed
// in StoreBench.cpp.
BenchRow StartupRow();       // start-up and shut-down on a store of N files
BenchRow NotificationRow();  // the notification queue of N notifications
BenchRow DatabaseRow();      // a database of N records

// What the rows share: an empty device folder, and the command line of the
// program's headless front end on a device.
bool MakeBenchDevice(const std::filesystem::path& device);
BenchCommand Cli(const std::filesystem::path& device, std::initializer_list<std::string> words);
