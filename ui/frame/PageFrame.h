#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class QAbstractButton;
class QPainter;
class QWidget;

// The frame every wizard page shares: the screen classes and the page
// rectangle of each, placement tables in dialog units, the header band
// and the button roles.

enum ScreenClass : int {
  kScreenOther = 0,
  kScreenPortrait = 1,        // 240 x 320
  kScreenLandscape = 2,       // 320 x 240
  kScreenHiResPortrait = 3,   // 480 x 640
  kScreenHiResLandscape = 4,  // 640 x 480
  kScreenSquare = 5,          // 240 x 240
  kScreenHiResSquare = 6,     // 480 x 480
};

int ClassifyScreen(int nWidth, int nHeight);
// The rectangle a page occupies on a class of screen; false for the
// classes whose pages keep the placement of their own layout.
[[nodiscard]] bool GetPageRect(int nScreenClass, QRect* pRect);
// Classifies the emulated device's screen as it is turned now and sets
// the high-resolution rule for every control; returns the class.
int ClassifyDeviceScreen();
bool IsHighResolution();
// A pixel constant of the interface, doubled on high-resolution screens.
int Scaled(int nPixels);

// One control of a placement table (a record of zeros ends a table).
struct PlacementRecord {
  uint32_t nControlID;
  int32_t nLeft, nTop, nWidth, nHeight;  // dialog units
  uint32_t nRole;
  uint32_t bApplyRole;
  uint32_t dwFlags;
};

// Flags of a placement record.
constexpr uint32_t kPlaceFontMask = 0x7FF;
constexpr uint32_t kPlaceKeepText = 0x1000;
constexpr uint32_t kPlaceHide = 0x2000;

// Registration flags: which screen classes have a table.
constexpr uint32_t kTableClass1 = 0x1;
constexpr uint32_t kTableClass2 = 0x2;
constexpr uint32_t kTableClass3 = 0x4;
constexpr uint32_t kTableClass4 = 0x8;
constexpr uint32_t kTableClass5 = 0x10;
constexpr int kPlacementClasses = 5;

// Dialog units to pixels, from the base units of the dialog font.
QRect DialogUnitsToPixels(int nLeft, int nTop, int nWidth, int nHeight);

enum ButtonRole : uint32_t {
  kRoleNone = 0,
  kRoleNext = 7,
  kRoleBack = 8,
  kRoleOk = 9,
  kRoleYes = 10,
  kRoleNo = 11,
  kRoleYesToAll = 12,
  kRoleNoToAll = 13,
  kRoleCancel = 14,
  kRoleClose = 15,
  kRoleRefresh = 16,
  kRoleReport = 17,
  kRoleLegend = 18,
  kRoleDefragment = 19,
  kRoleDelete = 20,
  kRoleIconOnly = 33,
};

// "" for role 33 and unknown roles.
QString ButtonRoleText(uint32_t nRole);
// The role's 16 x 16 (scaled) icon; bPressed for the pressed variant.
QPixmap ButtonRoleIcon(uint32_t nRole, bool bPressed);
// Text, icons and, for Next, the flat style of the settings.
void ApplyButtonRole(QAbstractButton* pButton, uint32_t nRole, bool bKeepText);

// Separator styles of the header: 2 and 3 add a line above the buttons,
// 4 one higher up.
enum SeparatorStyle : int { kSeparatorTop = 1, kSeparatorButtons = 2, kSeparatorButtonsAlt = 3, kSeparatorHigh = 4 };

// Where the header's title and subtitle are drawn on a page nPageWidth
// pixels wide.
QRect HeaderTitleBand(int nPageWidth);
QRect HeaderSubtitleBand(int nPageWidth);

void DrawPageHeader(QPainter& painter, int nWidth, int nHeight, const QString& title, const QString& subtitle,
                    const QPixmap& icon, int nSeparatorStyle);

// The placement state of one page: its tables and the controls they name.
class CPageFrame {
 public:
  // tables[i] is the table of screen class i + 1 when dwFlags has bit i.
  void RegisterTables(uint32_t dwFlags, const std::array<const PlacementRecord*, kPlacementClasses>& tables);
  // The page's own layout, used on screens without a table.
  void SetResourceTable(const PlacementRecord* pTable);
  void BindControl(uint32_t nControlID, QWidget* pControl);
  // Moves the page to its class's rectangle and places its controls, but
  // only when the screen class changed since the last call.
  void ApplyPlacement(QWidget* pPage);
  // Places the controls again after other tables (and a layout of its own)
  // were registered: a page whose layout changes with its state.
  void ReapplyPlacement(QWidget* pPage);
  int LastAppliedClass() const { return m_nLastClass; }
  // Fits the placed controls to their texts again (in their placement's
  // fonts, or smaller ones): texts set after the placement are fitted too.
  void FitTexts();

 private:
  void PlaceControl(const PlacementRecord& record);

  std::array<const PlacementRecord*, kPlacementClasses> m_tables{};
  const PlacementRecord* m_pResourceTable = nullptr;
  std::map<uint32_t, QWidget*> m_controls;
  std::map<uint32_t, uint32_t> m_fonts;  // of the controls placed, by their record
  // No class applied yet, or the page's layout changed since: either way
  // the controls are placed again.
  static constexpr int kNotApplied = -1;
  int m_nLastClass = kNotApplied;
};
