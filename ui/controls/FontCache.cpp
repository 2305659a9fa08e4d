#include "ui/controls/FontCache.h"

#include <QFont>
#include <QFontInfo>
#include <QWidget>

#include <memory>
#include <vector>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "ui/controls/ControlScale.h"

namespace {

constexpr const char* kFaceName = "Tahoma";
constexpr int kPointsPerInch = 72;
// Vertical dots per inch of the device's screens.
constexpr int kLowResolutionDpi = 96;
constexpr int kHighResolutionDpi = 192;
constexpr int kWeightBold = 700;
constexpr int kWeightNormal = 400;

struct CachedFont {
  uint32_t dwKey;
  int nDpi;  // a font made for one screen kind is wrong on the other
  // Held by pointer so that a font keeps its address when the vector grows.
  std::unique_ptr<QFont> pFont;
};

std::vector<CachedFont>& Cache() {
  static std::vector<CachedFont> cache;
  return cache;
}

int ScreenDpi() { return CControlScale::IsHighResolution() ? kHighResolutionDpi : kLowResolutionDpi; }

std::unique_ptr<QFont> CreateFont(uint32_t dwKey, int nDpi) {
  auto pFont = std::make_unique<QFont>(kFaceName);
  // Without Tahoma on the host, fontconfig substitutes its sans-serif face.
  pFont->setStyleHint(QFont::SansSerif);
  pFont->setPixelSize(static_cast<int>(dwKey & kFontSizeMask) * nDpi / kPointsPerInch);
  pFont->setWeight(QFont::Weight((dwKey & kFontBold) ? kWeightBold : kWeightNormal));
  pFont->setItalic((dwKey & kFontItalic) != 0);
  pFont->setUnderline((dwKey & kFontUnderline) != 0);
  pFont->setStyleStrategy(g_Cfg.launcher.dwUseClearType ? QFont::PreferAntialias : QFont::NoAntialias);
  // The device sets text glyph by glyph: kerning pairs of the substitute
  // face would run "y." of "Ready..." into one dot.
  pFont->setKerning(false);
  // The layouts are measured for Tahoma. A substitute face of the common
  // proportions is an eighth wider and cut the texts of narrow controls,
  // and its small bold letters touched ("CE" read as a ligature): its
  // semi-condensed width is Tahoma's.
  if (QFontInfo(*pFont).family() != QLatin1String(kFaceName)) pFont->setStretch(QFont::SemiCondensed);
  return pFont;
}

}  // namespace

const QFont* GetCachedFont(uint32_t dwPackedFont) {
  const uint32_t dwKey = dwPackedFont & kFontKeyMask;
  if ((dwKey & kFontSizeMask) == 0 || (dwKey & kFontNone)) return nullptr;
  const int nDpi = ScreenDpi();
  for (const CachedFont& entry : Cache()) {
    if (entry.dwKey == dwKey && entry.nDpi == nDpi) return entry.pFont.get();
  }
  Cache().push_back({dwKey, nDpi, CreateFont(dwKey, nDpi)});
  return Cache().back().pFont.get();
}

bool IsRotatedFont(uint32_t dwPackedFont) { return (dwPackedFont & kFontRotated) != 0; }

bool SetControlFont(uint32_t dwPackedFont, QWidget* pWnd) {
  // An identifier without a size fails quietly; kFontNone with a size reaches the logged error
  // below.
  if ((dwPackedFont & kFontSizeMask) == 0) return false;
  const QFont* pFont = GetCachedFont(dwPackedFont);
  if (!pFont || !pWnd) {
    LogError("Error, unable to get font from cache, dwPackedFont = 0x%x, hWnd = 0x%x", dwPackedFont,
             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pWnd)));
    return false;
  }
  pWnd->setFont(*pFont);
  pWnd->update();
  return true;
}

void ClearFontCache() { Cache().clear(); }
