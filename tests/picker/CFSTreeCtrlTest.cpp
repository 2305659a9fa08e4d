/*
 * Checks the picker's folder tree, first its filter and sort rules on bare values, then a real
 * tree over the folders of PickerTestDevice. MakeTree() builds and fills a tree, and
 * RecordingNotify keeps what it reports when the selection changes. A folder's children are read
 * when it is expanded and dropped when it is collapsed, so the tests expand an item before they
 * look for children and look them up again after closing it. The expected lists name the device's
 * folders in full, so a folder added there changes them.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include "picker/CFSImageLists.h"
#include "picker/CFSTreeCtrl.h"
#include "picker/FSInitParams.h"
#include "picker/StockImages.h"
#include "platform/FileAttributes.h"
#include "tests/picker/PickerTestDevice.h"

using platform::kAttrDirectory;

TEST(CFSTreeCtrlFilter, ListsAnEntryOnlyWhenEveryAttributeItHasIsAllowed) {
  struct Case {
    uint32_t dwAttributes;
    uint32_t dwFlags;
    bool bListed;
  };
  // Most attributes come as a pair: one row where other flags are set and the entry stays out, one
  // where its own flag lets it in. The last two rows carry two attributes: a read-only hidden file
  // needs the flags for files, read-only and hidden entries together, and two of the three are not
  // enough.
  const Case cases[] = {
      {kAttrDirectory, kFSDefaultInitParams, true},
      {platform::kAttrArchive, kFSDefaultInitParams, false},
      {platform::kAttrArchive, kFSDefaultInitParams | kFSListFiles, true},
      {kAttrDirectory | platform::kAttrHidden, kFSDefaultInitParams, false},
      {kAttrDirectory | platform::kAttrHidden, kFSListHidden, true},
      {kAttrDirectory | platform::kAttrSystem, kFSListHidden | kFSListRom | kFSListReadOnly, false},
      {kAttrDirectory | platform::kAttrSystem, kFSListSystem, true},
      {kAttrDirectory | platform::kAttrInRom, kFSListSystem | kFSListHidden | kFSListReadOnly, false},
      {kAttrDirectory | platform::kAttrInRom, kFSListRom, true},
      {kAttrDirectory | platform::kAttrReadOnly, kFSDefaultInitParams, false},
      {kAttrDirectory | platform::kAttrReadOnly, kFSListReadOnly, true},
      {platform::kAttrReadOnly | platform::kAttrHidden, kFSListFiles | kFSListReadOnly, false},
      {platform::kAttrReadOnly | platform::kAttrHidden, kFSListFiles | kFSListReadOnly | kFSListHidden, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFSTreeCtrl::PassesFilter(c.dwAttributes, c.dwFlags), c.bListed)
        << std::hex << "attributes 0x" << c.dwAttributes << " flags 0x" << c.dwFlags;
  }
}

TEST(CFSTreeCtrlSort, FoldersComeFirstThenTextByCaseRule) {
  auto item = [](uint32_t nKind, const char* text) {
    FSTreeItem record;
    record.nKind = nKind;
    record.strText = text;
    return record;
  };
  const FSTreeItem folderZ = item(FSTreeItem::kFolder, "zeta");
  const FSTreeItem fileA = item(FSTreeItem::kFile, "Alpha");
  const FSTreeItem lowerA = item(FSTreeItem::kFolder, "alpha");
  const FSTreeItem upperB = item(FSTreeItem::kFolder, "Beta");
  // The kind is compared before the text, so the folder "zeta" precedes the file "Alpha" under
  // either case rule.
  EXPECT_TRUE(CFSTreeCtrl::SortsBefore(folderZ, fileA, 0));
  EXPECT_FALSE(CFSTreeCtrl::SortsBefore(fileA, folderZ, kFSSortNoCase));
  EXPECT_TRUE(CFSTreeCtrl::SortsBefore(lowerA, upperB, kFSSortNoCase));
  EXPECT_TRUE(CFSTreeCtrl::SortsBefore(upperB, lowerA, 0));  // 'B' before 'a' by code
}

class CFSTreeCtrlTest : public ::testing::Test {
 protected:
  // The tree gets a pointer to m_dwFlags, not a value, so the member is set before the tree is
  // built and has to outlive it. A second call destroys the former tree, and with it all items and
  // records taken from it.
  CFSTreeCtrl& MakeTree(uint32_t dwFlags) {
    m_dwFlags = dwFlags;
    m_pTree = std::make_unique<CFSTreeCtrl>(&m_notify, &m_dwFlags, &m_parent);
    m_pTree->FillRoot();
    // Switched on only after FillRoot(), so that a test starts with an empty record and sees just
    // its own selections.
    m_pTree->SetReportSelections(true);
    return *m_pTree;
  }
  QTreeWidgetItem* Root() const { return m_pTree->GetRootItem(); }
  // Returns the item it was given, so a lookup, the expansion that reads the folder and the use of
  // the result fit in one expression.
  QTreeWidgetItem* Expanded(QTreeWidgetItem* pItem) {
    m_pTree->expandItem(pItem);
    return pItem;
  }

  PickerTestDevice m_device;
  QWidget m_parent;
  RecordingNotify m_notify;
  uint32_t m_dwFlags = kFSDefaultInitParams;
  // Declared last and so destroyed first, while the parent, the recorder and the flags it points
  // to still exist. The parent then has no child left to delete a second time.
  std::unique_ptr<CFSTreeCtrl> m_pTree;
};

TEST_F(CFSTreeCtrlTest, DefaultFlagsListVisibleFoldersSortedWithoutRegardToCase) {
  CFSTreeCtrl& tree = MakeTree(kFSDefaultInitParams);
  EXPECT_EQ(Root()->text(0), "My Device");
  // The hidden, system, ROM and read-only folders are on the device but not listed. "beta" between
  // "Alpha" and "Empty" shows that case is ignored.
  EXPECT_EQ(ChildTexts(Root()),
            QStringList({"Alpha", "beta", "Empty", "My Documents", "OnlyFiles", "Program Files", "Windows", "zeta"}));
  EXPECT_EQ(tree.GetCurrentItem(), Root());
  EXPECT_EQ(tree.iconSize(), QSize(16, 16));
  EXPECT_TRUE(m_notify.reports.isEmpty());  // filling the root reports nothing
}

TEST_F(CFSTreeCtrlTest, HighResolutionFlagsListFlaggedFoldersWithLargeImages) {
  // A name in the registry takes the place of "My Device" as the root's text.
  SetRegistryText(platform::kHKeyLocalMachine, "Ident", "Name", "Pat Test");
  CFSTreeCtrl& tree = MakeTree(0xF02);
  EXPECT_EQ(Root()->text(0), "Pat Test");
  // All four flagged folders appear now. The order is by character code, so "beta" and "zeta" come
  // after every name with a capital.
  EXPECT_EQ(ChildTexts(Root()), QStringList({"Alpha", "Empty", "Hidden", "My Documents", "OnlyFiles", "Program Files",
                                             "ReadOnly", "Rom", "System", "Windows", "beta", "zeta"}));
  EXPECT_EQ(tree.iconSize(), QSize(32, 32));
}

TEST_F(CFSTreeCtrlTest, FoldersAreReadWhenOpenedAndForgottenWhenClosed) {
  CFSTreeCtrl& tree = MakeTree(kFSDefaultInitParams);
  QTreeWidgetItem* documents = ChildNamed(Root(), "My Documents");
  ASSERT_NE(documents, nullptr);
  // An unread folder with something to show holds one child without a record, which gives it an
  // expand button before its contents are known.
  ASSERT_EQ(documents->childCount(), 1);
  EXPECT_EQ(tree.GetItemData(documents->child(0)), nullptr);  // the placeholder
  EXPECT_FALSE(tree.GetItemData(documents)->bFilled);
  // Nothing that passes the filter: no expand button.
  EXPECT_EQ(ChildNamed(Root(), "Empty")->childCount(), 0);
  EXPECT_EQ(ChildNamed(Root(), "OnlyFiles")->childCount(), 0);

  Expanded(documents);
  EXPECT_TRUE(tree.GetItemData(documents)->bFilled);
  EXPECT_EQ(ChildTexts(documents), QStringList({"My Pictures", "Notes"}));
  EXPECT_EQ(tree.GetItemData(documents->child(0))->strPath, "\\My Documents\\My Pictures");

  // Made after the folder was read, so it can only turn up if closing and opening reads the folder
  // again.
  std::filesystem::create_directories(m_device.StorePath("My Documents/Later"));
  Expanded(ChildNamed(documents, "Notes"));
  tree.collapseItem(documents);
  // The real children are gone and a single placeholder is back, so item pointers into a closed
  // folder must not be kept.
  ASSERT_EQ(documents->childCount(), 1);
  EXPECT_EQ(tree.GetItemData(documents->child(0)), nullptr);
  EXPECT_FALSE(tree.GetItemData(documents)->bFilled);
  Expanded(documents);
  EXPECT_EQ(ChildTexts(documents), QStringList({"Later", "My Pictures", "Notes"}));
  EXPECT_TRUE(m_notify.reports.isEmpty());
}

TEST_F(CFSTreeCtrlTest, FilesFollowFoldersAndLoseTheirExtensionUnlessKept) {
  for (const auto& [dwFlags, expected] :
       {std::pair{(kFSDefaultInitParams & ~kFSKeepExtensions) | kFSListFiles,
                  QStringList({"My Pictures", "Notes", "report"})},
        std::pair{kFSDefaultInitParams | kFSListFiles, QStringList({"My Pictures", "Notes", "report.txt"})}}) {
    m_device.WriteStoreFile("My Documents/.profile", "");
    CFSTreeCtrl& tree = MakeTree(dwFlags);
    QTreeWidgetItem* documents = Expanded(ChildNamed(Root(), "My Documents"));
    QStringList withProfile = expected;
    // Position 2 is behind the two folders and before "report", since '.' sorts before letters.
    // That puts the report at index 3 below.
    withProfile.insert(2, ".profile");  // nothing would be left of its name
    EXPECT_EQ(ChildTexts(documents), withProfile);
    const FSTreeItem* report = tree.GetItemData(documents->child(3));
    EXPECT_EQ(report->nKind, FSTreeItem::kFile);
    // For a file the record's path is that of the containing folder and the name is kept apart,
    // with its extension even when the text hides it. For a folder the path includes its own name.
    EXPECT_EQ(report->strPath, "\\My Documents");
    EXPECT_EQ(report->strName, "report.txt");
    EXPECT_EQ(ChildNamed(Root(), "OnlyFiles")->childCount(), 1);  // now it has an entry to show
  }
}

TEST_F(CFSTreeCtrlTest, SpecialFoldersGetTheirOwnImagesOnlyWhenAskedFor) {
  CFSTreeCtrl& special = MakeTree(kFSDefaultInitParams | kFSSpecialFolderIcons);
  QTreeWidgetItem* documents = Expanded(ChildNamed(Root(), "My Documents"));
  // Gives the normal and the selected image as one pair. It holds the tree by reference and is
  // usable only until the next MakeTree().
  const auto images = [&special](const QTreeWidgetItem* pItem) {
    const FSTreeItem* record = special.GetItemData(pItem);
    return std::pair{record->nImage, record->nSelectedImage};
  };
  EXPECT_EQ(images(Root()), std::pair(int(kImageDevice), int(kImageDeviceOpen)));
  // Special folders use one image for both states; the root and plain folders have a separate open
  // one.
  EXPECT_EQ(images(documents), std::pair(int(kImageMyDocuments), int(kImageMyDocuments)));
  EXPECT_EQ(images(ChildNamed(documents, "My Pictures")), std::pair(int(kImageMyPictures), int(kImageMyPictures)));
  EXPECT_EQ(images(ChildNamed(documents, "Notes")), std::pair(int(kImageFolder), int(kImageFolderOpen)));
  EXPECT_EQ(images(ChildNamed(Root(), "Windows")), std::pair(int(kImageWindows), int(kImageWindows)));
  EXPECT_EQ(images(ChildNamed(Root(), "Program Files")),
            std::pair(int(kImageProgramFiles), int(kImageProgramFiles)));

  // Replaces the first tree, so neither `special` nor `documents` may be used from here on.
  CFSTreeCtrl& plain = MakeTree(kFSDefaultInitParams & ~kFSSpecialFolderIcons);
  const FSTreeItem* record = plain.GetItemData(ChildNamed(Root(), "My Documents"));
  EXPECT_EQ(std::pair(record->nImage, record->nSelectedImage), std::pair(int(kImageFolder), int(kImageFolderOpen)));
}

TEST_F(CFSTreeCtrlTest, SelectPathOpensTheWayWithoutRegardToCase) {
  CFSTreeCtrl& tree = MakeTree(kFSDefaultInitParams);
  tree.SetReportSelections(false);
  // The path differs from the store in case and ends in a backslash; both must be accepted.
  ASSERT_TRUE(tree.SelectPath("\\my documents\\MY PICTURES\\"));
  QTreeWidgetItem* pictures = tree.currentItem();
  EXPECT_EQ(tree.GetItemData(pictures)->strPath, "\\My Documents\\My Pictures");
  EXPECT_TRUE(pictures->parent()->isExpanded());
  // Selecting also reads the folder itself, not just those on the way to it.
  EXPECT_TRUE(tree.GetItemData(pictures)->bFilled);

  // A failed search returns false and leaves the current item where it was.
  EXPECT_FALSE(tree.SelectPath("\\My Documents\\Nowhere"));
  EXPECT_EQ(tree.currentItem(), pictures);
  EXPECT_FALSE(tree.SelectPath("\\Hidden"));  // not listed under these flags
  ASSERT_TRUE(tree.SelectPath("\\"));
  EXPECT_EQ(tree.currentItem(), Root());
  EXPECT_TRUE(m_notify.reports.isEmpty());
}

TEST_F(CFSTreeCtrlTest, SelectionsReportFoldersOrOnlyFiles) {
  CFSTreeCtrl& folders = MakeTree(kFSDefaultInitParams);
  folders.setCurrentItem(ChildNamed(Root(), "Windows"));
  EXPECT_EQ(m_notify.reports, QStringList({"folder \\Windows"}));

  // Both trees report to the same recorder, so the first one's entry has to go before the second
  // is checked.
  m_notify.reports.clear();
  CFSTreeCtrl& files = MakeTree(kFSDefaultInitParams | kFSListFiles);
  QTreeWidgetItem* documents = Expanded(ChildNamed(Root(), "My Documents"));
  files.setCurrentItem(documents);
  EXPECT_TRUE(m_notify.reports.isEmpty());
  files.setCurrentItem(ChildNamed(documents, "report.txt"));
  // The report joins the folder path and the name that the record keeps apart.
  EXPECT_EQ(m_notify.reports, QStringList({"file \\My Documents\\report.txt"}));
}

TEST_F(CFSTreeCtrlTest, OpeningOrClosingSelectsWhenAskedFor) {
  CFSTreeCtrl& tree = MakeTree(kFSDefaultInitParams | kFSSelectOnToggle);
  // Expanding alone makes the folder current and reports it, once. No item is selected by hand
  // here.
  QTreeWidgetItem* documents = Expanded(ChildNamed(Root(), "My Documents"));
  EXPECT_EQ(tree.currentItem(), documents);
  EXPECT_EQ(m_notify.reports, QStringList({"folder \\My Documents"}));
}

TEST_F(CFSTreeCtrlTest, ClosingAFolderAboveTheSelectionMovesTheSelectionUp) {
  CFSTreeCtrl& tree = MakeTree(kFSDefaultInitParams);
  // Reports are off while the selection is prepared, so that the one found at the end can only
  // come from closing the folder.
  tree.SetReportSelections(false);
  ASSERT_TRUE(tree.SelectPath("\\My Documents\\Notes"));
  tree.SetReportSelections(true);
  QTreeWidgetItem* documents = ChildNamed(Root(), "My Documents");
  tree.collapseItem(documents);
  // Closing discards the selected child, so the selection has to move to an item that remains: the
  // folder being closed.
  EXPECT_EQ(tree.currentItem(), documents);
  EXPECT_EQ(m_notify.reports, QStringList({"folder \\My Documents"}));
}
