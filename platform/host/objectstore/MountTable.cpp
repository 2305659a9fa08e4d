/*
 * Routes every operation on a device path to the volume that holds it. The path is split into
 * names; when the first one equals the name of a mounted folder, the rest goes to that volume's
 * driver, and otherwise the whole path goes to the object store. Changes aimed at a mounted folder
 * itself are refused here, before a driver sees them. Volumes meet in two places: a move between
 * two drivers becomes a copy and a delete, and a listing of the root adds the mounted folders to
 * the store's own entries. The mounts are read without a lock, so Mount must not run beside
 * another call.
 */
#include "platform/host/objectstore/MountTable.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/objectstore/ObjectStoreDriver.h"

namespace platform::host {

namespace {

// GetAttributes and MountEntry both answer with this value, so a lookup of a mounted folder and a
// listing of the root agree about it.
constexpr uint32_t kMountAttributes = kAttrDirectory | kAttrTemporary;

// Returns false so that a check can set the error and leave in one statement. Methods that return
// a pointer call it first and then return nullptr themselves.
bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Joins the names from begin up to, but not including, end. Of {"Storage Card", "a", "b"} the
// range 1 to 3 gives "a\b"; an empty range gives "", which is how a driver's root is written.
std::string JoinNames(const std::vector<std::string>& names, size_t begin, size_t end) {
  std::string path;
  for (size_t i = begin; i < end; ++i) {
    if (i > begin) path += '\\';
    path += names[i];
  }
  return path;
}

// Lists a folder's entries for Find: those that match the filter, the
// others not looked at in full.
class MatchingDetail : public FindDetail {
 public:
  // Keeps a view of the filter and a bare pointer, so both must outlive the object. Find meets
  // this by holding the split names until its listing is done.
  MatchingDetail(std::string_view filter, const FindDetail* detail) : m_filter(filter), m_detail(detail) {}
  // The name is tested first, so the caller's detail is asked only about matching entries; without
  // one, each match is wanted in full. A false answer does not drop the entry from the listing:
  // Find removes the others afterwards.
  bool WantsDetails(const FindData& brief) const override {
    return DevicePath::FindPatternMatch(brief.strFileName, m_filter) && (!m_detail || m_detail->WantsDetails(brief));
  }

