/*
 * Gives the picker tests a device with a known set of folders and files, a writer for registry
 * texts, a recorder for the tree's notifications and helpers to read an item's children. The
 * device's constructor lays out the store on the host and opens the device last, so its contents
 * are in place from the start.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "picker/CFSTreeCtrl.h"
#include "picker/IParentNotify.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "tests/ui/UiTestDevice.h"

// A device with special folders, plain, empty, file-only and flagged
// folders (hidden, system, in ROM, read-only) and a few files.
class PickerTestDevice : public UiTestDevice {
 public:
  PickerTestDevice() {
    for (const char* folder : {"My Documents/My Pictures", "My Documents/Notes", "Empty", "OnlyFiles", "Hidden/Inside",
                               "System/Inside", "Rom/Inside", "ReadOnly/Inside", "zeta", "Alpha", "beta"})
      std::filesystem::create_directories(StorePath(folder));
    for (const char* file : {"My Documents/report.txt", "My Documents/Notes/a.txt", "OnlyFiles/x.txt"})
      WriteStoreFile(file, "text");
    // One line for each flagged folder: its name, a tab and its attribute bits in hex. On the host
    // these are ordinary folders; the attributes come from this table.
    std::ofstream(Folder() / "store-attributes.tsv") << "Hidden\t0x2\nSystem\t0x4\nRom\t0x40\nReadOnly\t0x1\n";
    Open();
  }

  // Binary mode keeps the bytes as given, which pictures need. An existing file is replaced; the
  // folder must exist, as the stream creates none.
  void WriteStoreFile(const std::string& relative, const std::string& content) const {
    std::ofstream(StorePath(relative), std::ios::binary) << content;
  }
};

// The text is stored as UTF-16, and the size passed on counts bytes, not characters. A failed
// ASSERT leaves this helper only, not the calling test.
inline void SetRegistryText(platform::RegKey root, const std::string& subKey, const std::string& name,
                            const std::string& value) {
  platform::RegKey hKey;
  ASSERT_EQ(platform::Registry::CreateKey(root, subKey, &hKey), platform::kErrorSuccess);
  const std::string data = platform::Utf8ToUtf16Bytes(value);
  ASSERT_EQ(platform::Registry::SetValue(hKey, name, platform::kRegSz, data.data(), data.size()),
            platform::kErrorSuccess);
  platform::Registry::CloseKey(hKey);
}

// What a tree reported to its box.
struct RecordingNotify : IParentNotify {
  // The word in front tells which call was made, so one list keeps both the kind and the order of
  // the reports.
  void FolderSelected(const QString& path) override { reports.push_back("folder " + path); }
  void FileSelected(const QString& path) override { reports.push_back("file " + path); }
  void HideTree() override { reports.push_back("hide"); }
  QStringList reports;
};

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline QStringList ChildTexts(const QTreeWidgetItem* pItem) {
  QStringList texts;
  for (int i = 0; i < pItem->childCount(); ++i) texts << pItem->child(i)->text(0);
  return texts;
}

// Compares exactly, with case, among direct children only. Null means not listed, which for an
// unopened folder includes everything in it.
inline QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* pItem, const QString& text) {
  for (int i = 0; i < pItem->childCount(); ++i) {
    if (pItem->child(i)->text(0) == text) return pItem->child(i);
  }
  return nullptr;
}
