#pragma once

#include <string>

namespace cli {

// The device open, and the program booted when asked, for the life of one
// command; shut down and closed after. Errors are told on stderr.
class DeviceSession {
 public:
  DeviceSession(const std::string& folder, bool boot);
  ~DeviceSession();
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;

  // The exit code when the command cannot go on, else kExitOk.
  int Failure() const;
  explicit operator bool() const;

 private:
  bool m_bOpen = false;
  bool m_bBoot = false;
  bool m_bBooted = false;
};

}  // namespace cli
