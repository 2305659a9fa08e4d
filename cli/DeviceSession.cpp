#include "cli/DeviceSession.h"

#include <iostream>

#include "boot/BootSequence.h"
#include "cli/ExitCodes.h"
#include "platform/host/cards/CardSet.h"
#include "platform/host/devicefolder/HostDevice.h"

namespace cli {

namespace {

bool g_bCloseFailed = false;

}  // namespace

DeviceSession::DeviceSession(const std::string& folder, bool boot) : m_bBoot(boot) {
  std::string error;
  m_bOpen = platform::host::HostDevice::Open(folder, &error);
  if (!m_bOpen) {
    std::cerr << "klemmick-cli: " << error << "\n";
    return;
  }
  for (const std::string& warning : platform::host::HostDevice::Current()->Cards().Warnings())
    std::cerr << "klemmick-cli: warning: " << warning << "\n";
  if (!m_bBoot) return;
  m_bBooted = BootApplication();
  if (!m_bBooted) std::cerr << "klemmick-cli: the storage layers could not start\n";
}

DeviceSession::~DeviceSession() {
  if (!m_bOpen) return;
  if (m_bBoot) ShutdownApplication();
  std::string error;
  if (platform::host::HostDevice::Close(&error)) return;
  std::cerr << "klemmick-cli: the device could not be closed in full: " << error << "\n";
  g_bCloseFailed = true;
}

int DeviceSession::ExitCode(int code) {
  return g_bCloseFailed && (code == kExitOk || code == kExitErrorRows) ? kExitError : code;
}

int DeviceSession::Failure() const {
  if (!m_bOpen) return kExitError;
  return m_bBoot && !m_bBooted ? kExitBootFailed : kExitOk;
}

DeviceSession::operator bool() const { return Failure() == kExitOk; }

}  // namespace cli
