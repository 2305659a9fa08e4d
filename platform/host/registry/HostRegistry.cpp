/*
 * Keeps a registry as one in-memory tree per root and writes each tree to its own .reg hive file.
 * Load and DropCaches parse the hives into fresh trees. The key and value calls turn a handle into
 * a node, change the tree, and add what really changed to that root's journal. A flush hands the
 * journal to FlushLocked, which writes either this program's tree or the journal replayed onto a
 * hive that changed on disk. The mutex guards trees, handles and journals alike, and it is not
 * recursive, so code that already holds it calls FlushLocked rather than Flush. Steps name keys by
 * path, not by node, so they can be replayed on another tree.
 */
#include "platform/host/registry/HostRegistry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/ErrorCodes.h"
#include "platform/Text.h"
#include "platform/host/AtomicFile.h"

namespace platform::host {

namespace {

bool IsRootHandle(RegKey key) { return key >= kHKeyClassesRoot && key <= kHKeyUsers; }

// The root handles are consecutive, so the distance from the first is the index into m_roots,
// m_hives and m_journal. Other handles give -1, which callers must test before indexing.
int RootIndex(RegKey key) { return IsRootHandle(key) ? static_cast<int>(key - kHKeyClassesRoot) : -1; }

// Backslash-separated names; empty parts (leading, trailing or doubled
// backslashes) are skipped.
std::vector<std::string> SplitPath(std::string_view path) {
  // "\A\\B" gives {"A", "B"}: the empty stretches at positions 0 and 3 are skipped. An empty path
  // gives no parts, which FindPath takes as the starting key itself.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

[[nodiscard]] bool NameLess(std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; }

// Where name stands or belongs among subkeys sorted by name. A hive lists
// each key's subkeys in order and a key's values after it, so the last
// subkey is tried first.
template <typename Subkeys>
auto PlaceAmong(Subkeys& subkeys, std::string_view name) {
  // The result is either the match or the place to insert, so callers must still compare the name
  // found there.
  if (subkeys.empty()) return subkeys.end();
  // With subkeys A, C, E: "F" sorts after E and gives end(), "e" gives E itself, and "B" falls
  // through to the search, which gives C.
  const int order = CompareNoCase(subkeys.back()->name, name);
  if (order <= 0) return order < 0 ? subkeys.end() : subkeys.end() - 1;
  // The last subkey is already known to sort after name, so it can serve as the end of the range
  // and is still a correct answer.
  return std::lower_bound(subkeys.begin(), subkeys.end() - 1, name,
                          [](const auto& child, std::string_view n) { return NameLess(child->name, n); });
}

// Reads a whole file; *missing is set when it does not exist.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string* content, bool* missing, std::string* error) {
  *missing = false;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    *missing = true;
    // A missing file counts as success here; the caller decides through *missing whether that is
    // an error.
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = fmt::format("{}: cannot read: {}", path, std::strerror(errno));
    return false;
  }
  std::ostringstream buffer;
  // Inserting an empty stream buffer sets the fail bit of buffer, which is not tested, so an empty
  // file yields empty text.
  buffer << in.rdbuf();
  if (in.bad()) {
    *error = fmt::format("{}: cannot read", path);
    return false;
  }
  *content = buffer.str();
  return true;
}

}  // namespace

// The hives are added in root order because m_hives is indexed by root. The trees stay null until
// ReadHives fills them, so Load does that before it hands the object out.
HostRegistry::HostRegistry(std::string folder, uint32_t ansiCodePage)
    : m_folder(std::move(folder)), m_codePage(ansiCodePage) {
  // The lock of the hive folder guards the four hives.
  for (int root = 0; root < kRegRootCount; ++root) m_hives.emplace_back(HivePath(kHKeyClassesRoot + root), m_folder);
}

// Nothing is flushed here: changes still in a journal are lost with the object.
HostRegistry::~HostRegistry() = default;

std::unique_ptr<HostRegistry> HostRegistry::Load(const std::string& hiveFolder, std::string* error,
                                                 uint32_t ansiCodePage) {
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<HostRegistry> registry(new HostRegistry(hiveFolder, ansiCodePage));
  std::string message;
  if (!registry->ReadHives(registry->m_roots, &registry->m_hives, &message)) {
    if (error) *error = message;
    return nullptr;
  }
  return registry;
}

