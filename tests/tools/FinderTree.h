#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>

#include "storage/Crc32.h"
#include "tests/TestDevice.h"

// Builds trees of files in a test device's object store for the finders'
// tests, and turns host paths of the store into device paths and back.
class FinderTree {
 public:
  explicit FinderTree(const TestDevice& device) : m_device(device) {}

  // Writes a file at a store path such as "t/a/b.bin".
  void Put(const std::string& relative, const std::string& content) const {
    const std::filesystem::path host = m_device.StorePath(relative);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary | std::ios::trunc) << content;
  }

  void Folder(const std::string& relative) const { std::filesystem::create_directories(m_device.StorePath(relative)); }

  std::string Host(const std::string& relative) const { return m_device.StorePath(relative).string(); }

  // "\t\a\b.bin" for a host path inside the store.
  std::string DevicePath(const std::filesystem::path& host) const {
    const std::string relative = std::filesystem::relative(host, m_device.StorePath("")).generic_string();
    std::string path = "\\" + relative;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  // Bytes from a fixed generator: the same seed and size give the same bytes.
  static std::string Random(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
  }

  // Two different contents of one length with one CRC-32, found by trying
  // suffixes until two agree (a few hundred thousand tries at most).
  static std::pair<std::string, std::string> EqualCrcPair(const std::string& prefix) {
    std::unordered_map<uint32_t, std::string> seen;
    std::mt19937_64 generator(1);
    for (;;) {
      const uint64_t suffix = generator();
      std::string text = prefix + std::string(reinterpret_cast<const char*>(&suffix), sizeof suffix);
      CCrc32 crc;
      crc.Update(text.data(), text.size());
      const auto [it, bNew] = seen.try_emplace(crc.Value(), text);
      if (!bNew) return {it->second, text};
    }
  }

 private:
  const TestDevice& m_device;
};
