#pragma once

#include <string>

// Start-up and shut-down of the program, and what they establish: the
// version text, the program path and the application folder.

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 2;
constexpr int kVersionBuild = 129;

// "2.02.129 (WM2003SE, ARM)".
std::string VersionText();
// Full device path of the running program.
std::string ProgramPath();
// The program path up to, not including, its last backslash; "\" when the
// path has none.
std::string ApplicationFolder();

// The boot sequence; false when the storage layers could not start.
bool BootApplication();
// The shut-down sequence; always succeeds.
bool ShutdownApplication();