 private:
  std::string_view m_filter;
  const FindDetail* m_detail;
};

}  // namespace

// Checks the folder before it loads the table, and builds the driver only when both are usable, so
// a caller gets either a working table of mounts or nullptr with a message.
std::unique_ptr<MountTable> MountTable::Create(const std::string& deviceFolder, std::string* error,
                                               uint64_t objectStoreSize) {
  std::error_code ec;
  const DeviceFolder folder(std::filesystem::absolute(deviceFolder, ec).lexically_normal().string());
  const std::string store = folder.StoreFolder();
  // mkdir makes the last folder of the path only, so the device folder itself must exist. EEXIST
  // is no failure yet: the name may belong to a file, which the stat below finds out.
  if (::mkdir(store.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = fmt::format("{}: cannot create the object store folder: {}", store, std::strerror(errno));
    return nullptr;
  }
  struct stat st {};
  // stat follows symbolic links, so a store folder that is a link to a folder is accepted.
  if (::stat(store.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = fmt::format("{}: the object store is not a folder", store);
    return nullptr;
  }
  auto table = AttributeTable::Load(folder.AttributeFile(), store, error);
  if (!table) return nullptr;
  auto driver = std::make_unique<ObjectStoreDriver>(
      store, std::move(table), objectStoreSize ? objectStoreSize : kDefaultObjectStoreSize);
  return std::make_unique<MountTable>(std::move(driver));
}

// The bare pointer is taken before the body moves the ownership into m_mounts. That first entry
// must stay where it is for the object's whole life: m_objectStore points into it, and the loops
// over mounted volumes start at 1 to pass it over.
MountTable::MountTable(std::unique_ptr<ObjectStoreDriver> objectStore) : m_objectStore(objectStore.get()) {
  m_mounts.push_back(Mounted{"", std::move(objectStore)});
}

MountTable::~MountTable() = default;

// folderName must be a single name, since TargetOf compares it with the first name of a path
// alone. Mounting over an existing name, in whatever case, destroys the old driver at once, so
// pointers handed out by Resolve for it end here; the entry keeps its place and the spelling of
// the first mount.
void MountTable::Mount(const std::string& folderName, std::unique_ptr<VolumeDriver> driver) {
  for (size_t i = 1; i < m_mounts.size(); ++i) {
    if (EqualsNoCase(m_mounts[i].name, folderName)) {
      m_mounts[i].driver = std::move(driver);
      return;
    }
  }
  m_mounts.push_back(Mounted{folderName, std::move(driver)});
}

std::vector<std::string> MountTable::MountNames() const {
  std::vector<std::string> names;
  for (size_t i = 1; i < m_mounts.size(); ++i) names.push_back(m_mounts[i].name);
  return names;
}

// The driver stays owned by the table. Both results are left untouched on failure. The folder of a
// mounted volume gives its driver with "", the same as the root of that volume.
bool MountTable::Resolve(std::string_view devicePath, VolumeDriver** driver, std::string* relativePath) {
  Target target;
  if (!ResolveTarget(devicePath, &target)) return false;
  *driver = target.driver;
  *relativePath = std::move(target.path);
  return true;
}

bool MountTable::ResolveTarget(std::string_view devicePath, Target* target) {
  std::vector<std::string> names;
  if (const uint32_t error = DevicePath::SplitNames(devicePath, &names); error != kErrorSuccess) return Fail(error);
  TargetOf(names, names.size(), target);
  return true;
}

// With a volume mounted as "Storage Card", the path "\storage card\a\b" gives its driver and
// "a\b"; "\storage card" gives "" with mountFolder set; "\Windows\a" gives the object store and
// "Windows\a". count must not exceed the number of names; Find passes one less to reach the folder
// its pattern looks in.
void MountTable::TargetOf(const std::vector<std::string>& names, size_t count, Target* target) {
  if (count > 0) {
    for (size_t i = 1; i < m_mounts.size(); ++i) {
      if (EqualsNoCase(m_mounts[i].name, names[0])) {
        target->driver = m_mounts[i].driver.get();
        target->path = JoinNames(names, 1, count);
        target->mountFolder = count == 1;
        return;
      }
    }
  }
  // No names at all means the root, which belongs to the object store and is not a mounted folder,
  // so operations on it reach the store driver with "".
  target->driver = m_objectStore;
  target->path = JoinNames(names, 0, count);
  target->mountFolder = false;
}

bool MountTable::HostPath(std::string_view devicePath, std::string* hostPath) {
  Target t;
  if (!ResolveTarget(devicePath, &t)) return false;
  if (t.driver != m_objectStore) return Fail(kErrorNotSupported);
  return m_objectStore->HostPath(t.path, hostPath);
}

// A mounted folder is answered without its driver, so it is there even when the volume has trouble
// reading its medium.
uint32_t MountTable::GetAttributes(std::string_view path) {
  Target t;
  if (!ResolveTarget(path, &t)) return kInvalidFileAttributes;
  return t.mountFolder ? kMountAttributes : t.driver->GetAttributes(t.path);
}

bool MountTable::GetFileInfo(std::string_view path, FindData* data) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  if (!t.mountFolder) return t.driver->GetFileInfo(t.path, data);
  // A target holds no mount name, so the mount is found again by its driver. The name returned is
  // the one given to Mount, not the spelling in the path.
  for (size_t i = 1; i < m_mounts.size(); ++i)
    if (m_mounts[i].driver.get() == t.driver) *data = MountEntry(m_mounts[i]);
  return true;
}

bool MountTable::SetAttributes(std::string_view path, uint32_t attributes) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  return t.mountFolder ? Fail(kErrorAccessDenied) : t.driver->SetAttributes(t.path, attributes);
}

// Needs no special case for a mounted folder: its times are those of the volume's root, which the
// driver gets as "". MountEntry takes them from the same place.
bool MountTable::GetTimes(std::string_view path, FileTime* creation, FileTime* access, FileTime* write) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  return t.driver->GetTimes(t.path, creation, access, write);
}

bool MountTable::SetTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                          const FileTime* write) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  return t.mountFolder ? Fail(kErrorAccessDenied) : t.driver->SetTimes(t.path, creation, access, write);
}

bool MountTable::DeleteFile(std::string_view path) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  return t.mountFolder ? Fail(kErrorAccessDenied) : t.driver->DeleteFile(t.path);
}

bool MountTable::CreateDirectory(std::string_view path) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  return t.mountFolder ? Fail(kErrorAlreadyExists) : t.driver->CreateDirectory(t.path);
}

