#include "storage/FSUtil.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/Text.h"
#include "storage/Crc32.h"
#include "storage/IWaitWindow.h"

namespace {

// Not owned: whoever sets it must keep the window alive until another pointer, or null, takes its
// place.
IWaitWindow* g_pWaitWindow = nullptr;

constexpr size_t kCrcBufferSize = 16384;
constexpr uint32_t kFolderSystemLibrary = 0;
constexpr const char* kSystemLibrary = "coredll.dll";
constexpr float kUnknownPercent = -1.0f;

// A percentage of a total; kUnknownPercent when the total is unknown or 0.
float PercentOf(uint64_t part, uint64_t total) {
  // A total of 0 is also what GetVolumeTotalBytes returns on failure, so that case ends here
  // rather than in a division by zero.
  if (total == CFSUtil::kUnknownSize || total == 0) return kUnknownPercent;
  // Going to double before multiplying by 100 keeps a huge part from overflowing 64 bits. A part
  // of 1 MB in a total of 4 MB gives 25.0.
  return static_cast<float>(static_cast<double>(part) * 100.0 / static_cast<double>(total));
}

// The total the volume percentages compare against, by the kind of the
// volume that holds path.
uint64_t VolumeTotalFor(std::string_view path, bool bStoreOnly) {
  const std::string root = CFSUtil::GetRootFolder(path);
  switch (CFSUtil::GetVolumeType(root)) {
    // A path on no mounted volume counts as lying in the device's own storage: the store and,
    // unless bStoreOnly is set, the ROM files.
    case CFSUtil::kVolumeNone: {
      const uint64_t qwStore = CSystem::GetStoreSize();
      if (bStoreOnly) return qwStore;
      const uint64_t qwRom = CSystem::GetROMFileSize();
      // An unknown ROM size makes the whole sum unknown; adding the marker value to the store size
      // would give a false total.
      return qwRom == CSystem::kUnknownSize ? CFSUtil::kUnknownSize : qwStore + qwRom;
    }
    case CFSUtil::kVolumeFAT12:
    case CFSUtil::kVolumeFAT16:
    case CFSUtil::kVolumeFAT32: {
      // The root starts with a backslash that FindVolumeByFolder adds itself, hence substr(1). An
      // empty root cannot get here, as GetVolumeType calls it kVolumeNone.
      const FATINFO* pFI = CFSUtil::FindVolumeByFolder(std::string_view(root).substr(1));
      return pFI ? pFI->qwTotalBytes : CFSUtil::kUnknownSize;
    }
    default:
      return CFSUtil::GetVolumeTotalBytes(path);
  }
}

// The identities of the card folders that one walk of a volume has met.
// entered: every folder entered, so that none is listed twice. A damaged
// card can name a folder again below itself, or name one folder from two
// entries; a chain of the latter would double the walk at every level.
// ancestors: those from the start (or the last mount point passed) down
// to the folder being listed, which tell the two apart.
struct FolderIdentities {
  std::vector<uint32_t> ancestors;
  std::unordered_set<uint32_t> entered;
};

// Whether a walk may enter the folder: not one that it entered already.
[[nodiscard]] bool FirstEntry(FolderIdentities* ids, uint32_t dwOID, const std::string& path) {
  if (dwOID == 0 || ids->entered.insert(dwOID).second) return true;
  const std::vector<uint32_t>& ancestors = ids->ancestors;
  if (std::find(ancestors.begin(), ancestors.end(), dwOID) != ancestors.end()) {
    LogWarning("  Folder '%s' leads back to a folder above it, not entering it...", path);
  } else {
    LogWarning("  Folder '%s' is a folder already listed under another name, not entering it again...", path);
  }
  return false;
}

// What a walk's callback wants in full of the entries of one folder.
class WalkDetail : public platform::FindDetail {
 public:
  WalkDetail(IEnumFS* pEnumFS, const std::string& folder) : m_pEnumFS(pEnumFS), m_folder(folder) {}
  bool WantsDetails(const platform::FindData& brief) const override {
    return m_pEnumFS->WantsDetails(brief, m_folder);
  }

