#pragma once

#include <cstdint>

// The init parameters of a folder picker (CFSComboBox::SetInitParams): how
// its tree looks and which entries it lists.
enum FSInitParam : uint32_t {
  kFSSmallIcons = 0x001,          // 16 by 16 pictures; clear: 32 by 32
  kFSSpecialFolderIcons = 0x002,  // special folders get pictures of their own
  kFSSortNoCase = 0x004,          // names sort without regard to case
  kFSSelectOnToggle = 0x008,      // opening or closing a folder also selects it
  kFSKeepExtensions = 0x010,      // file names are shown with their extension
  kFSListFiles = 0x080,           // files are listed, and only files are reported
  kFSListSystem = 0x100,
  kFSListHidden = 0x200,
  kFSListRom = 0x400,
  kFSListReadOnly = 0x800,
};

constexpr uint32_t kFSDefaultInitParams = 0x17;

// What the program's pages ask for: every entry, folders only, special
// folder pictures, small pictures except on high-resolution screens.
constexpr uint32_t kFSPageInitParams = 0xF03;
constexpr uint32_t kFSPageInitParamsHighRes = 0xF02;
