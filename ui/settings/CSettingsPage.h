#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;

// The buttons every settings page carries; either one closes the sheet.
enum SettingsPageButton : uint32_t {
  kIdSettOK = 1033,
  kIdSettCancel = 1026,
};

// Where the OK and Cancel buttons of a settings page stand on a screen
// class; the page's own controls stay above them.
constexpr PlacementRecord SettingsButtonRecord(uint32_t nID, int nScreenClass) {
  const bool bWide = nScreenClass == kScreenLandscape;
  const int32_t nTop = nScreenClass == kScreenPortrait ? 137 : 88;
  const int32_t nWidth = bWide ? 66 : 50;
  const int32_t nLeft = nID == kIdSettOK ? (bWide ? 145 : 108) : 2;
  const uint32_t nRole = nID == kIdSettOK ? kRoleOk : kRoleCancel;
  return {nID, nLeft, nTop, nWidth, 13, nRole, 1, kFont8};
}

// A settings page's placement table for a screen class: its own controls,
// then the OK and Cancel buttons of the class and the closing zero record.
template <size_t N>
constexpr std::array<PlacementRecord, N + 3> SettingsTable(const PlacementRecord (&controls)[N], int nScreenClass) {
  std::array<PlacementRecord, N + 3> table{};
  for (size_t i = 0; i < N; ++i) table[i] = controls[i];
  table[N] = SettingsButtonRecord(kIdSettCancel, nScreenClass);
  table[N + 1] = SettingsButtonRecord(kIdSettOK, nScreenClass);
  return table;
}

// One page of the settings sheet: a header like every page, check boxes
// and lists bound to settings variables, and OK and Cancel. A change is
// written into its variable at once and marks the page's group in the
// settings change mask; saving or reverting is the sheet's owner's job.
class CSettingsPage : public QWidget {
  Q_OBJECT

 public:
  // An entry of a list: its text and the value it stands for.
  struct ListEntry {
    QString text;
    int32_t nValue;
  };
  // The entry that shows a value; -1 for none.
  using EntryOf = std::function<int(const std::vector<ListEntry>&, int32_t)>;

  const QString& Title() const { return m_title; }
  const QString& Subtitle() const { return m_subtitle; }
  // The page's control with a template identifier, or nullptr.
  QWidget* Control(uint32_t nID) const;

  // Places the controls for the current screen; pSheet takes the page
  // rectangle of the screen class.
  void ApplyPlacement(QWidget* pSheet);
  // Shows the variables' current values and applies the enabling rules.
  void Fill();

  // The entry whose value equals the value.
  static int ExactEntry(const std::vector<ListEntry>& entries, int32_t nValue);

 signals:
  // OK (true) or Cancel (false) was tapped.
  void Closing(bool bOK);

 protected:
  CSettingsPage(uint32_t nTitleID, uint32_t nSubtitleID, UiIcon icon, uint32_t dwChangeBit, QWidget* pParent);

  // A check box for a flag; the inverted box shows and writes the opposite.
  QCheckBox* AddCheckBox(uint32_t nID, uint32_t nTextID, uint32_t* pValue, bool bInverted = false,
                         uint32_t dwChangeBit = 0);
  // A drop-down list whose selected entry's value is written to the variable.
  template <typename T>
  QComboBox* AddList(uint32_t nID, std::vector<ListEntry> entries, T* pValue, EntryOf entryOf = ExactEntry) {
    return AddBoundList(
        nID, std::move(entries), [pValue] { return static_cast<int32_t>(*pValue); },
        [pValue](int32_t nValue) { *pValue = static_cast<T>(nValue); }, std::move(entryOf));
  }
  QLabel* AddLabel(uint32_t nID, uint32_t nTextID);
  void BindControl(uint32_t nID, QWidget* pControl);
  void RegisterTables(const PlacementRecord* pPortrait, const PlacementRecord* pLandscape,
                      const PlacementRecord* pSquare);
  // Marks the group as changed and applies the enabling rules again.
  void NoteChange(uint32_t dwChangeBit = 0);

  // Entries "from" to "to", each twice the one before, their numbers as texts.
  static std::vector<ListEntry> PowerOfTwoEntries(int32_t nFrom, int32_t nTo);

  // Page-specific controls filled besides the bound ones.
  virtual void FillOwnControls() {}
  virtual void UpdateEnabling() {}

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct CheckBinding {
    QCheckBox* pBox;
    uint32_t* pValue;
    bool bInverted;
  };
  struct ListBinding {
    QComboBox* pList;
    std::vector<ListEntry> entries;
    std::function<int32_t()> read;
    EntryOf entryOf;
  };

  QComboBox* AddBoundList(uint32_t nID, std::vector<ListEntry> entries, std::function<int32_t()> read,
                          std::function<void(int32_t)> write, EntryOf entryOf);

  CPageFrame m_frame;
  QString m_title;
  QString m_subtitle;
  QPixmap m_icon;
  uint32_t m_dwChangeBit;
  std::vector<std::pair<uint32_t, QWidget*>> m_controls;
  std::vector<CheckBinding> m_checks;
  std::vector<ListBinding> m_lists;
};
