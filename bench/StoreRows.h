#pragma once

#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>

#include "bench/BenchHarness.h"

// The rows of the object-store benchmark, one file each. A row for another
// module goes into a file of its own beside them, declared here and listed
// in StoreBench.cpp.
BenchRow StartupRow();       // start-up and shut-down on a store of N files
BenchRow NotificationRow();  // the notification queue of N notifications
BenchRow DatabaseRow();      // a database of N records
BenchRow RegCleanRow();      // the registry cleanup on a registry of N keys
BenchRow DuplicateRow();     // the duplicate finder on N files of 1-64 KB
BenchRow LargeDuplicateRow();  // the duplicate finder on files of 1-20 MB
BenchRow LargeFolderRow();   // the large-folder finder on wide and deep trees of N files
BenchRow FileFinderRow();    // large-files, shortcuts and cleanup scan on a tree of N files

// What the rows share: an empty device folder, and the command line of the
// program's headless front end on a device.
bool MakeBenchDevice(const std::filesystem::path& device);
BenchCommand Cli(const std::filesystem::path& device, std::initializer_list<std::string> words);
// Writes a file of size bytes taken from bytes (which holds at least that
// many), making its folder when missing; false with a message on stderr.
bool WriteBenchFile(const std::filesystem::path& path, const char* bytes, size_t size);
// size bytes from the generator.
std::string RandomBytes(size_t size, std::mt19937_64& generator);
