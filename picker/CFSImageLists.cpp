#include "picker/CFSImageLists.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <charconv>
#include <cstdlib>
#include <memory>

#include "picker/FSInitParams.h"
#include "picker/RegistryText.h"
#include "picker/StockImages.h"
#include "platform/Device.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "tools/shortcuts/LinkFile.h"

namespace {

constexpr size_t kInitialImages = 150;

// Shell folder numbers the picker looks up beside those the platform names.
constexpr uint32_t kCsidlMyMusic = 13;
constexpr uint32_t kCsidlApplicationData = 26;
constexpr std::string_view kSystemLibrary = "coredll.dll";

constexpr std::string_view kShortcutExtension = ".lnk";
constexpr std::string_view kProgramExtension = ".exe";
constexpr std::string_view kDefaultIconKey = "\\DefaultIcon";
constexpr std::string_view kOwnIcon = "%1";
constexpr char kIconIndexSeparator = ',';
// A shortcut to a shortcut is followed this many times at most.
constexpr int kMaxShortcutHops = 4;
// Icon files are small; anything bigger is not read as a picture.
constexpr uint64_t kMaxIconFileBytes = 1 << 20;
constexpr int kMaxIconFrames = 64;

std::unique_ptr<CFSImageLists> s_pLists;

void ReleaseLists() { s_pLists.reset(); }

// The special folders and the paths compared with them both pass through here, so a closing
// backslash makes no difference. The root, a lone backslash, is kept.
std::string StripTrailingBackslash(std::string_view path) {
  if (path.size() > 1 && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

// The text from the last dot of the file name on; empty when it has none.
std::string_view Extension(std::string_view path) {
  // A dot counts only after the last backslash: "\data.old\readme" has no extension,
  // "\data\readme.txt" has ".txt".
  const size_t nameStart = path.find_last_of('\\') == std::string_view::npos ? 0 : path.find_last_of('\\') + 1;
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || dot < nameStart) return {};
  return path.substr(dot);
}

// The number after the comma of an icon source, read as "%d" reads it.
int ParseIconIndex(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand. A
  // minus sign is read, and text without a number leaves 0.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int nIndex = 0;
  std::from_chars(text.data(), text.data() + text.size(), nIndex);
  return nIndex;
}

[[nodiscard]] bool ReadDeviceFile(std::string_view path, QByteArray* content) {
  platform::File file;
  uint64_t size = 0;
  if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting) || !file.GetSize(&size) ||
      size == 0 || size > kMaxIconFileBytes) {
    return false;
  }
  content->resize(static_cast<qsizetype>(size));
  size_t done = 0;
  return file.Read(content->data(), content->size(), &done) && done == size;
}

// The picture scaled into an nSize square, centred on a transparent ground.
QPixmap Fit(const QPixmap& pixmap, int nSize) {
  if (pixmap.width() == nSize && pixmap.height() == nSize) return pixmap;
  // A 48 by 24 picture for size 32 becomes 32 by 16 and is drawn 8 rows down. Smaller pictures are
  // enlarged in the same way.
  const QPixmap scaled = pixmap.scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPixmap square(nSize, nSize);
  square.fill(Qt::transparent);
  QPainter painter(&square);
  painter.drawPixmap((nSize - scaled.width()) / 2, (nSize - scaled.height()) / 2, scaled);
  return square;
}

// The frame whose width is closest to nSize (the larger one on a tie), scaled to nSize.
QPixmap BestFrame(const std::vector<QImage>& frames, int nSize) {
  // The list must not be empty. For size 32, frames 16 and 48 wide are both 16 away, so the one 48
  // wide is taken.
  const QImage* best = &frames.front();
  for (const QImage& frame : frames) {
    const int distance = std::abs(frame.width() - nSize);
    const int bestDistance = std::abs(best->width() - nSize);
    if (distance < bestDistance || (distance == bestDistance && frame.width() > best->width())) best = &frame;
  }
  return Fit(QPixmap::fromImage(*best), nSize);
}

}  // namespace

CFSImageLists& CFSImageLists::Get() {
  if (!s_pLists) {
    // The constructor is private, so make_unique cannot be used. Pixmaps need a QGuiApplication,
    // so the first call must come after it is created.
    s_pLists.reset(new CFSImageLists());
    // Pixmaps must go before the application object does.
    qAddPostRoutine(ReleaseLists);
  }
  return *s_pLists;
}

bool CFSImageLists::Exists() { return s_pLists != nullptr; }

CFSImageLists::CFSImageLists() {
  m_small.reserve(kInitialImages);
  m_large.reserve(kInitialImages);
  // The stock pictures go in first and in number order, so that a value such as kImageFolder is
  // also its index in both lists. Nothing may be added before them.
  for (int i = 0; i < kStockImageCount; ++i) {
    const auto image = static_cast<FSStockImage>(i);
    Add(DrawStockImage(image, kSmallSize), DrawStockImage(image, kLargeSize));
  }

  auto special = [](uint32_t csidl) {
    std::string path;
    return platform::Device::GetSpecialFolderPath(csidl, &path) ? StripTrailingBackslash(path) : std::string();
  };
  const std::string myDocuments = special(platform::kCsidlPersonal);
  // The Windows folder is the one that holds the system library: "\Windows\coredll.dll" gives
  // "\Windows".
  const std::string library = platform::Device::ModulePath(kSystemLibrary);
  const size_t lastBackslash = library.find_last_of('\\');
  const std::string windows = lastBackslash == std::string::npos ? std::string() : library.substr(0, lastBackslash);
  const auto inMyDocuments = [&myDocuments](std::string_view name) {
    return myDocuments.empty() ? std::string() : myDocuments + "\\" + std::string(name);
  };
  const std::pair<std::string, int> folders[] = {
      {special(platform::kCsidlProgramFiles), kImageProgramFiles},
      {windows, kImageWindows},
      {special(kCsidlMyMusic), kImageMyMusic},
      {special(kCsidlApplicationData), kImageApplicationData},
      {myDocuments, kImageMyDocuments},
      {inMyDocuments("My Pictures"), kImageMyPictures},
      {inMyDocuments("My Videos"), kImageMyVideos},
      {inMyDocuments("Templates"), kImageTemplates},
  };
  // A folder the device does not have matches nothing.
  for (const auto& folder : folders) {
    if (!folder.first.empty()) m_specialFolders.push_back(folder);
  }
}

