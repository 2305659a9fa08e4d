#include "platform/host/registry/InstalledOnce.h"

#include <cstdint>

#include "platform/ErrorCodes.h"

namespace platform::host {

namespace {

constexpr uint8_t kInstalled[4] = {1, 0, 0, 0};

}  // namespace

bool InstalledOnce::Names(std::string_view file) const {
  RegKey key = kRegKeyNone;
  if (m_registry.OpenKey(kHKeyLocalMachine, m_key, &key) != kErrorSuccess) return false;
  const bool bNamed = m_registry.QueryValue(key, file, nullptr, nullptr) == kErrorSuccess;
  m_registry.CloseKey(key);
  return bNamed;
}

bool InstalledOnce::Add(std::string_view file) {
  RegKey key = kRegKeyNone;
  if (m_registry.CreateKey(kHKeyLocalMachine, m_key, &key) != kErrorSuccess) return false;
  const bool bAdded = m_registry.SetValue(key, file, kRegDword, kInstalled, sizeof kInstalled) == kErrorSuccess;
  m_registry.CloseKey(key);
  return bAdded;
}

}  // namespace platform::host
