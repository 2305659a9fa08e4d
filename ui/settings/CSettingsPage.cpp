/*
 * Ties check boxes and lists to settings variables in both directions, as the common base of the
 * settings pages. Derived constructors add controls and register placement tables; showing the
 * page runs Fill, which copies the variables into the controls. A user's edit goes the other way:
 * the handler writes the variable, then NoteChange marks the group in g_Cfg.dwChangeMask and
 * refreshes the enabling.
 */
#include "ui/settings/CSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include "app/Cfg.h"
#include "ui/controls/CFlatButton.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

}  // namespace

CSettingsPage::CSettingsPage(uint32_t nTitleID, uint32_t nSubtitleID, UiIcon icon, uint32_t dwChangeBit,
                             QWidget* pParent)
    : QWidget(pParent),
      m_title(LoadQText(nTitleID)),
      m_subtitle(LoadQText(nSubtitleID)),
      m_icon(DrawUiIcon(icon, Scaled(kHeaderIconSize))),
      m_dwChangeBit(dwChangeBit) {
  // The white Window colour set below is painted as background only with this switched on.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  auto* ok = new CFlatButton(this);
  auto* cancel = new CFlatButton(this);
  connect(ok, &QPushButton::clicked, this, [this] { emit Closing(true); });
  connect(cancel, &QPushButton::clicked, this, [this] { emit Closing(false); });
  BindControl(kIdSettOK, ok);
  BindControl(kIdSettCancel, cancel);
}

QWidget* CSettingsPage::Control(uint32_t nID) const {
  for (const auto& [nControlID, pControl] : m_controls)
    if (nControlID == nID) return pControl;
  return nullptr;
}

void CSettingsPage::BindControl(uint32_t nID, QWidget* pControl) {
  m_controls.emplace_back(nID, pControl);
  m_frame.BindControl(nID, pControl);
}

void CSettingsPage::RegisterTables(const PlacementRecord* pPortrait, const PlacementRecord* pLandscape,
                                   const PlacementRecord* pSquare) {
  m_frame.SetResourceTable(pPortrait);
  m_frame.RegisterTables(kTableClass1 | kTableClass2 | kTableClass5, {pPortrait, pLandscape, nullptr, nullptr, pSquare});
}

void CSettingsPage::ApplyPlacement(QWidget* pSheet) { m_frame.ApplyPlacement(pSheet); }

QCheckBox* CSettingsPage::AddCheckBox(uint32_t nID, uint32_t nTextID, uint32_t* pValue, bool bInverted,
                                      uint32_t dwChangeBit) {
  auto* box = new QCheckBox(LoadQText(nTextID), this);
  BindControl(nID, box);
  m_checks.push_back({box, pValue, bInverted});
  // The inequality inverts on demand: a checked inverted box stores 0, an unchecked one 1. The
  // handler keeps pValue, so the variable must outlive the box.
  connect(box, &QCheckBox::toggled, this, [this, pValue, bInverted, dwChangeBit](bool bChecked) {
    *pValue = bChecked != bInverted ? 1 : 0;
    NoteChange(dwChangeBit);
  });
  return box;
}

QComboBox* CSettingsPage::AddBoundList(uint32_t nID, std::vector<ListEntry> entries, std::function<int32_t()> read,
                                       std::function<void(int32_t)> write, EntryOf entryOf) {
  auto* list = new QComboBox(this);
  for (const ListEntry& entry : entries) list->addItem(entry.text);
  BindControl(nID, list);
  // Entries are copied here, before the handler below moves them away: Fill needs them to find an
  // index, the handler to turn an index into a value.
  m_lists.push_back({list, entries, std::move(read), std::move(entryOf)});
  connect(list, &QComboBox::currentIndexChanged, this,
          [this, entries = std::move(entries), write = std::move(write)](int nIndex) {
            // Index -1 means no selection and must not reach the lookup.
            if (nIndex < 0 || nIndex >= static_cast<int>(entries.size())) return;
            write(entries[nIndex].nValue);
            NoteChange();
          });
  return list;
}

QLabel* CSettingsPage::AddLabel(uint32_t nID, uint32_t nTextID) {
  auto* label = new QLabel(LoadQText(nTextID), this);
  BindControl(nID, label);
  return label;
}

void CSettingsPage::NoteChange(uint32_t dwChangeBit) {
  // Bits are only added, so setting a value back by hand still leaves its group marked.
  g_Cfg.dwChangeMask |= dwChangeBit ? dwChangeBit : m_dwChangeBit;
  UpdateEnabling();
}

int CSettingsPage::ExactEntry(const std::vector<ListEntry>& entries, int32_t nValue) {
  // With duplicate values the first entry wins.
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].nValue == nValue) return static_cast<int>(i);
  return -1;
}

std::vector<CSettingsPage::ListEntry> CSettingsPage::PowerOfTwoEntries(int32_t nFrom, int32_t nTo) {
  std::vector<ListEntry> entries;
  // From 4 to 20 gives 4, 8 and 16. nFrom must be positive, since doubling 0 never gets past nTo.
  for (int32_t nValue = nFrom; nValue <= nTo; nValue *= 2) entries.push_back({QString::number(nValue), nValue});
  return entries;
}

// Filling shows values; it must not count as a change.
void CSettingsPage::Fill() {
  for (const CheckBinding& check : m_checks) {
    // Without the blocker the toggled handler would run and also rewrite a flag of 2 as 1.
    const QSignalBlocker blocker(check.pBox);
    check.pBox->setChecked((*check.pValue != 0) != check.bInverted);
  }
  for (const ListBinding& list : m_lists) {
    const QSignalBlocker blocker(list.pList);
    // If entryOf yields -1, the list shows no selection and the variable keeps its value.
    list.pList->setCurrentIndex(list.entryOf(list.entries, list.read()));
  }
  FillOwnControls();
  // Runs last, so overrides find every control filled.
  UpdateEnabling();
}

void CSettingsPage::showEvent(QShowEvent* event) {
  Fill();
  m_frame.FitTexts();
  QWidget::showEvent(event);
}

void CSettingsPage::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  DrawPageHeader(painter, width(), height(), m_title, m_subtitle, m_icon, kSeparatorButtons);
}
