#include "ui/frame/CCheckBoxPage.h"

#include <QCheckBox>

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
constexpr ClassLayout kLayouts[] = {{156, 150, 50, 53}, {209, 101, 66, 71}, {156, 101, 50, 53}};
constexpr int kLeft = 2;
constexpr int kFirstTop = 22;
constexpr int kBoxHeight = 10;
constexpr int kBoxStep = 11;
constexpr int kButtonHeight = 13;

std::vector<PlacementRecord> BuildTable(const ClassLayout& layout, const std::vector<CCheckBoxPage::Box>& boxes) {
  std::vector<PlacementRecord> table;
  int nTop = kFirstTop;
  for (const CCheckBoxPage::Box& box : boxes) {
    table.push_back({box.nControlID, kLeft, nTop, layout.nWidth, kBoxHeight, 0, 0, kFont8});
    nTop += kBoxStep;
  }
  int nLeft = kLeft;
  for (const auto& [nID, nRole] : {std::pair{CCheckBoxPage::kIdCancel, kRoleCancel},
                                   std::pair{CCheckBoxPage::kIdBack, kRoleBack},
                                   std::pair{CCheckBoxPage::kIdNext, kRoleNext}}) {
    table.push_back({nID, nLeft, layout.nButtonTop, layout.nButtonWidth, kButtonHeight, nRole, 1, kFont8});
    nLeft += layout.nButtonStep;
  }
  table.push_back({});
  return table;
}

}  // namespace

CCheckBoxPage::CCheckBoxPage(const QString& title, const QString& subtitle, const QPixmap& icon,
                             const std::vector<Box>& boxes, QWidget* pParent)
    : CWizardPage(pParent) {
  SetHeader(title, subtitle, icon, kSeparatorButtons);
  for (const Box& box : boxes) {
    auto* pBox = new QCheckBox(LoadQText(box.nTextID), this);
    pBox->setChecked(box.dwValue != 0);
    connect(pBox, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    m_boxes[box.nControlID] = pBox;
    Frame().BindControl(box.nControlID, pBox);
  }
  const NavigationButtons buttons = CreateNavigationButtons();
  m_pNext = buttons.pNext;
  disconnect(m_pNext, &QPushButton::clicked, this, &CWizardPage::EndNext);
  connect(m_pNext, &QPushButton::clicked, this, &CCheckBoxPage::OnNext);
  Frame().BindControl(kIdCancel, buttons.pCancel);
  Frame().BindControl(kIdBack, buttons.pBack);
  Frame().BindControl(kIdNext, m_pNext);

  for (size_t i = 0; i < m_tables.size(); ++i) m_tables[i] = BuildTable(kLayouts[i], boxes);
  Frame().SetResourceTable(m_tables[0].data());
  Frame().RegisterTables(kTableClass1 | kTableClass2 | kTableClass5,
                         {m_tables[0].data(), m_tables[1].data(), nullptr, nullptr, m_tables[2].data()});
  ApplyPlacement();
}

QCheckBox* CCheckBoxPage::CheckBox(uint32_t nControlID) const {
  const auto it = m_boxes.find(nControlID);
  return it == m_boxes.end() ? nullptr : it->second;
}

bool CCheckBoxPage::IsTicked(uint32_t nControlID) const {
  const QCheckBox* pBox = CheckBox(nControlID);
  return pBox && pBox->isChecked();
}

void CCheckBoxPage::showEvent(QShowEvent* event) {
  UpdateControls();
  CWizardPage::showEvent(event);
}

void CCheckBoxPage::OnNext() {
  StoreValues();
  EndNext();
}
