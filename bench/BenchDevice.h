#pragma once

#include <chrono>
#include <filesystem>

// The emulated device of a benchmark: one storage card ("Storage Card" on
// DSK1:) holding the image, with the storage layers started.
bool OpenBenchDevice(const std::filesystem::path& folder, const std::filesystem::path& image);

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
