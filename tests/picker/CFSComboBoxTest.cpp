/*
 * Drives the picker's combo box with synthetic mouse and key events and checks its text, its
 * drop-down tree and the commands it emits. The fixture puts the box on a shown page and records
 * each Command together with the text the box has at that moment. A tap in the tree has its
 * command posted, so the tests run Settle() before they count; a key press in the line edit is
 * reported at once. The tree is made on demand: GetTree() stays null until the arrow is tapped or
 * SetPath() is asked to select.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "picker/CFSComboBox.h"
#include "picker/CFSTreeCtrl.h"
#include "tests/picker/PickerTestDevice.h"

namespace {

constexpr uint32_t kPickerId = 1104;

// The box with its protected parts in reach.
class TestComboBox : public CFSComboBox {
 public:
  using CFSComboBox::CFSComboBox;
  using CFSComboBox::GetArrowRect;
  using CFSComboBox::GetTree;
};

// Both events go straight to the widget through sendEvent(), so their handlers have run when Tap()
// returns. Only what those handlers post still waits for Settle().
void Tap(QWidget* pWidget, QPoint point) {
  const QPointF global = pWidget->mapToGlobal(QPointF(point));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // The fifth argument lists the buttons still held after the event: the left one for the press,
  // none for the release.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(pWidget, &press);
  QApplication::sendEvent(pWidget, &release);
}

}  // namespace

class CFSComboBoxTest : public ::testing::Test {
 protected:
  // The fixed geometry is what the expected tree rectangle is worked out from. The page has to be
  // shown, because isVisible() is false for a child of a hidden parent.
  CFSComboBoxTest() {
    m_page.resize(240, 300);
    m_box.setGeometry(10, 40, 200, 24);
    m_box.SetDlgCtrlID(kPickerId);
    // Reading the text inside the handler, not later, is what lets a test prove that the box had
    // its new text before the command arrived.
    QObject::connect(&m_box, &CFSComboBox::Command, [this](uint32_t nID, uint32_t nCode) {
      m_commands.push_back({nID, nCode});
      m_textsSeen << m_box.currentText();
    });
    m_page.show();
  }

  void TapArrow() { Tap(&m_box, m_box.GetArrowRect().center()); }
  // Lets posted notifications arrive.
  static void Settle() { QCoreApplication::processEvents(); }
  // visualItemRect() is in viewport coordinates, so the item is scrolled into view first and the
  // events go to the viewport, not to the tree widget. Without the scroll a low item's centre
  // could lie outside the visible part.
  void TapItem(CFSTreeCtrl* pTree, QTreeWidgetItem* pItem) {
    pTree->scrollToItem(pItem);
    Tap(pTree->viewport(), pTree->visualItemRect(pItem).center());
  }

  PickerTestDevice m_device;
  QWidget m_page;
  // Declared after m_page and so destroyed before it: the box leaves its parent in time, and the
  // page does not try to delete a member as its child.
  TestComboBox m_box{&m_page};
  std::vector<std::pair<uint32_t, uint32_t>> m_commands;
  QStringList m_textsSeen;
};

// The combo box keeps no list of its own. The string calls answer -1 and the count stays 0,
// whatever the text shows.
TEST_F(CFSComboBoxTest, StartsWithTheRootAndHoldsNoStrings) {
  EXPECT_EQ(m_box.currentText(), "\\");
  EXPECT_EQ(m_box.GetInitParams(), kFSDefaultInitParams);
  EXPECT_EQ(m_box.AddString("x"), -1);
  EXPECT_EQ(m_box.InsertString(0, "x"), -1);
  EXPECT_EQ(m_box.DeleteString(0), -1);
  EXPECT_EQ(m_box.SelectString(-1, "x"), -1);
  m_box.ResetContent();
  EXPECT_EQ(m_box.count(), 0);
}

TEST_F(CFSComboBoxTest, OnlyTheArrowOpensAndClosesTheTree) {
  // A point near the left edge lies in the text part, away from the arrow.
  Tap(&m_box, QPoint(5, m_box.height() / 2));
  EXPECT_EQ(m_box.GetTree(), nullptr);
  TapArrow();
  CFSTreeCtrl* pTree = m_box.GetTree();
  ASSERT_NE(pTree, nullptr);
  EXPECT_TRUE(pTree->isVisible());
  EXPECT_EQ(pTree->parentWidget(), &m_page);
  // The tree overlaps the box's bottom edge by one pixel and reaches down to the end of the page:
  // the top is 40 + 24 - 1 = 63 and the height 300 - 63 = 237.
  EXPECT_EQ(pTree->geometry(), QRect(10, 40 + 24 - 1, 200, 300 - (40 + 24 - 1)));
  TapArrow();
  EXPECT_FALSE(pTree->isVisible());
  // Without this a posted command would still be waiting, and the check for none would prove
  // nothing.
  Settle();
  EXPECT_TRUE(m_commands.empty());
}

// The page and box are on the heap here because deleting the page must delete its children too.
// QPointer turns null when its object dies, so it can be asked about the tree afterwards.
TEST_F(CFSComboBoxTest, ClosingThePageTakesTheOpenTreeAlong) {
  auto* pPage = new QWidget;
  auto* pBox = new TestComboBox(pPage);
  pPage->show();
  pBox->SetPath("\\Windows", true);
  const QPointer<CFSTreeCtrl> pTree = pBox->GetTree();
  ASSERT_FALSE(pTree.isNull());
  delete pPage;
  EXPECT_TRUE(pTree.isNull());
}

TEST_F(CFSComboBoxTest, TappingAFolderPostsOneEditChangeAfterTheText) {
  TapArrow();
  CFSTreeCtrl* pTree = m_box.GetTree();
  TapItem(pTree, ChildNamed(pTree->GetRootItem(), "Windows"));
  EXPECT_EQ(m_box.currentText(), "\\Windows");
  EXPECT_EQ(m_box.GetPath(), "\\Windows");
  EXPECT_FALSE(pTree->isVisible());
  EXPECT_TRUE(m_commands.empty());  // posted, not sent
  Settle();
  ASSERT_EQ(m_commands.size(), 1u);
  EXPECT_EQ(m_commands[0], std::pair(kPickerId, CFSComboBox::kCbnEditChange));
  // One entry, already with the new path: the command came once and after the text was set.
  EXPECT_EQ(m_textsSeen, QStringList({"\\Windows"}));
}

TEST_F(CFSComboBoxTest, WithFilesListedOnlyAFileIsReported) {
  m_box.SetInitParams(kFSDefaultInitParams | kFSListFiles);
  m_box.SetPath("\\My Documents", true);
  CFSTreeCtrl* pTree = m_box.GetTree();
  // SetPath() has made the folder current and filled it, so its children can be looked up without
  // expanding it first.
  QTreeWidgetItem* documents = pTree->currentItem();
  TapItem(pTree, ChildNamed(documents, "Notes"));
  Settle();
  // With files listed, a tap on a folder neither reports nor closes the tree; the tap on the file
  // below does report.
  EXPECT_TRUE(m_commands.empty());
  EXPECT_TRUE(pTree->isVisible());
  TapItem(pTree, ChildNamed(documents, "report.txt"));
  Settle();
  EXPECT_EQ(m_textsSeen, QStringList({"\\My Documents\\report.txt"}));
}

TEST_F(CFSComboBoxTest, SetPathShowsThePathAndSelectsItOnlyWhenAskedTo) {
  m_box.SetPath("\\My Documents\\My Pictures", false);
  EXPECT_EQ(m_box.currentText(), "\\My Documents\\My Pictures");
  EXPECT_EQ(m_box.GetTree(), nullptr);

  // The path is matched without regard to case, and the tree's record keeps the spelling of the
  // store.
  m_box.SetPath("\\my documents\\notes", true);
  CFSTreeCtrl* pTree = m_box.GetTree();
  ASSERT_NE(pTree, nullptr);
  EXPECT_TRUE(pTree->isVisible());
  EXPECT_EQ(pTree->GetItemData(pTree->currentItem())->strPath, "\\My Documents\\Notes");

  // A path that is not found is still shown as text, while the tree keeps its former selection.
  m_box.SetPath("\\My Documents\\Gone", true);
  EXPECT_EQ(m_box.currentText(), "\\My Documents\\Gone");
  EXPECT_EQ(pTree->GetItemData(pTree->currentItem())->strPath, "\\My Documents\\Notes");
  Settle();
  EXPECT_TRUE(m_commands.empty());
}

TEST_F(CFSComboBoxTest, InitParamsAndFontReachATreeMadeLater) {
  QFont font = m_box.font();
  // Relative to the present size, so the new font differs from the default whatever that is.
  font.setPointSize(font.pointSize() + 5);
  m_box.SetFont(font, true);
  // These flags give 32x32 icons and list the hidden folder, so the two checks below show that the
  // tree made later received them.
  m_box.SetInitParams(0xF02);
  TapArrow();
  CFSTreeCtrl* pTree = m_box.GetTree();
  EXPECT_EQ(pTree->font().pointSize(), font.pointSize());
  EXPECT_EQ(pTree->iconSize(), QSize(32, 32));
  EXPECT_NE(ChildNamed(pTree->GetRootItem(), "Hidden"), nullptr);

  font.setPointSize(font.pointSize() + 1);
  // A tree that exists already takes the new font at once, even with false as the second argument.
  m_box.SetFont(font, false);
  EXPECT_EQ(pTree->font().pointSize(), font.pointSize());
}

// The key goes to the line edit, where it is added after the root's backslash, giving "\\a". There
// is no Settle() here: the command must have arrived by the time sendEvent() returns.
TEST_F(CFSComboBoxTest, TypingInTheBoxIsAnEditChangeToo) {
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(m_box.lineEdit(), &key);
  ASSERT_EQ(m_commands.size(), 1u);
  EXPECT_EQ(m_textsSeen, QStringList({"\\a"}));
  EXPECT_EQ(m_box.count(), 0);
}
