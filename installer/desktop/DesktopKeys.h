#pragma once

// Registry keys (below HKEY_LOCAL_MACHINE) that the desktop programs share.

// The application manager's "App Paths" entry: its default value is the
// manager's path.
constexpr const char* kAppManagerKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe";

// The installer's uninstall entry.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\HXVNPPCX";

// The uninstaller, shipped in the installation folder.
constexpr const char* kUninstallerName = "HXPCUninst.exe";