std::string HostRegistry::HivePath(RegKey root) const {
  const int index = RootIndex(root);
  return (std::filesystem::path(m_folder) / (std::string(RegRootShortName(index)) + ".reg")).string();
}

// The parent stays null, and that is what marks a root: DeleteKey refuses such a node, and PathOf
// stops before it, so paths do not contain the root's name.
HostRegistry::Tree HostRegistry::NewRoot(int root) {
  auto node = std::make_shared<Node>();
  node->name = RegRootName(root);
  node->root = root;
  return node;
}

bool HostRegistry::ParseHive(int root, const std::string& content, Tree* tree, std::string* error) const {
  const std::string path = HivePath(kHKeyClassesRoot + root);
  Tree fresh = NewRoot(root);
  std::vector<RegOperation> ops;
  // Parsing goes into local objects, and *tree is assigned at the very end, so a malformed hive
  // leaves the caller's tree alone.
  if (!ParseRegFile(content, path, &ops, error, m_codePage)) return false;
  for (const RegOperation& op : ops) {
    // Each hive holds keys of a single root. Applying a step of another root here would file its
    // key under the wrong tree.
    if (op.root != root) {
      *error = fmt::format("{}:{}: key of {} in the hive of {}", path, op.line, RegRootName(op.root),
                           RegRootName(root));
      return false;
    }
    ApplyOne(fresh.get(), op);
  }
  *tree = std::move(fresh);
  return true;
}

bool HostRegistry::ReadHives(Tree trees[kRegRootCount], std::vector<SharedFile>* hives, std::string* error) const {
  // The reads work on a copy of the hive objects. If the third hive fails, the caller's objects
  // still belong to the trees it goes on using.
  std::vector<SharedFile> read = *hives;
  Tree fresh[kRegRootCount];
  for (int root = 0; root < kRegRootCount; ++root) {
    std::string content;
    bool missing = false;
    if (!read[root].Read(&content, &missing, error)) return false;
    if (missing) {
      fresh[root] = NewRoot(root);
    } else if (!ParseHive(root, content, &fresh[root], error)) {
      return false;
    }
  }
  // From here on nothing can fail, so trees and hive objects change together.
  for (int root = 0; root < kRegRootCount; ++root) trees[root] = std::move(fresh[root]);
  *hives = std::move(read);
  return true;
}

// ---------------------------------------------------------------------------
// Tree helpers (m_mutex held by the callers)

HostRegistry::Node* HostRegistry::Resolve(RegKey key, uint32_t* error) const {
  // Root handles are looked up in m_roots on each call, so they need no table entry and reach the
  // new tree after a reload.
  if (IsRootHandle(key)) return m_roots[RootIndex(key)].get();
  const auto it = m_handles.find(key);
  // A deleted key may still be in the table, since its handle keeps the node alive until CloseKey.
  // The flag makes such a handle fail like an unknown one.
  if (it == m_handles.end() || it->second->deleted) {
    *error = kErrorInvalidHandle;
    return nullptr;
  }
  return it->second.get();
}

RegKey HostRegistry::AddHandle(const std::shared_ptr<Node>& node) {
  // Skips the "no key" number, numbers still in use and the range from the first root handle
  // upwards. Past that limit counting restarts at 1; if 1 and 2 are still open then, the next
  // handle is 3.
  while (m_nextHandle == kRegKeyNone || m_nextHandle >= kHKeyClassesRoot || m_handles.count(m_nextHandle)) {
    m_nextHandle = m_nextHandle >= kHKeyClassesRoot ? 1 : m_nextHandle + 1;
  }
  const RegKey handle = m_nextHandle++;
  m_handles[handle] = node;
  return handle;
}

std::shared_ptr<HostRegistry::Node> HostRegistry::FindChild(const Node* node, std::string_view name) {
  const auto it = PlaceAmong(node->subkeys, name);
  if (it != node->subkeys.end() && EqualsNoCase((*it)->name, name)) return *it;
  return nullptr;
}