bool MountTable::RemoveDirectory(std::string_view path) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  return t.mountFolder ? Fail(kErrorAccessDenied) : t.driver->RemoveDirectory(t.path);
}

// Both paths are resolved before anything is touched. A mounted folder cannot be moved away, and
// as a target it counts as a name already taken. Equal driver pointers mean one volume, where the
// driver can rename.
bool MountTable::MoveFile(std::string_view from, std::string_view to) {
  Target source, target;
  if (!ResolveTarget(from, &source) || !ResolveTarget(to, &target)) return false;
  if (source.mountFolder) return Fail(kErrorAccessDenied);
  if (target.mountFolder) return Fail(kErrorAlreadyExists);
  if (source.driver == target.driver) return source.driver->MoveFile(source.path, target.path);
  return CopyAcrossVolumes(source.driver, source.path, target.driver, target.path);
}

// Does not fall back on copying as MoveFile does: across volumes it fails with kErrorNotSameDevice
// and changes nothing.
bool MountTable::ReplaceFile(std::string_view from, std::string_view to) {
  Target source, target;
  if (!ResolveTarget(from, &source) || !ResolveTarget(to, &target)) return false;
  if (source.mountFolder || target.mountFolder) return Fail(kErrorAccessDenied);
  if (source.driver != target.driver) return Fail(kErrorNotSameDevice);
  return source.driver->ReplaceFile(source.path, target.path);
}

// The source is deleted as the very last step, after the copy is closed and has its times and
// attributes, so a failure before that leaves the source whole.
bool MountTable::CopyAcrossVolumes(VolumeDriver* fromDriver, const std::string& from, VolumeDriver* toDriver,
                                   const std::string& to) {
  const uint32_t attributes = fromDriver->GetAttributes(from);
  if (attributes == kInvalidFileAttributes) return false;
  // Folders stay on their volume; a file that cannot be deleted cannot move.
  if (attributes & (kAttrDirectory | kAttrReadOnly | kAttrInRom | kAttrRomStaticRef | kAttrRomModule))
    return Fail(kErrorAccessDenied);
  // Read before the source is opened, as reading a file may move its access time.
  FileTime creation = 0, access = 0, write = 0;
  if (!fromDriver->GetTimes(from, &creation, &access, &write)) return false;
  auto source = fromDriver->Open(from, File::kRead, File::kOpenExisting);
  if (!source) return false;
  // kCreateNew never opens an existing file, so the DeleteFile after a failed copy can only remove
  // what was made here.
  auto target = toDriver->Open(to, File::kWrite, File::kCreateNew);
  if (!target) {
    const uint32_t error = LastErrorCode();
    // Open tells a taken name as kErrorFileExists; a move tells it as kErrorAlreadyExists, as for
    // a mounted folder.
    return Fail(error == kErrorFileExists ? kErrorAlreadyExists : error);
  }
  std::vector<char> buffer(64 * 1024);
  bool ok = true;
  while (ok) {
    size_t done = 0;
    ok = source->Read(buffer.data(), buffer.size(), &done);
    // A read that succeeds with nothing is the end of the file. A file of 150,000 bytes, read in
    // full blocks, comes as 65,536, 65,536 and 18,928 bytes, and then 0.
    if (!ok || done == 0) break;
    ok = target->Write(buffer.data(), done, nullptr);
  }
  // Close stands first so that it runs after a failed copy too. It also has to come before the
  // times are set, or a late write could move them again; the attributes follow last, as writing
  // may set the archive bit.
  ok = target->Close() && ok;
  // The source was only read: its close loses nothing.
  (void)source->Close();
  // A copy without the times and attributes of its source is no move of it.
  ok = ok && toDriver->SetTimes(to, &creation, &access, &write) && toDriver->SetAttributes(to, attributes);
  if (!ok) {
    // The copy's error is the one to tell; a copy that cannot go either
    // stays beside the source, which is whole.
    const uint32_t error = LastErrorCode();
    (void)toDriver->DeleteFile(to);
    // DeleteFile may have set an error of its own, so the saved one is set again.
    return Fail(error);
  }
  return fromDriver->DeleteFile(from);
}