QPixmap CFSImageLists::GetImage(int nIndex, bool bSmall) const {
  const std::vector<QPixmap>& list = bSmall ? m_small : m_large;
  if (nIndex < 0 || nIndex >= static_cast<int>(list.size())) return {};
  return list[nIndex];
}

// Both lists grow in step, so one index serves both. Fit brings each picture to its list's size
// whatever the caller passes.
int CFSImageLists::Add(const QPixmap& small, const QPixmap& large) {
  m_small.push_back(Fit(small, kSmallSize));
  m_large.push_back(Fit(large, kLargeSize));
  return static_cast<int>(m_small.size()) - 1;
}

std::pair<int, int> CFSImageLists::GetFolderImages(std::string_view path, uint32_t dwFlags) const {
  if (dwFlags & kFSSpecialFolderIcons) {
    const std::string folder = StripTrailingBackslash(path);
    for (const auto& [special, nImage] : m_specialFolders) {
      if (platform::EqualsNoCase(folder, special)) return {nImage, nImage};
    }
  }
  return {kImageFolder, kImageFolderOpen};
}

int CFSImageLists::GetFileImage(std::string_view path, uint32_t dwFlags) {
  return GetFileImage(path, dwFlags, kMaxShortcutHops);
}

int CFSImageLists::GetFileImage(std::string_view path, uint32_t dwFlags, int nShortcutHops) {
  const std::string extension(Extension(path));
  if (extension.empty()) return kImageFile;
  if (platform::EqualsNoCase(extension, kShortcutExtension)) {
    std::string target;
    // Counting down from 4, a chain of four shortcuts is followed to its end, and a fifth gives
    // the plain file image. This also ends the search when shortcuts point at each other.
    if (nShortcutHops == 0) return kImageFile;
    ReadLinkTarget(path, &target);
    if (target.empty()) return kImageFile;
    return GetFileImage(target, dwFlags, nShortcutHops - 1);
  }
  if (const auto cached = m_extensionCache.find(extension); cached != m_extensionCache.end()) return cached->second;

  // The extension's key names a type, and the type's DefaultIcon key names the icon source. Files
  // that get the plain image on this way are not cached and are looked up again next time.
  const std::string type = ReadRegistryText(platform::kHKeyClassesRoot, extension, "");
  if (type.empty()) return kImageFile;
  const std::string source = ReadRegistryText(platform::kHKeyClassesRoot, type + std::string(kDefaultIconKey), "");
  if (source.empty()) return kImageFile;

  std::string iconFile(path);
  int nIconIndex = 0;
  // "%1" means that the file carries its own icon, so its path is read with index 0. Another
  // source needs a comma, as in "\Windows\app.ico,0".
  const bool bOwnIcon = source == kOwnIcon;
  if (!bOwnIcon) {
    const size_t comma = source.find(kIconIndexSeparator);
    if (comma == std::string::npos) return kImageFile;
    iconFile = source.substr(0, comma);
    nIconIndex = ParseIconIndex(std::string_view(source).substr(comma + 1));
  }
  QPixmap small, large;
  if (!ExtractIcon(iconFile, nIconIndex, &small, &large)) return AddShellIcon(path, extension, dwFlags);
  // With small icons the small picture goes into the large list too, where Fit enlarges it, so the
  // lists stay parallel.
  const int nImage = Add(small, (dwFlags & kFSSmallIcons) ? small : large);
  // A file's own icon must not be reused for the next file with this extension.
  if (!bOwnIcon) m_extensionCache[extension] = nImage;
  return nImage;
}

int CFSImageLists::AddShellIcon(std::string_view path, std::string_view extension, uint32_t dwFlags) {
  const QPixmap small = DrawShellFileIcon(path, kSmallSize);
  const QPixmap large = (dwFlags & kFSSmallIcons) ? small : DrawShellFileIcon(path, kLargeSize);
  const int nImage = Add(small, large);
  // Every program has an icon of its own.
  if (!platform::EqualsNoCase(extension, kProgramExtension)) m_extensionCache[std::string(extension)] = nImage;
  return nImage;
}

// A picture file on the device holds one icon, possibly in several sizes.
bool CFSImageLists::ExtractIcon(std::string_view file, int nIndex, QPixmap* small, QPixmap* large) {
  QByteArray content;
  // An index other than 0 fails before the file is read, and GetFileImage then falls back to a
  // drawn icon.
  if (nIndex != 0 || !ReadDeviceFile(file, &content)) return false;
  QBuffer buffer(&content);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  std::vector<QImage> frames;
  const int nFrames = std::min(std::max(reader.imageCount(), 1), kMaxIconFrames);
  for (int i = 0; i < nFrames; ++i) {
    QImage frame;
    // The first frame is read without a jump, since not every format can jump. A bad frame ends
    // the loop, but the frames before it are kept.
    if ((i > 0 && !reader.jumpToImage(i)) || !reader.read(&frame) || frame.isNull()) break;
    frames.push_back(frame);
  }
  if (frames.empty()) return false;
  *small = BestFrame(frames, kSmallSize);
  *large = BestFrame(frames, kLargeSize);
  return true;
}
