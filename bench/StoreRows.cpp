/*
 * Gives the benchmark rows their common tools: an empty device folder, the argument list that runs
 * the command-line program on it, and files with given or generated bytes. What can fail prints
 * its reason to stderr and returns false, so a row can just stop.
 */
#include "bench/StoreRows.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "platform/host/devicefolder/DeviceFactory.h"

bool MakeBenchDevice(const std::filesystem::path& device) {
  std::string error;
  if (platform::host::DeviceFactory::CreateEmpty(device.string(), KLEMMICK_RESOURCES, &error)) return true;
  std::cerr << "store-bench: " << error << "\n";
  return false;
}

BenchCommand Cli(const std::filesystem::path& device, std::initializer_list<std::string> words) {
  BenchCommand command = {KLEMMICK_CLI, "--device", device.string()};
  command.insert(command.end(), words);
  return command;
}

bool WriteBenchFile(const std::filesystem::path& path, const char* bytes, size_t size) {
  // The folder is made only after a first open fails, so further files in it cost no folder call.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  size_t done = 0;
  // write may take fewer bytes than asked; the loop goes on from done.
  while (fd >= 0 && done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool closed = fd >= 0 && ::close(fd) == 0;
  if (closed && done == size) return true;
  std::cerr << "store-bench: cannot write " << path << "\n";
  return false;
}

std::string RandomBytes(size_t size, std::mt19937_64& generator) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += sizeof(uint64_t)) {
    const uint64_t word = generator();
    // The last word is cut to fit: for size 10 the second round replaces 2 bytes at offset 8.
    bytes.replace(i, std::min(sizeof word, size - i), reinterpret_cast<const char*>(&word),
                  std::min(sizeof word, size - i));
  }
  return bytes;
}
