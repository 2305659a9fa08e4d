#include "platform/host/cards/CardVolume.h"

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"

namespace platform::host {

CardVolume::CardVolume(std::unique_ptr<VolumeDriver> fileSystem) : m_fileSystem(std::move(fileSystem)) {}

CardVolume::~CardVolume() = default;

void CardVolume::Detach() { m_fileSystem.reset(); }

void CardVolume::Attach(std::unique_ptr<VolumeDriver> fileSystem) { m_fileSystem = std::move(fileSystem); }

VolumeDriver* CardVolume::FileSystem() {
  if (!m_fileSystem) SetLastErrorCode(kErrorNotReady);
  return m_fileSystem.get();
}

uint32_t CardVolume::GetAttributes(const std::string& path) {
  VolumeDriver* fs = FileSystem();
  return fs ? fs->GetAttributes(path) : kInvalidFileAttributes;
}

bool CardVolume::GetFileInfo(const std::string& path, FindData* data) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->GetFileInfo(path, data);
}

bool CardVolume::SetAttributes(const std::string& path, uint32_t attributes) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->SetAttributes(path, attributes);
}

bool CardVolume::GetTimes(const std::string& path, FileTime* creation, FileTime* access, FileTime* write) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->GetTimes(path, creation, access, write);
}

bool CardVolume::SetTimes(const std::string& path, const FileTime* creation, const FileTime* access,
                          const FileTime* write) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->SetTimes(path, creation, access, write);
}

bool CardVolume::DeleteFile(const std::string& path) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->DeleteFile(path);
}

bool CardVolume::CreateDirectory(const std::string& path) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->CreateDirectory(path);
}

bool CardVolume::RemoveDirectory(const std::string& path) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->RemoveDirectory(path);
}

bool CardVolume::MoveFile(const std::string& from, const std::string& to) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->MoveFile(from, to);
}

bool CardVolume::ReplaceFile(const std::string& from, const std::string& to) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->ReplaceFile(from, to);
}

bool CardVolume::List(const std::string& folder, std::vector<FindData>* entries, const FindDetail* detail) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->List(folder, entries, detail);
}

std::unique_ptr<OpenFile> CardVolume::Open(const std::string& path, File::Access access,
                                           File::Disposition disposition) {
  VolumeDriver* fs = FileSystem();
  return fs ? fs->Open(path, access, disposition) : nullptr;
}

bool CardVolume::GetFreeSpace(uint64_t* totalBytes, uint64_t* freeBytes) {
  VolumeDriver* fs = FileSystem();
  return fs && fs->GetFreeSpace(totalBytes, freeBytes);
}

void CardVolume::DropCaches() {
  if (m_fileSystem) m_fileSystem->DropCaches();
}

}  // namespace platform::host