// The raw pointers stay valid because each parent's subkeys own the nodes, so m_mutex must be held
// for as long as a node of a shared tree is used. An empty path returns node itself.
HostRegistry::Node* HostRegistry::FindPath(Node* node, const std::vector<std::string>& path) {
  for (const std::string& name : path) {
    node = FindChild(node, name).get();
    if (!node) return nullptr;
  }
  return node;
}

// *created is set to true but never reset, so the caller must start it at false.
HostRegistry::Node* HostRegistry::EnsurePath(Node* node, const std::vector<std::string>& path, bool* created) {
  for (const std::string& name : path) {
    auto it = PlaceAmong(node->subkeys, name);
    if (it == node->subkeys.end() || !EqualsNoCase((*it)->name, name)) {
      auto child = std::make_shared<Node>();
      child->name = name;
      child->root = node->root;
      child->parent = node;
      // Inserting at the place found keeps the subkeys sorted, which the searches rely on. The
      // insertion invalidates the old iterator, hence the reassignment.
      it = node->subkeys.insert(it, std::move(child));
      if (created) *created = true;
    }
    node = it->get();
  }
  return node;
}

// The pointer refers into the node's vector, so it must not be used after a value is added or
// removed.
HostRegistry::Value* HostRegistry::FindValue(Node* node, std::string_view name) {
  const auto it = std::lower_bound(node->values.begin(), node->values.end(), name,
                                   [](const Value& v, std::string_view n) { return NameLess(v.name, n); });
  if (it != node->values.end() && EqualsNoCase(it->name, name)) return &*it;
  return nullptr;
}

// The result tells SetValue whether there is anything to journal. Writing the same bytes under a
// different type counts as a change.
bool HostRegistry::PutValue(Node* node, std::string_view name, uint32_t type, std::vector<uint8_t> data) {
  auto it = std::lower_bound(node->values.begin(), node->values.end(), name,
                             [](const Value& v, std::string_view n) { return NameLess(v.name, n); });
  if (it != node->values.end() && EqualsNoCase(it->name, name)) {
    // The value keeps the name it was created with.
    if (it->type == type && it->data == data) return false;
    it->type = type;
    it->data = std::move(data);
    return true;
  }
  node->values.insert(it, Value{std::string(name), type, std::move(data)});
  return true;
}

bool HostRegistry::RemoveValue(Node* node, std::string_view name) {
  const auto it = std::lower_bound(node->values.begin(), node->values.end(), name,
                                   [](const Value& v, std::string_view n) { return NameLess(v.name, n); });
  if (it == node->values.end() || !EqualsNoCase(it->name, name)) return false;
  node->values.erase(it);
  return true;
}

// This may release the last reference to child, so callers that still need the node hold a shared
// pointer to it.
void HostRegistry::RemoveChild(Node* parent, Node* child) {
  auto& subkeys = parent->subkeys;
  subkeys.erase(std::remove_if(subkeys.begin(), subkeys.end(), [child](const Tree& t) { return t.get() == child; }),
                subkeys.end());
}

// The whole subtree is marked because handles may be open on keys below the deleted one. The
// parent link is a raw pointer that could outlive the parent, so it is cleared; callers must read
// the parent or the path beforehand.
void HostRegistry::MarkDeleted(Node* node) {
  node->deleted = true;
  node->parent = nullptr;
  for (const Tree& child : node->subkeys) MarkDeleted(child.get());
}

// Climbs from the key to its root and then reverses the names: App below Software gives {"App",
// "Software"}, then {"Software", "App"}. A root and a key marked deleted both give an empty path.
std::vector<std::string> HostRegistry::PathOf(const Node* node) {
  std::vector<std::string> path;
  for (; node && node->parent; node = node->parent) path.push_back(node->name);
  std::reverse(path.begin(), path.end());
  return path;
}

// Shared by hive parsing, journal replay and imports. Steps must be applied in their order, since
// deleting a key and then creating it gives an empty key, while the reverse gives none.
void HostRegistry::ApplyOne(Node* root, const RegOperation& op) {
  switch (op.kind) {
    case RegOperation::kCreateKey:
      EnsurePath(root, op.path, nullptr);
      return;
    case RegOperation::kDeleteKey: {
      Node* node = FindPath(root, op.path);
      // A key that is already gone, or a root, is passed over.
      if (!node || !node->parent) return;
      const Tree keep = node->shared_from_this();
      // Must be read before MarkDeleted, which clears it.
      Node* parent = node->parent;
      MarkDeleted(node);
      RemoveChild(parent, node);
      return;
    }
    case RegOperation::kSetValue:
      // Missing keys are created on the way, so replaying a set value brings back a key that
      // another program has deleted meanwhile.
      PutValue(EnsurePath(root, op.path, nullptr), op.name, op.type, op.data);
      return;
    case RegOperation::kDeleteValue:
      // Unlike setting, this looks the key up without creating it.
      if (Node* node = FindPath(root, op.path)) RemoveValue(node, op.name);
      return;
  }
}

