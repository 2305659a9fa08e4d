#pragma once

#include <string>

#include "fat/FATHelper.h"

namespace cli {

// A volume opened raw by the FAT engine for a command, closed with it.
class OpenVolume {
 public:
  explicit OpenVolume(const std::string& folder) : m_bOpen(CFATHelper::FATInit(&m_vol, folder)) {}
  ~OpenVolume() {
    if (m_bOpen) CFATHelper::FATClose(&m_vol);
  }
  OpenVolume(const OpenVolume&) = delete;
  OpenVolume& operator=(const OpenVolume&) = delete;

  explicit operator bool() const { return m_bOpen; }
  FATVOLUME* operator->() { return &m_vol; }
  FATVOLUME* get() { return &m_vol; }

 private:
  FATVOLUME m_vol;
  bool m_bOpen;
};

}  // namespace cli