 private:
  IEnumFS* m_pEnumFS;
  const std::string& m_folder;
};

// Lists one folder for EnumerateFS. The callback hears of every folder the
// walk could not read in full: too deep, not listable, or met again under
// another name.
void WalkFolder(std::string_view folder, std::string_view mask, IEnumFS* pEnumFS, bool bRecurse,
                FolderIdentities* ids) {
  const std::string folderText(folder);
  const std::string pattern = CFSUtil::JoinPath(folder, mask);
  if (platform::Utf16Length(pattern) >= platform::kMaxPath) {
    LogWarning("  Path '%s' is longer than %d characters, not listing it...", pattern, platform::kMaxPath - 1);
    pEnumFS->OnFolderNotRead(folderText);
    return;
  }
  platform::FindFile find;
  platform::FindData data;
  const WalkDetail detail(pEnumFS, folderText);
  if (!find.First(pattern, &data, &detail)) {
    // Nothing that matches is a folder read in full.
    if (platform::LastErrorCode() != platform::kErrorFileNotFound) pEnumFS->OnFolderNotRead(folderText);
    return;
  }
  do {
    if (!pEnumFS->EnumItemFS(data, folderText)) return;
    const bool bFolder = data.dwFileAttributes & platform::kAttrDirectory;
    if (!bRecurse || !bFolder || data.strFileName == "." || data.strFileName == "..") continue;
    const std::string path = CFSUtil::JoinPath(folder, data.strFileName);
    // A mount point starts another volume, where other identities hold.
    if ((data.dwFileAttributes & platform::kAttrMountPoint) == platform::kAttrMountPoint) {
      FolderIdentities volumeIds;
      WalkFolder(path, mask, pEnumFS, bRecurse, &volumeIds);
      continue;
    }
    if (!FirstEntry(ids, data.dwOID, path)) {
      pEnumFS->OnFolderNotRead(path);
      continue;
    }
    ids->ancestors.push_back(data.dwOID);
    WalkFolder(path, mask, pEnumFS, bRecurse, ids);
    ids->ancestors.pop_back();
  } while (find.Next(&data));
}

}  // namespace

bool CFSUtil::EnumerateFS(std::string_view folder, std::string_view mask, IEnumFS* pEnumFS, bool bRecurse) {
  if (!pEnumFS) {
    LogWarning("  pEnumFS is NULL, exiting...");
    return false;
  }
  FolderIdentities ids;
  platform::FindData start;
  if (platform::FileSystem::GetFileInfo(folder, &start)) {
    ids.ancestors.push_back(start.dwOID);
    ids.entered.insert(start.dwOID);
  }
  WalkFolder(folder, mask, pEnumFS, bRecurse, &ids);
  return true;
}

bool CFSUtil::CalcFileCRC(std::string_view path, uint32_t* crc) {
  LogInfo("CFSUtil::CalcFileCRC(%s)...", path);
  *crc = 0;
  const bool ok = [&] {
    const uint32_t attributes = platform::FileSystem::GetAttributes(path);
    if (attributes == platform::kInvalidFileAttributes) {
      LogError("  Unable to get attributes of file '%s', skipping CRC calculation...", path);
      return false;
    }
    if (attributes & platform::kAttrInRom) {
      LogWarning("  File '%s' is in ROM, skipping CRC calculation...", path);
      return false;
    }
    platform::File file;
    if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting)) {
      LogError("  Unable to open file '%s', skipping CRC calculation...", path);
      return false;
    }
    void* buffer = platform::Memory::Allocate(kCrcBufferSize);
    if (!buffer) {
      LogError("  Failed to allocate %d bytes for the CRC buffer...", kCrcBufferSize);
      return false;
    }
    CCrc32 sum;
    size_t done = 0;
    bool bRead = true;
    do {
      CSystem::KeepAwake();
      bRead = file.Read(buffer, kCrcBufferSize, &done);
      if (bRead) sum.Update(buffer, done);
    } while (bRead && done > 0);
    // A read error must not pass off the CRC of part of the file as the
    // file's CRC.
    if (!bRead) LogError("  Unable to read file '%s', skipping CRC calculation...", path);
    if (bRead) *crc = sum.Value();
    // The file was only read: a failed close loses nothing.
    (void)file.Close();
    if (!platform::Memory::Free(buffer)) LogError("  Error releasing the CRC buffer memory...");
    return bRead;
  }();
  LogInfo("CFSUtil::CalcFileCRC()");
  return ok;
}

