/*
 * Builds a settings page from a list of Box records. The constructor makes a check box or a number
 * line for each record, binds the widgets to the frame by control ID, then computes one placement
 * table per screen class from the same records. Taps on a box and edits of the number lead to the
 * subclass's UpdateControls, which also runs when the page is shown. Next goes through OnNext,
 * which has the subclass store the values before the page ends.
 */
#include "ui/frame/CCheckBoxPage.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

#include "ui/controls/CFlatButton.h"
#include "ui/controls/FontCache.h"
#include "ui/frame/PageHelpers.h"

namespace {

// Dialog units: the column of boxes and the button row of each screen class
// (portrait, landscape, square).
struct ClassLayout {
  int nWidth;
  int nButtonTop;
  int nButtonWidth;
  int nButtonStep;
};
// Indexed by screen class, in the order in which SetPlacementTables is given the tables.
constexpr ClassLayout kLayouts[] = {{156, 150, 50, 53}, {209, 101, 66, 71}, {156, 101, 50, 53}};
constexpr int kLeft = 2;
constexpr int kFirstTop = 22;
constexpr int kBoxHeight = 10;
constexpr int kBoxStep = 11;
// Lines closer than kBoxStep before a second column is taken: a column
// half the page wide cuts most texts.
constexpr int kTightBoxStep = 8;
constexpr int kButtonGap = 2;
constexpr int kButtonHeight = 13;
constexpr int kColumnGap = 2;
constexpr int kFieldWidth = 30;
constexpr int kLabelDrop = 1;  // labels beside a field sit level with its text
constexpr const char* kDigitsOnly = "\\d{0,9}";

// A number line: its label, the field, then the unit (a short word) in a
// fifth of the line.
void PlaceNumberLine(std::vector<PlacementRecord>* pTable, const CCheckBoxPage::Box& line, int nLeft, int nTop,
                     int nWidth, int nHeight) {
  const int nUnitWidth = nWidth / 5;
  const int nLabelWidth = nWidth - kFieldWidth - kColumnGap - nUnitWidth;
  const int nUnitLeft = nLeft + nLabelWidth + kFieldWidth + kColumnGap;
  pTable->push_back({line.nControlID, nLeft, nTop + kLabelDrop, nLabelWidth, nHeight, 0, 0, kFont8});
  pTable->push_back({line.nFieldID, nLeft + nLabelWidth, nTop, kFieldWidth, nHeight + 1, 0, 0, kFont8});
  pTable->push_back({line.nUnitID, nUnitLeft, nTop + kLabelDrop, nUnitWidth, nHeight, 0, 0, kFont8});
}

std::vector<PlacementRecord> BuildTable(const ClassLayout& layout, const std::vector<CCheckBoxPage::Box>& boxes) {
  std::vector<PlacementRecord> table;
  const int nBoxes = static_cast<int>(boxes.size());
  const int nRoom = layout.nButtonTop - kButtonGap - kFirstTop;
  // Portrait leaves 150 - 2 - 22 = 126 units: 15 boxes need 120 at the tight step and stay in one
  // column, 16 need 128 and take two.
  const int nColumns = nBoxes * kTightBoxStep > nRoom ? 2 : 1;
  const int nColumnWidth = (layout.nWidth - (nColumns - 1) * kColumnGap) / nColumns;
  const int nRows = (nBoxes + nColumns - 1) / nColumns;
  // Nine boxes on a landscape screen share 77 units, so the step drops to 77 / 9 = 8 and the box
  // height follows it, or the boxes would overlap. Without boxes nRows is 0 and the division is
  // skipped.
  const int nStep = nRows > 0 ? std::min(kBoxStep, nRoom / nRows) : kBoxStep;
  const int nHeight = std::min(kBoxHeight, nStep);
  for (int i = 0; i < nBoxes; ++i) {
    const int nLeft = kLeft + (i % nColumns) * (nColumnWidth + kColumnGap);
    const int nTop = kFirstTop + (i / nColumns) * nStep;
    if (boxes[i].nFieldID) {
      PlaceNumberLine(&table, boxes[i], nLeft, nTop, nColumnWidth, nHeight);
    } else {
      table.push_back({boxes[i].nControlID, nLeft, nTop, nColumnWidth, nHeight, 0, 0, kFont8});
    }
  }
  int nLeft = kLeft;
  for (const auto& [nID, nRole] : {std::pair{CCheckBoxPage::kIdCancel, kRoleCancel},
                                   std::pair{CCheckBoxPage::kIdBack, kRoleBack},
                                   std::pair{CCheckBoxPage::kIdNext, kRoleNext}}) {
    table.push_back({nID, nLeft, layout.nButtonTop, layout.nButtonWidth, kButtonHeight, nRole, 1, kFont8});
    nLeft += layout.nButtonStep;
  }
  // The tables are handed over as bare pointers without a length, so this empty record marks the
  // end.
  table.push_back({});
  return table;
}

}  // namespace

