#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"
#include "platform/host/SharedFile.h"
#include "platform/host/registry/RegFile.h"

namespace platform::host {

// The registry of the emulated device: one in-memory tree per root, loaded
// from and flushed to one hive file per root in the hive folder (HKCR.reg,
// HKCU.reg, HKLM.reg, HKU.reg in .reg text form; a missing file is an empty
// root). Changes stay in memory until the hive is flushed (FlushKey, Flush,
// FlushAll); a flush writes only hives that changed, atomically.
//
// Several programs may use one hive folder at once. Each keeps a journal
// of the changes it made since it last wrote a hive, and a flush applies
// that journal to the hive as it is on disk then, under the lock of the
// hive folder (SharedFile), so that changes of two programs to different keys and
// values both land; of two changes to one value, the later flush wins. A
// change that leaves a value as this program sees it is no change: a
// program that writes back every setting it read overwrites nothing.
//
// The operations behave as documented in platform/Registry.h. Handles are
// numbers from a table of open keys; the four predefined root handles always
// work. A handle whose key was deleted fails with kErrorInvalidHandle, as an
// unknown handle does. All members are thread-safe (one mutex).
class HostRegistry {
 public:
  ~HostRegistry();

  // Loads the hive folder (it need not exist yet). nullptr with
  // "file:line: reason" in error when a hive file is malformed or unreadable.
  // ansiCodePage is used for REGEDIT4 files.
  [[nodiscard]] static std::unique_ptr<HostRegistry> Load(const std::string& hiveFolder, std::string* error,
                                                          uint32_t ansiCodePage = 1252);

  const std::string& HiveFolder() const { return m_folder; }
  // The hive file of a root handle (kHKeyLocalMachine -> ".../HKLM.reg").
  std::string HivePath(RegKey root) const;

  [[nodiscard]] uint32_t OpenKey(RegKey key, std::string_view subKey, RegKey* result);
  [[nodiscard]] uint32_t CreateKey(RegKey key, std::string_view subKey, RegKey* result, bool* created = nullptr);
  uint32_t CloseKey(RegKey key);
  [[nodiscard]] uint32_t QueryValue(RegKey key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data);
  [[nodiscard]] uint32_t SetValue(RegKey key, std::string_view name, uint32_t type, const void* data, size_t size);
  [[nodiscard]] uint32_t DeleteValue(RegKey key, std::string_view name);
  // subKey "" deletes the key of the handle itself (refused for a root).
  [[nodiscard]] uint32_t DeleteKey(RegKey key, std::string_view subKey);
  [[nodiscard]] uint32_t EnumKey(RegKey key, uint32_t index, std::string* name);
  [[nodiscard]] uint32_t EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                                   std::vector<uint8_t>* data);
  [[nodiscard]] uint32_t QueryInfoKey(RegKey key, RegKeyInfo* info);
  // Flushes the hive that holds key: kErrorSuccess, or kErrorWriteFault
  // (kErrorAccessDenied) when the hive cannot be written,
  // kErrorSharingViolation when another program keeps its lock, and
  // kErrorFileCorrupt when another program left it malformed. The changes
  // then stay unflushed.
  [[nodiscard]] uint32_t FlushKey(RegKey key);

  // Writes the hive of a root handle when it changed; false with a message
  // when it cannot be written (the old hive file then stays as it was).
  [[nodiscard]] bool Flush(RegKey root, std::string* error = nullptr);
  [[nodiscard]] bool FlushAll(std::string* error = nullptr);
  // True when the root has changes not yet flushed.
  bool IsDirty(RegKey root) const;

  // Discards unflushed changes and reloads every hive file (soft reset).
  // Open handles stay valid when their key still exists after the reload.
  // When a hive file is malformed nothing changes and false is returned.
  [[nodiscard]] bool DropCaches(std::string* error = nullptr);