// Must run while the node is still linked to its root, because the path is taken from the parent
// links.
void HostRegistry::Record(const Node* node, RegOperation::Kind kind, std::string_view name, uint32_t type,
                          std::vector<uint8_t> data) {
  RegOperation op;
  op.kind = kind;
  op.root = node->root;
  op.path = PathOf(node);
  op.name = name;
  op.type = type;
  op.data = std::move(data);
  m_journal[node->root].push_back(std::move(op));
}

void HostRegistry::AdoptTree(int root, Tree fresh) {
  // Open handles follow their keys into the new tree by path; those whose
  // key it lacks end with the old tree.
  for (auto& [handle, node] : m_handles) {
    // A deleted key has lost its path; looking it up would find the new root and wrongly revive
    // the handle.
    if (node->deleted || node->root != root) continue;
    Node* moved = FindPath(fresh.get(), PathOf(node.get()));
    if (moved) node = moved->shared_from_this();
  }
  // Has to follow the loop, since it clears the parent links that PathOf climbs. Handles that were
  // not moved still point into this old tree and now fail in Resolve.
  MarkDeleted(m_roots[root].get());
  m_roots[root] = std::move(fresh);
}

// ---------------------------------------------------------------------------
// Operations

uint32_t HostRegistry::OpenKey(RegKey key, std::string_view subKey, RegKey* result) {
  if (!result) return kErrorInvalidParameter;
  *result = kRegKeyNone;
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* base = Resolve(key, &error);
  if (!base) return error;
  // An empty subKey finds the key itself, so the caller gets a second, independent handle to it,
  // to be closed separately.
  Node* node = FindPath(base, SplitPath(subKey));
  if (!node) return kErrorFileNotFound;
  *result = AddHandle(node->shared_from_this());
  return kErrorSuccess;
}

uint32_t HostRegistry::CreateKey(RegKey key, std::string_view subKey, RegKey* result, bool* created) {
  if (!result) return kErrorInvalidParameter;
  *result = kRegKeyNone;
  if (created) *created = false;
  const std::vector<std::string> path = SplitPath(subKey);
  // All names are checked before anything is created, so a bad last name does not leave the first
  // half of the path behind.
  for (const std::string& name : path)
    if (!IsValidRegKeyName(name)) return kErrorInvalidParameter;
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* base = Resolve(key, &error);
  if (!base) return error;
  // Depth counts from the root, not from the handle: a base two levels down and a subKey of three
  // names count as 5.
  if (PathOf(base).size() + path.size() > kMaxRegKeyDepth) return kErrorInvalidParameter;
  bool made = false;
  Node* node = EnsurePath(base, path, &made);
  // One step with the full path is enough even if several levels were made, as the replay creates
  // missing parents too. Opening an existing key leaves no step.
  if (made) Record(node, RegOperation::kCreateKey);
  if (created) *created = made;
  *result = AddHandle(node->shared_from_this());
  return kErrorSuccess;
}

uint32_t HostRegistry::CloseKey(RegKey key) {
  if (IsRootHandle(key)) return kErrorSuccess;
  std::lock_guard lock(m_mutex);
  // The deleted flag is not looked at, so handles of deleted keys close normally; this also gives
  // up the handle's hold on the node.
  return m_handles.erase(key) ? kErrorSuccess : kErrorInvalidHandle;
}

uint32_t HostRegistry::QueryValue(RegKey key, std::string_view name, uint32_t* type, std::vector<uint8_t>* data) {
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* node = Resolve(key, &error);
  if (!node) return error;
  const Value* value = FindValue(node, name);
  if (!value) return kErrorFileNotFound;
  if (type) *type = value->type;
  if (data) *data = value->data;
  return kErrorSuccess;
}

