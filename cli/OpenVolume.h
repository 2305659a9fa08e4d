#pragma once

#include <string>

#include "fat/FATEngine.h"
#include "fat/FATHelper.h"

namespace cli {

// The FAT engine's own events (reading the FAT into its cache, chain
// moves) go to a sink while this lives.
class FatEngineProgress {
 public:
  explicit FatEngineProgress(IProgressSink* pSink) { CFATEngine::SetProgressSink(pSink); }
  ~FatEngineProgress() { CFATEngine::SetProgressSink(nullptr); }
  FatEngineProgress(const FatEngineProgress&) = delete;
  FatEngineProgress& operator=(const FatEngineProgress&) = delete;
};

// A volume opened raw by the FAT engine for a command, closed with it.
class OpenVolume {
 public:
  static constexpr uint32_t kDirectoryAttr = 0x10;

  explicit OpenVolume(const std::string& folder) : m_bOpen(CFATHelper::FATInit(&m_vol, folder)) {}
  // A command that wrote calls Close and tells its failure; the others
  // only read, and a close that fails (which the engine logs) loses nothing.
  ~OpenVolume() {
    if (m_bOpen) (void)CFATHelper::FATClose(&m_vol);
  }
  OpenVolume(const OpenVolume&) = delete;
  OpenVolume& operator=(const OpenVolume&) = delete;

  explicit operator bool() const { return m_bOpen; }
  // Closes the volume now: false when the engine could not write its
  // cached FAT back or release the device.
  [[nodiscard]] bool Close() {
    const bool bClosed = !m_bOpen || CFATHelper::FATClose(&m_vol);
    m_bOpen = false;
    return bClosed;
  }

  // Whether a path below the volume's root ("\", "\DCIM") is a folder:
  // the root, or an entry its parent lists as a folder.
  bool HasFolder(const std::string& path) {
    if (path == "\\") return true;
    FATFINDDATA find;
    const bool bFound = CFATHelper::FindFirstFATEntry(&find, &m_vol, path);
    const bool bFolder = bFound && (find.dwFileAttributes & kDirectoryAttr);
    if (bFound) CFATHelper::FindCloseFAT(&find);
    return bFolder;
  }
  FATVOLUME* operator->() { return &m_vol; }
  FATVOLUME* get() { return &m_vol; }

 private:
  FATVOLUME m_vol;
  bool m_bOpen;
};

}  // namespace cli
