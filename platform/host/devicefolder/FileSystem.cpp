// The file services of the device, served by the mount table of the open
// host device. Every call first asks the test hooks whether it must fail.

#include "platform/FileSystem.h"

#include <fmt/format.h>

#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/objectstore/MountTable.h"

namespace platform {

namespace {

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// Temporary files of WriteFileAtomically: "~kl<n>.tmp" beside the target.
constexpr int kTemporaryNames = 100;

// False (with the last error) when the request is to fail.
[[nodiscard]] bool Allowed(std::string_view request, std::string_view path = {}) {
  uint32_t error = 0;
  return !TestHooks::ShouldFail(request, &error, path) || Fail(error);
}

// The mount table of the current device, or nullptr (kErrorNotReady) when
// no device is open or the request (on path) is to fail.
host::MountTable* Mounts(std::string_view request, std::string_view path = {}) {
  if (!Allowed(request, path)) return nullptr;
  host::HostDevice* device = host::HostDevice::Current();
  if (!device) {
    Fail(kErrorNotReady);
    return nullptr;
  }
  return &device->Mounts();
}

// Creates a new temporary file in the folder of path.
[[nodiscard]] bool CreateTemporaryBeside(std::string_view path, File* file, std::string* temporary) {
  const size_t slash = path.rfind('\\');
  const std::string_view folder = path.substr(0, slash == std::string_view::npos ? 0 : slash);
  for (int n = 0; n < kTemporaryNames; ++n) {
    *temporary = fmt::format("{}\\~kl{}.tmp", folder, n);
    if (file->Open(*temporary, File::kWrite, File::kCreateNew)) return true;
    if (LastErrorCode() != kErrorFileExists) return false;
  }
  return false;
}

}  // namespace

uint32_t FileSystem::GetAttributes(std::string_view path) {
  host::MountTable* mounts = Mounts("FileSystem::GetAttributes", path);
  return mounts ? mounts->GetAttributes(path) : kInvalidFileAttributes;
}

bool FileSystem::GetFileInfo(std::string_view path, FindData* data) {
  host::MountTable* mounts = Mounts("FileSystem::GetFileInfo", path);
  return mounts && mounts->GetFileInfo(path, data);
}

bool FileSystem::SetAttributes(std::string_view path, uint32_t attributes) {
  host::MountTable* mounts = Mounts("FileSystem::SetAttributes", path);
  return mounts && mounts->SetAttributes(path, attributes);
}

bool FileSystem::GetTimes(std::string_view path, FileTime* creation, FileTime* access, FileTime* write) {
  host::MountTable* mounts = Mounts("FileSystem::GetTimes", path);
  return mounts && mounts->GetTimes(path, creation, access, write);
}

bool FileSystem::SetTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                          const FileTime* write) {
  host::MountTable* mounts = Mounts("FileSystem::SetTimes", path);
  return mounts && mounts->SetTimes(path, creation, access, write);
}

bool FileSystem::DeleteFile(std::string_view path) {
  host::MountTable* mounts = Mounts("FileSystem::DeleteFile", path);
  return mounts && mounts->DeleteFile(path);
}

bool FileSystem::CreateDirectory(std::string_view path) {
  host::MountTable* mounts = Mounts("FileSystem::CreateDirectory", path);
  return mounts && mounts->CreateDirectory(path);
}

bool FileSystem::RemoveDirectory(std::string_view path) {
  host::MountTable* mounts = Mounts("FileSystem::RemoveDirectory", path);
  return mounts && mounts->RemoveDirectory(path);
}

bool FileSystem::MoveFile(std::string_view from, std::string_view to) {
  host::MountTable* mounts = Mounts("FileSystem::MoveFile", from);
  return mounts && mounts->MoveFile(from, to);
}

bool FileSystem::ReplaceFile(std::string_view from, std::string_view to) {
  host::MountTable* mounts = Mounts("FileSystem::ReplaceFile", to);
  return mounts && mounts->ReplaceFile(from, to);
}

