#pragma once

#include <string>

// The "please wait" window that the interface shows while an engine blocks
// it. Engines only know this interface; the interface plugs in the window.
class IWaitWindow {
 public:
  virtual ~IWaitWindow() = default;
  virtual void Open(const std::string& title, const std::string& text) = 0;
  virtual void Close() = 0;
};