bool MountTable::GetDiskFreeSpace(std::string_view path, uint64_t* freeToCaller, uint64_t* totalBytes,
                                  uint64_t* totalFree) {
  Target t;
  if (!ResolveTarget(path, &t)) return false;
  // The path must name something that exists (a folder, as a rule).
  if (t.driver->GetAttributes(t.path) == kInvalidFileAttributes)
    return Fail(LastErrorCode() == kErrorFileNotFound ? kErrorPathNotFound : LastErrorCode());
  uint64_t total = 0, free = 0;
  // The free space is asked for only when someone wants it, since the object store counts it by
  // walking all its files. The caller's share and the whole are the same number here.
  if (!t.driver->GetFreeSpace(&total, freeToCaller || totalFree ? &free : nullptr)) return false;
  if (freeToCaller) *freeToCaller = free;
  if (totalBytes) *totalBytes = total;
  if (totalFree) *totalFree = free;
  return true;
}

bool MountTable::List(std::string_view folder, std::vector<FindData>* entries, const FindDetail* detail) {
  Target t;
  entries->clear();
  return ResolveTarget(folder, &t) && ListTarget(t, entries, detail);
}

bool MountTable::ListTarget(const Target& t, std::vector<FindData>* entries, const FindDetail* detail) {
  if (!t.driver->List(t.path, entries, detail)) return false;
  // Only the root of the object store shows mounts. Every other folder, a volume's own root
  // included, is listed just as its driver gives it.
  if (t.driver != m_objectStore || !t.path.empty()) return true;
  // The root: a mounted volume hides a store entry of the same name.
  std::erase_if(*entries, [this](const FindData& entry) {
    for (size_t i = 1; i < m_mounts.size(); ++i)
      if (EqualsNoCase(m_mounts[i].name, entry.strFileName)) return true;
    return false;
  });
  // The mounted folders follow the store's entries in the order of mounting; they are not sorted
  // in among them.
  for (size_t i = 1; i < m_mounts.size(); ++i) entries->push_back(MountEntry(m_mounts[i]));
  return true;
}

// Size and identity keep the defaults of FindData, as a mount has no entry of its own on the host.
FindData MountTable::MountEntry(const Mounted& mount) const {
  FindData data;
  data.dwFileAttributes = kMountAttributes;
  data.strFileName = mount.name;
  // A volume that cannot tell its root's times lists it with none.
  (void)mount.driver->GetTimes("", &data.ftCreationTime, &data.ftLastAccessTime, &data.ftLastWriteTime);
  return data;
}

bool MountTable::Find(std::string_view pattern, std::vector<FindData>* entries, const FindDetail* detail) {
  entries->clear();
  std::vector<std::string> names;
  if (const uint32_t error = DevicePath::SplitNames(pattern, &names, true); error != kErrorSuccess) return Fail(error);
  // Without a last name ("\", "\Windows\") there is nothing to match.
  if (names.empty() || pattern.empty() || IsSeparator(pattern.back())) return Fail(kErrorFileNotFound);
  const std::string& filter = names.back();
  // A name without wildcards is looked up alone, not by listing its folder.
  if (filter.find_first_of("*?") == std::string::npos) {
    // GetFileInfo fills the new entry in place. When it fails, the entry goes again and its error
    // stays as the last one.
    entries->emplace_back();
    if (GetFileInfo(pattern, &entries->back())) return true;
    entries->clear();
    return false;
  }
  Target folder;
  // The folder is named by all names but the last: "\Windows\*.exe" lists "Windows" of the store,
  // "\Storage Card\*" lists the root of the card, and "\*" lists the root with its mounts.
  TargetOf(names, names.size() - 1, &folder);
  const MatchingDetail matching(filter, detail);
  if (!ListTarget(folder, entries, &matching)) return false;
  // The listing still holds the brief entries that MatchingDetail turned down, and the mounts,
  // which it was never asked about, so the filter is applied to all of them here.
  std::erase_if(*entries, [&filter](const FindData& entry) {
    return entry.strFileName == "." || entry.strFileName == ".." || !DevicePath::FindPatternMatch(entry.strFileName, filter);
  });
  // A search without a match is a failure, not an empty success.
  return !entries->empty() || Fail(kErrorFileNotFound);
}

std::unique_ptr<OpenFile> MountTable::Open(std::string_view path, File::Access access,
                                           File::Disposition disposition) {
  Target t;
  if (!ResolveTarget(path, &t)) return nullptr;
  if (t.mountFolder) {
    Fail(kErrorAccessDenied);
    return nullptr;
  }
  return t.driver->Open(t.path, access, disposition);
}

// Starts at the first entry, so the object store is included. The volumes stay mounted.
void MountTable::DropCaches() {
  for (auto& mount : m_mounts) mount.driver->DropCaches();
}

}  // namespace platform::host
