#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Device.h"

// What the files of CSystem share: the figures read once from the device
// and forgotten by CSystem::ResetCaches, and the text of a figure the
// system cannot tell.

constexpr const char* kSystemNotAvailable = "N/A";

struct DatePictures {
  std::string strLongDate;
  std::string strShortDate;
  std::string strTime;
};

// Figures read once from the device; the locks only guard the first fill,
// since the date text is also asked for by worker threads.
struct SystemCaches {
  std::mutex mutex;
  std::optional<platform::OsVersion> osVersion;
  std::optional<DatePictures> datePictures;
};

extern SystemCaches g_systemCaches;
extern std::atomic<uint64_t> g_qwRomFileSize;