bool FileSystem::WriteFileAtomically(std::string_view path, const void* data, size_t size) {
  File file;
  std::string temporary;
  if (!CreateTemporaryBeside(path, &file, &temporary)) return false;
  bool ok = file.Write(data, size) && file.Flush();
  uint32_t error = LastErrorCode();
  if (!file.Close() && ok) {
    ok = false;
    error = LastErrorCode();
  }
  if (ok && ReplaceFile(temporary, path)) return true;
  if (ok) error = LastErrorCode();
  // The write's error is the one to tell; a temporary file that cannot go
  // either is left beside the file, which stays as it was.
  (void)DeleteFile(temporary);
  return Fail(error);
}

bool FileSystem::GetDiskFreeSpace(std::string_view path, uint64_t* freeToCaller, uint64_t* totalBytes,
                                  uint64_t* totalFree) {
  host::MountTable* mounts = Mounts("FileSystem::GetDiskFreeSpace", path);
  return mounts && mounts->GetDiskFreeSpace(path, freeToCaller, totalBytes, totalFree);
}

// FindFile lists the whole folder on First and hands out (moves out) one
// entry per call.
struct FindFile::State {
  std::vector<FindData> entries;
  size_t next = 0;
};

FindFile::FindFile() = default;
FindFile::~FindFile() = default;

bool FindFile::First(std::string_view pattern, FindData* data, const FindDetail* detail) {
  m_state.reset();
  host::MountTable* mounts = Mounts("FindFile::First");
  if (!mounts) return false;
  auto state = std::make_unique<State>();
  if (!mounts->Find(pattern, &state->entries, detail)) return false;
  *data = std::move(state->entries[0]);
  state->next = 1;
  m_state = std::move(state);
  return true;
}

bool FindFile::Next(FindData* data) {
  if (!Allowed("FindFile::Next")) return false;
  if (!m_state) return Fail(kErrorInvalidHandle);
  if (m_state->next >= m_state->entries.size()) return Fail(kErrorNoMoreFiles);
  *data = std::move(m_state->entries[m_state->next++]);
  return true;
}

struct File::Impl {
  std::unique_ptr<host::OpenFile> file;
  std::string path;  // for the test hooks
};

File::File() = default;

// A file closed by its destructor has no one to tell; callers that must
// know call Close.
File::~File() {
  if (m_impl) (void)m_impl->file->Close();
}

bool File::Open(std::string_view path, Access access, Disposition disposition) {
  if (m_impl && !Close()) return false;
  host::MountTable* mounts = Mounts("File::Open", path);
  if (!mounts) return false;
  auto file = mounts->Open(path, access, disposition);
  if (!file) return false;
  m_impl = std::make_unique<Impl>(Impl{std::move(file), std::string(path)});
  return true;
}

bool File::IsOpen() const { return m_impl != nullptr; }

bool File::Read(void* buffer, size_t size, size_t* done) {
  if (done) *done = 0;
  if (!Allowed("File::Read")) return false;
  if (!m_impl) return Fail(kErrorInvalidHandle);
  return m_impl->file->Read(buffer, size, done);
}

bool File::Write(const void* buffer, size_t size, size_t* done) {
  if (done) *done = 0;
  if (!m_impl) return Fail(kErrorInvalidHandle);
  if (!Allowed("File::Write", m_impl->path)) return false;
  return m_impl->file->Write(buffer, size, done);
}

bool File::Seek(int64_t offset, SeekOrigin origin, uint64_t* position) {
  if (!Allowed("File::Seek")) return false;
  if (!m_impl) return Fail(kErrorInvalidHandle);
  return m_impl->file->Seek(offset, origin, position);
}

bool File::GetSize(uint64_t* size) {
  if (!Allowed("File::GetSize")) return false;
  if (!m_impl) return Fail(kErrorInvalidHandle);
  return m_impl->file->GetSize(size);
}

bool File::SetEnd() {
  if (!Allowed("File::SetEnd")) return false;
  if (!m_impl) return Fail(kErrorInvalidHandle);
  return m_impl->file->SetEnd();
}

bool File::Flush() {
  if (!m_impl) return Fail(kErrorInvalidHandle);
  if (!Allowed("File::Flush", m_impl->path)) return false;
  return m_impl->file->Flush();
}

bool File::Close() {
  if (!m_impl) return Fail(kErrorInvalidHandle);
  const bool ok = m_impl->file->Close();
  m_impl.reset();
  return ok;
}

}  // namespace platform
