#include "bench/StoreRows.h"

#include <iostream>

#include "platform/host/DeviceFactory.h"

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
