/*
 * Builds a settings page from a list of lines and lays it out for three screen shapes. A derived
 * page calls AddLines, which creates and binds the controls and then has Place compute one
 * placement table for each shape. After that the derived page can fill and read the controls by
 * identifier. Changes by the user lead to UpdateEnabling, and leaving with Next leads to Store,
 * both supplied by the derived page.
 */
#include "ui/modules/finders/CFinderSettingsPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/frame/PageFrame.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;
// Nine digits at most keep the value at 999999999 or less, which fits in an int32_t. No digits at
// all is accepted too.
constexpr const char* kDigitsOnly = "\\d{0,9}";

// Where the lines go, in dialog units: one column on a portrait screen,
// two side by side on the shorter ones.
struct Grid {
  int nColumns;
  int32_t nColumnWidth;
  int32_t nButtonTop;
  int32_t nButtonWidth;
  int32_t nButtonStep;
};

constexpr int32_t kLeft = 2;
constexpr int32_t kFirstTop = 22;
constexpr int32_t kLineStep = 12;
constexpr int32_t kColumnGap = 2;
constexpr int32_t kBoxHeight = 10;
constexpr int32_t kFieldHeight = 12;
constexpr int32_t kFieldWidth = 30;
constexpr int32_t kButtonHeight = 13;

// A class that is neither landscape nor square gets the single portrait column.
Grid GridOf(int nScreenClass) {
  switch (nScreenClass) {
    case kScreenLandscape: return {2, 104, 101, 66, 71};
    case kScreenSquare: return {2, 77, 101, 50, 53};
    default: return {1, 156, 150, 50, 53};
  }
}

}  // namespace

CFinderSettingsPage::CFinderSettingsPage(uint32_t nTitleID, uint32_t nSubtitleID, UiIcon icon, QWidget* pParent)
    : CWizardPage(pParent) {
  SetHeader(LoadQText(nTitleID), LoadQText(nSubtitleID), DrawUiIcon(icon, Scaled(kHeaderIconSize)), kSeparatorButtons);
}

void CFinderSettingsPage::AddLines(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    // A zero field identifier marks a check box line; the number line goes on below with three
    // controls.
    if (!line.nFieldID) {
      auto* pBox = new QCheckBox(LoadQText(line.nTextID), this);
      // SetChecked does not raise this signal, so code that sets boxes has to call UpdateEnabling
      // itself. SetNumber does raise textChanged when the text differs.
      connect(pBox, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
      m_boxes[line.nID] = pBox;
      Frame().BindControl(line.nID, pBox);
      continue;
    }
    Frame().BindControl(line.nID, new QLabel(LoadQText(line.nTextID), this));
    // The page remembers one number field, so a second such line would take its place in Number
    // and SetNumber.
    m_pNumber = new QLineEdit(this);
    m_pNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(kDigitsOnly), m_pNumber));
    m_pNumber->installEventFilter(this);
    connect(m_pNumber, &QLineEdit::textChanged, this, [this] { UpdateEnabling(); });
    Frame().BindControl(line.nFieldID, m_pNumber);
    Frame().BindControl(line.nUnitID, new QLabel(LoadQText(line.nUnitID), this));
  }
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pNext = buttons.pNext;
  Frame().BindControl(kIdCancel, buttons.pCancel);
  Frame().BindControl(kIdBack, buttons.pBack);
  Frame().BindControl(kIdNext, buttons.pNext);
  Place(lines);
}

// The unit's text number doubles as the identifier of its label.
void CFinderSettingsPage::Place(const std::vector<Line>& lines) {
  // This order fixes the indexes used below: m_tables[0] is portrait, [1] landscape and [2]
  // square.
  for (int nClass : {kScreenPortrait, kScreenLandscape, kScreenSquare}) {
    const Grid grid = GridOf(nClass);
    std::vector<PlacementRecord> table;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Line& line = lines[i];
      const int32_t x = kLeft + static_cast<int32_t>(i % grid.nColumns) * (grid.nColumnWidth + kColumnGap);
      const int32_t y = kFirstTop + static_cast<int32_t>(i / grid.nColumns) * kLineStep;
      if (!line.nFieldID) {
        table.push_back({line.nID, x, y, grid.nColumnWidth, kBoxHeight, 0, 0, kFont8});
        continue;
      }
      // Label and unit share what the field leaves. In portrait the label gets (156 - 30) / 2 =
      // 63, the field starts at 65, and the unit runs from 97 for 61 units to the column's edge at
      // 158.
      const int32_t nLabelWidth = (grid.nColumnWidth - kFieldWidth) / 2;
      table.push_back({line.nID, x, y + 2, nLabelWidth, kBoxHeight, 0, 0, kFont8});
      table.push_back({line.nFieldID, x + nLabelWidth, y, kFieldWidth, kFieldHeight, 0, 0, kFont8});
      table.push_back({line.nUnitID, x + nLabelWidth + kFieldWidth + kColumnGap, y + 2,
                       grid.nColumnWidth - nLabelWidth - kFieldWidth - kColumnGap, kBoxHeight, 0, 0, kFont8});
    }
    const uint32_t roles[] = {kRoleCancel, kRoleBack, kRoleNext};
    const uint32_t ids[] = {kIdCancel, kIdBack, kIdNext};
    for (int b = 0; b < 3; ++b)
      table.push_back({ids[b], kLeft + b * grid.nButtonStep, grid.nButtonTop, grid.nButtonWidth, kButtonHeight,
                       roles[b], 1, kFont8});
    // The tables are handed over as bare pointers without a length, so an empty record marks the
    // end.
    table.push_back({});
    m_tables.push_back(std::move(table));
  }
  // The frame receives pointers into m_tables, which must stay unchanged while the frame uses
  // them. The square table goes into the fifth slot, the one for class 5.
  Frame().SetResourceTable(m_tables[0].data());
  Frame().RegisterTables(kTableClass1 | kTableClass2 | kTableClass5,
                         {m_tables[0].data(), m_tables[1].data(), nullptr, nullptr, m_tables[2].data()});
  ApplyPlacement();
}

QCheckBox* CFinderSettingsPage::CheckBox(uint32_t nID) const {
  const auto it = m_boxes.find(nID);
  return it == m_boxes.end() ? nullptr : it->second;
}

// The identifier must belong to a check box made by AddLines; for others CheckBox returns null,
// which is not tested here or in SetChecked.
bool CFinderSettingsPage::IsChecked(uint32_t nID) const { return CheckBox(nID)->isChecked(); }

void CFinderSettingsPage::SetChecked(uint32_t nID, bool bChecked) { CheckBox(nID)->setChecked(bChecked); }

// An empty field reads as 0, since toInt returns 0 for text that is no number.
int32_t CFinderSettingsPage::Number() const { return m_pNumber->text().toInt(); }

void CFinderSettingsPage::SetNumber(int32_t nValue) { m_pNumber->setText(QString::number(nValue)); }

void CFinderSettingsPage::done(int nResult) {
  // Storing comes first, while the page is still open. Any other result skips it and leaves the
  // settings untouched.
  if (nResult == kPageNext) Store();
  CWizardPage::done(nResult);
}

// Numbers are typed with the input panel, which comes up with the focus.
bool CFinderSettingsPage::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::FocusIn) QGuiApplication::inputMethod()->show();
  // The event is passed on, so the field still handles the focus itself.
  return CWizardPage::eventFilter(pWatched, pEvent);
}
