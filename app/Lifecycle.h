#pragma once

#include <string>

// What the program knows of itself from its start: the version text, the
// program path and the application folder.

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
