// The registry cleanup on a registry of N keys: installed applications
// with their folders and settings keys, COM classes whose libraries lie in
// \Windows and file types whose programs do, one in eight of each broken
// (a missing folder, library or program) and one application in eight
// uninstalled. Timed as a whole command (absolute times), and again as the
// first run after the registry was imported once more.

#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "bench/StoreRows.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/objectstore/FolderNames.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kKeysPerApplication = 12;  // with its settings, class and file type
constexpr size_t kOneIn = 8;                // one in eight of each is broken
constexpr size_t kViewers = kOneIn - 1;     // viewer7.exe is missing

// One application's keys, in .reg text.
std::string ApplicationKeys(size_t i) {
  const bool installed = i % kOneIn != kOneIn - 1;
  std::string text = fmt::format(
      "[HKEY_LOCAL_MACHINE\\Software\\Apps\\Vendor{0} Product {0}]\r\n\"Instl\"=dword:0000000{1}\r\n"
      "\"InstallDir\"=\"\\\\Program Files\\\\Product {0}\"\r\n\"CmdFile\"=\"\\\\Program Files\\\\Product {0}\\\\run.exe\"\r\n\r\n",
      i, installed ? 1 : 0);
  for (const char* root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
    text += fmt::format("[{}\\Software\\Vendor{}\\Product {}]\r\n\"Setting\"=dword:00000001\r\n\r\n", root, i, i);
  text += fmt::format("[HKEY_CLASSES_ROOT\\CLSID\\{{{:08X}-0000-0000-0000-000000000000}}\\InprocServer32]\r\n"
                      "@=\"lib{}.dll\"\r\n\r\n",
                      i, i);
  text += fmt::format("[HKEY_CLASSES_ROOT\\.e{0}]\r\n@=\"type{0}\"\r\n\r\n[HKEY_CLASSES_ROOT\\type{0}\\Shell\\Open\\Command]\r\n"
                      "@=\"\\\\Windows\\\\viewer{1}.exe \\\"%1\\\"\"\r\n\r\n",
                      i, i % kOneIn);
  return text;
}

// The files the keys name: folders of the installed applications but one
// in eight, the libraries but one in eight, and the viewers.
bool MakeFiles(const fs::path& store, size_t applications) {
  for (size_t i = 0; i < applications; ++i) {
    const bool broken = i % kOneIn == kOneIn - 2;
    if (!broken && !WriteBenchFile(store / "Program Files" / fmt::format("Product {}", i) / "run.exe", "x", 1))
      return false;
    if (i % kOneIn != kOneIn - 1 && !WriteBenchFile(store / "Windows" / fmt::format("lib{}.dll", i), "x", 1))
      return false;
  }
  for (size_t v = 0; v < kViewers; ++v)
    if (!WriteBenchFile(store / "Windows" / fmt::format("viewer{}.exe", v), "x", 1)) return false;
  return true;
}

}  // namespace

BenchRow RegCleanRow() {
  return {"registry cleanup (registry of N keys)",
          [](size_t items, const fs::path& folder, std::vector<BenchCase>* cases) {
            const fs::path device = folder / "device";
            const fs::path reg = folder / "bench.reg";
            const size_t applications = items / kKeysPerApplication;
            if (!MakeBenchDevice(device) ||
                !MakeFiles(device / platform::host::DeviceFolder::kStoreFolder, applications))
              return false;
            std::ofstream out(reg, std::ios::binary);
            out << "Windows Registry Editor Version 5.00\r\n\r\n";
            for (size_t i = 0; i < applications; ++i) out << ApplicationKeys(i);
            out.close();
            const BenchCommand import = Cli(device, {"reg", "import", reg.string()});
            if (!out || !RunQuietly(import)) {
              std::cerr << "store-bench: cannot import " << reg << "\n";
              return false;
            }
            // The folders as a user has them, not changed in the seconds
            // before the scan: the listing of a folder changed just before
            // is read again at every lookup.
            std::this_thread::sleep_for(platform::host::FolderNames::kSettled + std::chrono::seconds(1));
            *cases = {
                {"regclean", Cli(device, {"regclean"}), {}, "", {}, {}, {}},
                {"regclean after an import", Cli(device, {"regclean"}), {}, "", {}, {}, import},
            };
            return true;
          }};
}