bool CFSUtil::DeleteFile(std::string_view path, std::string_view displayName, bool bShowProgress) {
  LogInfo("CFSUtil::DeleteFile(%s)...", path);
  const bool bWindow = bShowProgress && !displayName.empty() && g_pWaitWindow;
  if (bWindow)
    g_pWaitWindow->Open(FormatText(LoadStringText(kStrDeletingTitle), displayName), LoadStringText(kStrDeletingText));
  const uint32_t dwAttributes = platform::FileSystem::GetAttributes(path);
  // A file whose protection cannot be lifted is not deleted.
  const bool ok = platform::FileSystem::SetAttributes(path, platform::kAttrArchive) &&
                  platform::FileSystem::DeleteFile(path);
  if (!ok) {
    const uint32_t dwError = platform::LastErrorCode();
    LogWarning("  Failed, %s", platform::ErrorCodeText(dwError));
    // The file stays as it was, protected as before.
    if (dwAttributes != platform::kInvalidFileAttributes && !platform::FileSystem::SetAttributes(path, dwAttributes))
      LogWarning("  The attributes of '%s' could not be put back, %s", path,
                 platform::ErrorCodeText(platform::LastErrorCode()));
    platform::SetLastErrorCode(dwError);
  }
  if (bWindow) g_pWaitWindow->Close();
  LogInfo("CFSUtil::DeleteFile()");
  return ok;
}

bool CFSUtil::FileExists(std::string_view path) {
  platform::FindFile find;
  platform::FindData data;
  // This is a search, not an open: a folder counts as existing, and a path with wildcards is true
  // as soon as one entry matches.
  return find.First(path, &data);
}

std::string CFSUtil::GetFolderName(uint32_t folder) {
  if (folder != kFolderSystemLibrary) {
    LogWarning("  Warning, CFSUtil::GetFolderName() received an invalid folder ID (0x%x)...", folder);
    return "";
  }
  // For a module path of \Windows\coredll.dll the result is \Windows, without a trailing
  // backslash.
  const std::string path = platform::Device::ModulePath(kSystemLibrary);
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

void CFSUtil::SetWaitWindow(IWaitWindow* window) { g_pWaitWindow = window; }

uint64_t CFSUtil::GetFileSize(std::string_view path) {
  platform::FindData data;
  // 0 stands for an empty file and for one that cannot be looked up.
  return platform::FileSystem::GetFileInfo(path, &data) ? data.qwFileSize : 0;
}

uint64_t CFSUtil::GetSizeOnDisk(std::string_view path) { return GetSizeOnDisk(path, GetFileSize(path)); }

uint64_t CFSUtil::GetSizeOnDisk(std::string_view path, uint64_t size) {
  const std::string root = GetRootFolder(path);
  const uint32_t type = GetVolumeType(root);
  // The range test relies on the three FAT constants being numbered next to each other. On other
  // volumes the plain size is returned.
  if (type < kVolumeFAT12 || type > kVolumeFAT32) return size;
  const FATINFO* pFI = FindVolumeByFolder(std::string_view(root).substr(1));
  if (!pFI || pFI->dwClusterSize == 0) return size;
  // Rounds up to whole clusters: with 4096-byte clusters, 5000 bytes give (5000 + 4095) / 4096 = 2
  // clusters, or 8192 bytes. A size of 0 stays 0.
  return (size + pFI->dwClusterSize - 1) / pFI->dwClusterSize * pFI->dwClusterSize;
}

uint64_t CFSUtil::GetVolumeTotalBytes(std::string_view path) {
  uint64_t qwTotal = 0;
  if (!platform::FileSystem::GetDiskFreeSpace(path, nullptr, &qwTotal, nullptr)) return 0;
  return qwTotal;
}

float CFSUtil::GetFilePercentOfVolume(std::string_view path, bool bOnDisk, bool bStoreOnly) {
  // A file that cannot be looked up has size 0 here and so shows as 0 percent, not as unknown.
  const uint64_t size = bOnDisk ? GetSizeOnDisk(path) : GetFileSize(path);
  return PercentOf(size, VolumeTotalFor(path, bStoreOnly));
}

float CFSUtil::GetBytesPercentOfVolume(std::string_view path, uint64_t bytes, bool bStoreOnly) {
  return PercentOf(bytes, VolumeTotalFor(path, bStoreOnly));
}

float CFSUtil::GetFilePercentOfDevice(std::string_view path, bool bOnDisk) {
  const uint64_t size = bOnDisk ? GetSizeOnDisk(path) : GetFileSize(path);
  return PercentOf(size, CSystem::GetTotalDeviceStorage());
}

float CFSUtil::GetBytesPercentOfDevice(uint64_t bytes) { return PercentOf(bytes, CSystem::GetTotalDeviceStorage()); }
