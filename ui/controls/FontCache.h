#pragma once

#include <cstdint>

class QFont;
class QWidget;

// Interface fonts are named by packed identifiers: bits 0-5 the size in
// points, then flags. Only the low 11 bits identify a font.
constexpr uint32_t kFontSizeMask = 0x3F;
constexpr uint32_t kFontNone = 0x40;
constexpr uint32_t kFontBold = 0x80;
constexpr uint32_t kFontItalic = 0x100;
constexpr uint32_t kFontUnderline = 0x200;
constexpr uint32_t kFontRotated = 0x400;  // text runs upwards, turned by 90 degrees
constexpr uint32_t kFontKeyMask = 0x7FF;

// The identifiers the interface uses.
constexpr uint32_t kFont5 = 5;
constexpr uint32_t kFont6 = 6;
constexpr uint32_t kFont7 = 7;
constexpr uint32_t kFont8 = 8;
constexpr uint32_t kFontBold6 = kFontBold | 6;        // 134
constexpr uint32_t kFontBold7 = kFontBold | 7;        // 135
constexpr uint32_t kFontBold9 = kFontBold | 9;        // 137
constexpr uint32_t kFontRotated6 = kFontRotated | 6;  // 1030

// The font of a packed identifier, created on first use and owned by the
// cache; nullptr for an identifier without size bits or with kFontNone.
// Rotation is not part of a QFont: callers turn the painter for
// IsRotatedFont identifiers.
const QFont* GetCachedFont(uint32_t dwPackedFont);
bool IsRotatedFont(uint32_t dwPackedFont);

// Gives the window the cached font and redraws it; false (and the window
// keeps its font) when there is none: an identifier without a size, or a
// font that cannot be had, which is logged. A window that keeps its font
// is still usable, so callers go on either way.
bool SetControlFont(uint32_t dwPackedFont, QWidget* pWnd);

// Drops every cached font, e.g. after the ClearType setting changed.
void ClearFontCache();