CCheckBoxPage::CCheckBoxPage(const QString& title, const QString& subtitle, const QPixmap& icon,
                             const std::vector<Box>& boxes, QWidget* pParent)
    : CWizardPage(pParent) {
  SetHeader(title, subtitle, icon, kSeparatorButtons);
  for (const Box& box : boxes) {
    if (box.nFieldID) {
      AddNumberField(box);
      continue;
    }
    auto* pBox = new QCheckBox(LoadQText(box.nTextID), this);
    // setChecked does not emit clicked, so UpdateControls, still pure virtual during construction,
    // is not reached from here.
    pBox->setChecked(box.dwValue != 0);
    connect(pBox, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    m_boxes[box.nControlID] = pBox;
    Frame().BindControl(box.nControlID, pBox);
  }
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pNext = buttons.pNext;
  // EndNext alone would end the page without storing the values, so OnNext takes its place.
  disconnect(m_pNext, &QPushButton::clicked, this, &CWizardPage::EndNext);
  connect(m_pNext, &QPushButton::clicked, this, &CCheckBoxPage::OnNext);

  for (size_t i = 0; i < m_tables.size(); ++i) m_tables[i] = BuildTable(kLayouts[i], boxes);
  SetPlacementTables(m_tables[0].data(), m_tables[1].data(), m_tables[2].data());
}

// m_pNumber holds a single field, so a page can have one number line at most.
void CCheckBoxPage::AddNumberField(const Box& line) {
  Frame().BindControl(line.nControlID, new QLabel(LoadQText(line.nTextID), this));
  m_pNumber = new QLineEdit(QString::number(static_cast<int32_t>(line.dwValue)), this);
  // Nine digits reach 999999999 at most, which fits int32_t. The field may be left empty, and
  // Number() then gives 0.
  m_pNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(kDigitsOnly), m_pNumber));
  m_pNumber->installEventFilter(this);
  connect(m_pNumber, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
  Frame().BindControl(line.nFieldID, m_pNumber);
  Frame().BindControl(line.nUnitID, new QLabel(LoadQText(line.nUnitID), this));
}

// Null for an unknown ID and for a number line, since only check boxes enter m_boxes; IsTicked
// then answers false.
QCheckBox* CCheckBoxPage::CheckBox(uint32_t nControlID) const {
  const auto it = m_boxes.find(nControlID);
  return it == m_boxes.end() ? nullptr : it->second;
}

bool CCheckBoxPage::IsTicked(uint32_t nControlID) const {
  const QCheckBox* pBox = CheckBox(nControlID);
  return pBox && pBox->isChecked();
}

int32_t CCheckBoxPage::Number() const { return m_pNumber ? m_pNumber->text().toInt() : 0; }

void CCheckBoxPage::showEvent(QShowEvent* event) {
  UpdateControls();
  CWizardPage::showEvent(event);
}

// Numbers are typed with the input panel, which comes up with the focus.
bool CCheckBoxPage::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pEvent->type() == QEvent::FocusIn) QGuiApplication::inputMethod()->show();
  return CWizardPage::eventFilter(pWatched, pEvent);
}

void CCheckBoxPage::OnNext() {
  StoreValues();
  EndNext();
}