  // Applies a .reg file (sections, values, [-KEY] and "name"=- deletions),
  // then flushes the hives it names. A malformed file changes nothing
  // and gives "hostPath:line: reason".
  [[nodiscard]] bool ImportFile(const std::string& hostPath, std::string* error);
  // The same on .reg text in memory; sourceName names it in messages.
  [[nodiscard]] bool ImportText(std::string_view text, std::string_view sourceName, std::string* error);
  // Writes the whole registry, all four roots, to one .reg file.
  [[nodiscard]] bool ExportFile(const std::string& hostPath, std::string* error);
  // The .reg text of the whole registry (or of one root, with its header).
  std::string ExportText() const;
  std::string ExportRootText(RegKey root) const;
  // The .reg text of some keys and values (platform::Registry::ExportText).
  [[nodiscard]] uint32_t ExportItems(const std::vector<RegExportItem>& items, std::string* text) const;

 private:
  struct Value {
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
  };
  struct Node : std::enable_shared_from_this<Node> {
    std::string name;
    int root = 0;
    Node* parent = nullptr;
    bool deleted = false;
    std::vector<std::shared_ptr<Node>> subkeys;  // sorted by name, no case
    std::vector<Value> values;                   // sorted by name, no case
  };
  using Tree = std::shared_ptr<Node>;

  explicit HostRegistry(std::string folder, uint32_t ansiCodePage);

  static Tree NewRoot(int root);
  // Parses the text of a root's hive file into a fresh tree.
  [[nodiscard]] bool ParseHive(int root, const std::string& content, Tree* tree, std::string* error) const;
  // Reads and parses the four hive files into fresh trees; *hives then
  // knows the versions read. Nothing changes when one fails.
  [[nodiscard]] bool ReadHives(Tree trees[kRegRootCount], std::vector<SharedFile>* hives, std::string* error) const;

  Node* Resolve(RegKey key, uint32_t* error) const;
  RegKey AddHandle(const std::shared_ptr<Node>& node);
  static std::shared_ptr<Node> FindChild(const Node* node, std::string_view name);
  static Node* FindPath(Node* node, const std::vector<std::string>& path);
  // Creates what is missing; *created tells whether anything was.
  static Node* EnsurePath(Node* node, const std::vector<std::string>& path, bool* created);
  static Value* FindValue(Node* node, std::string_view name);
  // Sets a value; false when it held these very bytes already.
  static bool PutValue(Node* node, std::string_view name, uint32_t type, std::vector<uint8_t> data);
  // false when the node has no such value.
  static bool RemoveValue(Node* node, std::string_view name);
  static void RemoveChild(Node* parent, Node* child);
  static void MarkDeleted(Node* node);
  static std::vector<std::string> PathOf(const Node* node);
  // Applies one step to the tree of its root (a step that changes nothing
  // there is no error: another program may have made it already).
  static void ApplyOne(Node* root, const RegOperation& op);
  // Adds a change of node (or of its value name) to the journal.
  void Record(const Node* node, RegOperation::Kind kind, std::string_view name = {}, uint32_t type = 0,
              std::vector<uint8_t> data = {});
  // Makes fresh the root's tree; open handles follow their keys into it.
  void AdoptTree(int root, Tree fresh);

  static void AppendTree(std::string& out, const Node* node, std::vector<std::string>& path);
  static std::string RootText(const Node* root);  // with header
  [[nodiscard]] uint32_t FlushLocked(int root, std::string* error);  // m_mutex held

  mutable std::mutex m_mutex;
  std::string m_folder;
  uint32_t m_codePage;
  Tree m_roots[kRegRootCount];
  std::vector<SharedFile> m_hives;                     // by root
  std::vector<RegOperation> m_journal[kRegRootCount];  // changes not yet flushed
  std::map<RegKey, std::shared_ptr<Node>> m_handles;
  RegKey m_nextHandle = 1;
};

}  // namespace platform::host