uint32_t HostRegistry::SetValue(RegKey key, std::string_view name, uint32_t type, const void* data, size_t size) {
  // A null pointer is accepted with size 0, which stores an empty value.
  if (!data && size > 0) return kErrorInvalidParameter;
  if (!IsValidRegValueName(name)) return kErrorInvalidParameter;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> copy(bytes, bytes + size);
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* node = Resolve(key, &error);
  if (!node) return error;
  // The tree gets its own copy of the bytes, so the original can then be moved into the journal.
  // An unchanged value is not journaled and thus cannot overwrite another program's newer one at
  // the flush.
  if (PutValue(node, name, type, copy)) Record(node, RegOperation::kSetValue, name, type, std::move(copy));
  return kErrorSuccess;
}

uint32_t HostRegistry::DeleteValue(RegKey key, std::string_view name) {
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* node = Resolve(key, &error);
  if (!node) return error;
  // Deleting a value this program does not see is an error and leaves no step in the journal.
  if (!RemoveValue(node, name)) return kErrorFileNotFound;
  Record(node, RegOperation::kDeleteValue, name);
  return kErrorSuccess;
}

uint32_t HostRegistry::DeleteKey(RegKey key, std::string_view subKey) {
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* base = Resolve(key, &error);
  if (!base) return error;
  Node* node = FindPath(base, SplitPath(subKey));
  if (!node) return kErrorFileNotFound;
  if (!node->parent) return kErrorAccessDenied;  // a root
  // Recorded first, because MarkDeleted cuts the link the path is built from. When replayed, the
  // step removes the whole subtree on disk, including keys another program added below it.
  Record(node, RegOperation::kDeleteKey);
  const Tree keep = node->shared_from_this();
  Node* parent = node->parent;
  MarkDeleted(node);
  RemoveChild(parent, node);
  return kErrorSuccess;
}

uint32_t HostRegistry::EnumKey(RegKey key, uint32_t index, std::string* name) {
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* node = Resolve(key, &error);
  if (!node) return error;
  // The index is a position in the sorted list, so changes during an enumeration shift it: after
  // subkey 0 is deleted, the former subkey 1 is at 0.
  if (index >= node->subkeys.size()) return kErrorNoMoreItems;
  if (name) *name = node->subkeys[index]->name;
  return kErrorSuccess;
}

uint32_t HostRegistry::EnumValue(RegKey key, uint32_t index, std::string* name, uint32_t* type,
                                 std::vector<uint8_t>* data) {
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* node = Resolve(key, &error);
  if (!node) return error;
  if (index >= node->values.size()) return kErrorNoMoreItems;
  const Value& value = node->values[index];
  if (name) *name = value.name;
  if (type) *type = value.type;
  if (data) *data = value.data;
  return kErrorSuccess;
}

uint32_t HostRegistry::QueryInfoKey(RegKey key, RegKeyInfo* info) {
  if (!info) return kErrorInvalidParameter;
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* node = Resolve(key, &error);
  if (!node) return error;
  *info = RegKeyInfo{};
  info->dwSubKeys = static_cast<uint32_t>(node->subkeys.size());
  // Name lengths are measured in UTF-16 units, value data in bytes. Each maximum stays 0 when
  // there is nothing to measure.
  for (const Tree& child : node->subkeys)
    info->dwMaxSubKeyLen = std::max(info->dwMaxSubKeyLen, static_cast<uint32_t>(Utf16Length(child->name)));
  info->dwValues = static_cast<uint32_t>(node->values.size());
  for (const Value& value : node->values) {
    info->dwMaxValueNameLen = std::max(info->dwMaxValueNameLen, static_cast<uint32_t>(Utf16Length(value.name)));
    info->dwMaxValueLen = std::max(info->dwMaxValueLen, static_cast<uint32_t>(value.data.size()));
  }
  return kErrorSuccess;
}

uint32_t HostRegistry::FlushKey(RegKey key) {
  std::lock_guard lock(m_mutex);
  uint32_t error = kErrorSuccess;
  Node* node = Resolve(key, &error);
  if (!node) return error;
  // The whole hive is written, not just the branch below key.
  return FlushLocked(node->root, nullptr);
}

