#include "picker/CFSComboBox.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

#include "picker/CFSImageLists.h"
#include "picker/CFSTreeCtrl.h"

namespace {

// What the string operations answer: the box holds no strings.
constexpr int kCbErr = -1;

}  // namespace

CFSComboBox::CFSComboBox(QWidget* pParent) : QComboBox(pParent) {
  setEditable(true);
  // Return in the edit field must not turn the text into an item.
  setInsertPolicy(QComboBox::NoInsert);
  // Typing in the edit field is an edit change as well; it is sent at once.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { emit Command(m_nID, kCbnEditChange); });
  OnCreate();
}

CFSComboBox::~CFSComboBox() { OnDestroy(); }

void CFSComboBox::SetFont(const QFont& font, bool bRedraw) {
  m_pFont = std::make_unique<QFont>(font);
  setFont(font);
  if (m_pTree) m_pTree->setFont(font);
  if (bRedraw) update();
}

int CFSComboBox::AddString(const QString&) { return kCbErr; }
int CFSComboBox::DeleteString(uint32_t) { return kCbErr; }
int CFSComboBox::InsertString(int, const QString&) { return kCbErr; }
int CFSComboBox::SelectString(int, const QString&) { return kCbErr; }
void CFSComboBox::ResetContent() {}

void CFSComboBox::FolderSelected(const QString& path) {
  m_strPath = path;
  HideTree();
  UpdateText();
}

void CFSComboBox::FileSelected(const QString& path) {
  m_strPath = path;
  HideTree();
  UpdateText();
}

void CFSComboBox::HideTree() {
  if (m_pTree) m_pTree->hide();
}

void CFSComboBox::SetInitParams(uint32_t dwFlags) { m_dwInitParams = dwFlags; }

void CFSComboBox::SetPath(const QString& path, bool bShow) {
  m_strPath = path;
  SetBoxText(path);
  if (!bShow) return;
  ShowTree();
  m_pTree->SetReportSelections(false);
  // A path whose folders are gone leaves the tree where the path stops; the
  // box keeps the text the user chose.
  (void)m_pTree->SelectPath(path.toStdString());
  m_pTree->SetReportSelections(true);
}

// The keyboard's open request toggles the tree; the box has no list.
void CFSComboBox::showPopup() { ToggleTree(); }

void CFSComboBox::CreateTree() {
  if (m_pTree) return;
  CFSImageLists::Get();
  m_rcDropDown = DropDownRect();
  m_pTree = new CFSTreeCtrl(this, &m_dwInitParams, parentWidget());
  m_pTree->setGeometry(m_rcDropDown);
  m_pTree->FillRoot();
  m_pTree->hide();
  m_pTree->SetReportSelections(true);
  if (m_pFont) m_pTree->setFont(*m_pFont);
}

void CFSComboBox::ShowTree() {
  CreateTree();
  // Layouts and a turned screen move the box after the tree was made.
  m_rcDropDown = DropDownRect();
  m_pTree->setGeometry(m_rcDropDown);
  m_pTree->show();
  m_pTree->raise();
  m_pTree->setFocus();
}

void CFSComboBox::ToggleTree() {
  CreateTree();
  if (m_pTree->isVisible()) {
    HideTree();
  } else {
    ShowTree();
  }
}

QRect CFSComboBox::GetArrowRect() const {
  const int nEdge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  QRect rect = this->rect().adjusted(nEdge, nEdge, -nEdge, -nEdge);
  rect.setLeft(rect.right() + 1 - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
  return rect;
}

void CFSComboBox::UpdateText() {
  SetBoxText(m_strPath);
  // Posted, so the parent reads the new text after this tap is over.
  QMetaObject::invokeMethod(this, [this, nID = m_nID] { emit Command(nID, kCbnEditChange); }, Qt::QueuedConnection);
}

void CFSComboBox::OnCreate() { SetBoxText(m_strPath); }

void CFSComboBox::OnDestroy() {
  m_pFont.reset();
  delete m_pTree.data();
}

void CFSComboBox::OnLButtonDown(const QPoint& point) {
  if (GetArrowRect().contains(point)) ToggleTree();
}

void CFSComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
  event->accept();
}

// Just below the box (overlapping its last line) down to the bottom of
// the parent, in the parent's coordinates; on the screen for a box
// without a parent.
QRect CFSComboBox::DropDownRect() const {
  const QWidget* pParent = parentWidget();
  QRect rect = pParent ? geometry() : QRect(mapToGlobal(QPoint(0, 0)), size());
  const int nBottom = pParent ? pParent->rect().bottom() : screen()->availableGeometry().bottom();
  rect.moveTop(rect.top() + height() - 1);
  rect.setBottom(nBottom);
  return rect;
}

void CFSComboBox::SetBoxText(const QString& text) { setEditText(text); }

CFSTreeCtrl* CFSComboBox::GetTree() const { return m_pTree; }
