/*
 * Keeps one device folder in the temporary directory and swaps its card image for each input. The
 * constructor creates the folder, its description and an all-zero image, but leaves the device
 * closed. Load must therefore succeed before anything uses the device; each call closes it,
 * rewrites the image and opens it again.
 */
#include "fuzz/FuzzCard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fat/FATHelper.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "storage/RawSectorDevice.h"

namespace {

std::string g_removeAtExit;

// The folder goes next: what its close could not write goes with it.
void RemoveFolder() {
  (void)platform::host::HostDevice::Close();
  // With an error code remove_all reports failure instead of throwing; an exception leaving an
  // exit handler would terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(g_removeAtExit, ignored);
}

// Input beyond kCardBytes is cut off, and ftruncate zero-fills the rest: 512 bytes of input leave
// 67108352 zeros after them. Null data is fine with size 0.
bool WriteImage(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  if (size > FuzzCard::kCardBytes) size = FuzzCard::kCardBytes;
  bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ok = ok && ::ftruncate(fd, static_cast<off_t>(FuzzCard::kCardBytes)) == 0;
  // The close comes first in the condition, so the descriptor is released even after a failed
  // write.
  return ::close(fd) == 0 && ok;
}

}  // namespace

FuzzCard::FuzzCard() {
  std::string pattern = (std::filesystem::temp_directory_path() / "klemmick-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  m_folder = pattern;
  m_image = m_folder + "/card.img";

  platform::host::DeviceDescription description;
  // Short names read in Windows-1252, whose undefined bytes decode alike, so
  // cards with two such names reach the walks' same-name paths.
  description.dwOemCodePage = 1252;
  platform::host::CardDescription card;
  card.strImage = m_image;
  card.strFolder = kFolder;
  card.strRawName = kRawName;
  description.cards.push_back(card);
  std::string error;
  if (!platform::host::DeviceFolder::Create(m_folder, &description, &error) || !WriteImage(m_image, nullptr, 0)) {
    std::fprintf(stderr, "cannot make the fuzz device: %s\n", error.c_str());
    std::abort();
  }
  g_removeAtExit = m_folder;
  // Registered after g_removeAtExit was constructed, so the handler runs before that string is
  // destroyed.
  std::atexit(RemoveFolder);
}

bool FuzzCard::Load(const uint8_t* data, size_t size) {
  if (!platform::host::HostDevice::Close() || !WriteImage(m_image, data, size)) return false;
  std::string error;
  if (!platform::host::HostDevice::Open(m_folder, &error)) return false;
  CDsk::Refresh();
  CFSUtil::Refresh();
  CFATHelper::SetDeviceBinder(&CRawSectorDevice::Bind);
  return true;
}