// ---------------------------------------------------------------------------
// Hives

void HostRegistry::AppendTree(std::string& out, const Node* node, std::vector<std::string>& path) {
  // Keys without values are passed on as well. A key's values come before its subkeys, and these
  // follow in sorted order, the order PlaceAmong is quickest with when the hive is read back.
  AppendRegSection(out, node->root, path);
  for (const Value& value : node->values) AppendRegValue(out, value.name, value.type, value.data.data(), value.data.size());
  EndRegSection(out);
  for (const Tree& child : node->subkeys) {
    // One path vector serves the whole recursion; each level must remove the name it added, or the
    // following siblings would be written below the wrong key.
    path.push_back(child->name);
    AppendTree(out, child.get(), path);
    path.pop_back();
  }
}

// Starts with an empty path, so root must be a root node and not some key further down.
std::string HostRegistry::RootText(const Node* root) {
  std::string out = RegFileHeader();
  std::vector<std::string> path;
  AppendTree(out, root, path);
  return out;
}

// The hive is written under its lock. When another program replaced it
// since this one read it, this program's changes go onto the hive as it
// is now; this program's own tree stays as it was.
uint32_t HostRegistry::FlushLocked(int root, std::string* error) {
  // No journaled steps means the hive file is not touched at all.
  if (m_journal[root].empty()) return kErrorSuccess;
  std::error_code ec;
  std::filesystem::create_directories(m_folder, ec);
  bool corrupt = false;
  // A null current means this program's tree is written as it stands. Otherwise current holds the
  // text that the journal has to be merged into.
  const auto build = [&](const std::string* current, std::string* content, std::string* message) {
    if (!current) {
      *content = RootText(m_roots[root].get());
      return true;
    }
    Tree merged;
    // A hive that another program removed is an empty root.
    if (current->empty()) {
      merged = NewRoot(root);
    } else if (!ParseHive(root, *current, &merged, message)) {
      // Replace reports a plain failure, so this flag carries the reason out to the choice of
      // error code below.
      corrupt = true;
      return false;
    }
    // If this program set A=1 and another one has since written B=2, current already holds B=2 and
    // the replay adds A=1, so both are written.
    for (const RegOperation& op : m_journal[root]) ApplyOne(merged.get(), op);
    *content = RootText(merged.get());
    return true;
  };
  std::string message;
  bool busy = false;
  if (!m_hives[root].Replace(build, &message, &busy)) {
    if (error) *error = message;
    if (busy) return kErrorSharingViolation;
    if (corrupt) return kErrorFileCorrupt;
    // The folder is probed to tell missing permission from other write failures. errno is
    // meaningful only after access has failed, so that test must come first.
    const bool denied = ::access(m_folder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
    return denied ? kErrorAccessDenied : kErrorWriteFault;
  }
  // Reached only after a successful write; on failure the steps stay for the next attempt.
  m_journal[root].clear();
  return kErrorSuccess;
}

bool HostRegistry::Flush(RegKey root, std::string* error) {
  const int index = RootIndex(root);
  if (index < 0) {
    if (error) *error = "not a root key";
    return false;
  }
  std::lock_guard lock(m_mutex);
  return FlushLocked(index, error) == kErrorSuccess;
}

bool HostRegistry::FlushAll(std::string* error) {
  std::lock_guard lock(m_mutex);
  bool ok = true;
  for (int root = 0; root < kRegRootCount; ++root) {
    std::string message;
    // A failing hive does not keep the others from being written; the message returned is that of
    // the first failure.
    if (FlushLocked(root, &message) != kErrorSuccess) {
      if (ok && error) *error = message;
      ok = false;
    }
  }
  return ok;
}

bool HostRegistry::IsDirty(RegKey root) const {
  const int index = RootIndex(root);
  std::lock_guard lock(m_mutex);
  // Counts recorded steps, not differences: a value changed from 1 to 2 and back to 1 leaves two
  // steps, and the root is dirty. Handles other than the root handles give false.
  return index >= 0 && !m_journal[index].empty();
}

bool HostRegistry::DropCaches(std::string* error) {
  std::lock_guard lock(m_mutex);
  Tree fresh[kRegRootCount];
  std::string message;
  // All hives are read before any tree is replaced, so on failure the trees, handles and unflushed
  // changes remain.
  if (!ReadHives(fresh, &m_hives, &message)) {
    if (error) *error = message;
    return false;
  }
  for (int root = 0; root < kRegRootCount; ++root) {
    AdoptTree(root, std::move(fresh[root]));
    // The steps described changes to the tree just dropped; if kept, the next flush would bring
    // the discarded changes back.
    m_journal[root].clear();
  }
  return true;
}

bool HostRegistry::ImportFile(const std::string& hostPath, std::string* error) {
  std::string content;
  bool missing;
  std::string message;
  if (!ReadWholeFile(hostPath, &content, &missing, &message)) {
    if (error) *error = message;
    return false;
  }
  // ReadWholeFile treats a missing file as success, so it is turned into an error here.
  if (missing) {
    if (error) *error = fmt::format("{}: no such file", hostPath);
    return false;
  }
  return ImportText(content, hostPath, error);
}

bool HostRegistry::ImportText(std::string_view text, std::string_view sourceName, std::string* error) {
  std::vector<RegOperation> ops;
  std::string message;
  // The whole text is parsed before the first step is applied, so an error in its last line
  // changes nothing.
  if (!ParseRegFile(text, sourceName, &ops, &message, m_codePage)) {
    if (error) *error = message;
    return false;
  }
  std::lock_guard lock(m_mutex);
  // Every step goes into the journal, also one that changes nothing here:
  // another program may have changed that item since this one read it.
  bool named[kRegRootCount] = {};
  for (const RegOperation& op : ops) {
    ApplyOne(m_roots[op.root].get(), op);
    m_journal[op.root].push_back(op);
    named[op.root] = true;
  }
  bool ok = true;
  for (int root = 0; root < kRegRootCount; ++root) {
    // A flush also writes earlier unflushed changes of the same root. After a failure the
    // remaining roots are still tried, and the imported changes stay in memory and in the journal.
    if (named[root] && FlushLocked(root, ok ? &message : nullptr) != kErrorSuccess) {
      if (ok && error) *error = message;
      ok = false;
    }
  }
  return ok;
}

bool HostRegistry::ExportFile(const std::string& hostPath, std::string* error) {
  std::string message;
  // The text is taken from memory, so it includes unflushed changes. ExportText has released the
  // mutex before the writing starts.
  if (!AtomicFile::Write(hostPath, ExportText(), &message)) {
    if (error) *error = message;
    return false;
  }
  return true;
}

std::string HostRegistry::ExportText() const {
  std::lock_guard lock(m_mutex);
  std::string out = RegFileHeader();
  for (int root = 0; root < kRegRootCount; ++root) {
    std::vector<std::string> path;
    AppendTree(out, m_roots[root].get(), path);
  }
  return out;
}

uint32_t HostRegistry::ExportItems(const std::vector<RegExportItem>& items, std::string* text) const {
  std::lock_guard lock(m_mutex);
  std::string out = RegFileHeader();
  for (const RegExportItem& item : items) {
    // An invalid root ends the call before *text is assigned, so the caller's string keeps its
    // content. Keys and values that do not exist are merely skipped.
    if (!IsRootHandle(item.root)) return kErrorInvalidHandle;
    Node* node = FindPath(m_roots[RootIndex(item.root)].get(), SplitPath(item.subKey));
    if (!node) continue;
    // The path is rebuilt from the nodes, so the section shows the stored spelling of the names
    // rather than the caller's.
    std::vector<std::string> path = PathOf(node);
    if (!item.bValue) {
      // An item that is not a value stands for the key with everything below it.
      AppendTree(out, node, path);
      continue;
    }
    const Value* value = FindValue(node, item.valueName);
    if (!value) continue;
    AppendRegSection(out, node->root, path);
    AppendRegValue(out, value->name, value->type, value->data.data(), value->data.size());
    EndRegSection(out);
  }
  *text = std::move(out);
  return kErrorSuccess;
}

std::string HostRegistry::ExportRootText(RegKey root) const {
  const int index = RootIndex(root);
  // A handle that is not a root gives an empty string, without even the header.
  if (index < 0) return std::string();
  std::lock_guard lock(m_mutex);
  return RootText(m_roots[index].get());
}

}  // namespace platform::host
