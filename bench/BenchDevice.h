#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

// The emulated device of a benchmark: one storage card ("Storage Card" on
// DSK1:) holding the image, with the storage layers started.
[[nodiscard]] bool OpenBenchDevice(const std::filesystem::path& folder, const std::filesystem::path& image);
// Closes it; false (and a line on stderr) when its registry or attributes
// could not be written.
[[nodiscard]] bool CloseBenchDevice();

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The optional second argument of a benchmark: how many times smaller than
// the measured cards its cards are (1 when absent or not a number above 0).
inline uint32_t BenchScaleDown(int argc, char** argv) {
  const long n = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1;
  return n > 0 ? static_cast<uint32_t>(n) : 1;
}
