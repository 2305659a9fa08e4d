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
  // The exit code of a command that returned code, its sessions closed: a
  // device whose registry or attributes could not be written when it
  // closed (said on stderr) lost changes, so a command that did its work
  // could not do it in full (kExitError).
  [[nodiscard]] static int ExitCode(int code);
  explicit operator bool() const;

 private:
  bool m_bOpen = false;
  bool m_bBoot = false;
  bool m_bBooted = false;
};

}  // namespace cli
