#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "app/Cfg.h"
#include "app/SizeText.h"
#include "platform/ErrorCodes.h"
#include "platform/TestHooks.h"
#include "storage/FSUtil.h"
#include "tests/FatImageTools.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/frame/CVolumeChooserPage.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/format/CDlg_Format.h"

namespace {

using Page = CDlg_Format;
using Rows = std::vector<std::pair<std::string, std::string>>;

// Casts with qobject_cast, which gives null for a control of another class; the failure logged
// here then names the id.
template <typename T>
T* Get(const Page& page, uint32_t nID) {
  T* control = qobject_cast<T*>(page.Control(nID));
  EXPECT_NE(control, nullptr) << nID;
  return control;
}

std::vector<std::string> Items(const QComboBox& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.count(); ++i) items.push_back(list.itemText(i).toStdString());
  return items;
}

// Looks the volume up again at each call, so the text follows a format: the first test takes it
// once before and once after. The volume must be one that can be found, as the result is used at
// once.
std::string SizeOf(const char* volume) {
  return FormatSize(CFSUtil::FindVolumeByFolder(volume)->qwTotalBytes, false, true);
}

// Builds the step for the chooser page. The name is captured by value because the step runs later,
// when the caller's argument is gone. A step returns true when it is finished with its page.
PageScript::Step Choose(const std::string& volume) {
  return PageScript::On<CVolumeChooserPage>([volume](CVolumeChooserPage& page) {
    // Sets the state of each row, not just the wanted one, so a row that was selected beforehand
    // is cleared.
    for (int row = 0; row < page.List()->GetItemCount(); ++row)
      page.List()->topLevelItem(row)->setSelected(page.List()->GetItemText(row, 0).toStdString() == volume);
    page.NextButton()->click();
    return true;
  });
}

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    // Declines the shortcut offer of the launcher, which has nothing to do with formatting.
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
    // Agrees to the question whether the volume may be destroyed; a test that formats needs this
    // to get past it.
    m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  }

  // The boxes of the format page, in order, as "title: text".
  std::vector<std::string> FormatBoxes() const {
    // The shortcut question is dropped by its id, so the counts and positions the tests check hold
    // whether or not it was asked.
    std::vector<std::string> boxes;
    for (const MessageBoxRequest& box : m_boxes.Asked())
      if (box.nRememberID != CShellIntegration::kRememberID)
        boxes.push_back(box.title.toStdString() + ": " + box.text.toStdString());
    return boxes;
  }

  // Declared before the boxes, so the device is built first and destroyed last.
  DemoDevice m_device;
  ScriptedMessageBoxes m_boxes;
};

TEST_F(FormatTest, FormatsTheChosenCardWithTheChosenFileSystem) {
  CKlemmickDlg launcher;
  m_boxes.Answer(kBoxSuccess, 0, kBoxResultClose);
  const std::string sizeBefore = SizeOf("Storage Card2");
  Rows report;
  std::string forward;

  const auto format = PageScript::On<Page>([&](Page& page) {
    EXPECT_EQ(page.Subtitle().toStdString(), "Format settings for \"Storage Card2\"");
    auto* fatType = Get<QComboBox>(page, Page::kIdFATType);
    auto* clusterSize = Get<QComboBox>(page, Page::kIdClusterSize);
    auto* rootCheck = Get<QCheckBox>(page, Page::kIdRootEntriesCheck);
    auto* rootEntries = Get<QLineEdit>(page, Page::kIdRootEntries);
    auto* next = Get<QPushButton>(page, Page::kIdNext);
    EXPECT_EQ(Items(*fatType), (std::vector<std::string>{"FAT12", "FAT16", "FAT32"}));
    const std::vector<std::string> clusters = Items(*clusterSize);
    EXPECT_EQ(clusters.size(), 8u);
    EXPECT_EQ(clusters.front(), "1 sector, 512B");
    EXPECT_EQ(clusters[1], "2 sectors, 1K");
    EXPECT_EQ(clusters.back(), "128 sectors, 64K");
    // The card as it is: FAT32 of one sector per cluster, quick by default.
    EXPECT_EQ(fatType->currentText().toStdString(), "FAT32");
    EXPECT_EQ(clusterSize->currentIndex(), 0);
    EXPECT_TRUE(Get<QCheckBox>(page, Page::kIdQuick)->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(page, Page::kIdLowLevel)->isChecked());
    EXPECT_EQ(Get<QPushButton>(page, Page::kIdFormat)->text().toStdString(), "Format \"Storage Card2\"");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(rootEntries->isEnabled());
    auto* sizeText = Get<QLabel>(page, Page::kIdSizeText);
    EXPECT_FALSE(sizeText->isEnabled());
    Get<QCheckBox>(page, Page::kIdVolumeSizeCheck)->click();
    EXPECT_TRUE(sizeText->isEnabled());
    Get<QLineEdit>(page, Page::kIdVolumeSize)->setText("4096");
    EXPECT_EQ(sizeText->text().toStdString(), "sectors (2.00 MB)");
    Get<QCheckBox>(page, Page::kIdVolumeSizeCheck)->click();

    fatType->setCurrentIndex(1);
    clusterSize->setCurrentIndex(2);
    Get<QCheckBox>(page, Page::kIdLowLevel)->setChecked(true);
    rootCheck->click();
    EXPECT_TRUE(rootEntries->isEnabled());
    rootEntries->setText("256");
    Get<QPushButton>(page, Page::kIdFormat)->click();

    EXPECT_TRUE(page.Formatted());
    EXPECT_TRUE(next->isEnabled());
    // Filled again from the card as it is now.
    EXPECT_EQ(fatType->currentText().toStdString(), "FAT16");
    EXPECT_EQ(clusterSize->currentText().toStdString(), "4 sectors, 2K");
    next->click();
    return true;
  });
  const auto showReport = PageScript::On<CReportPage>([&](CReportPage& page) {
    if (!page.IsFilled()) return false;
    EXPECT_EQ(page.Subtitle().toStdString(), "Format report for volume \"Storage Card2\"");
    for (const ReportRow& row : page.Rows()) report.emplace_back(row.label.toStdString(), row.value.toStdString());
    forward = page.ForwardButton()->text().toStdString();
    page.EndNext();
    return true;
  });
  PageScript script({Choose("Storage Card2"), format, showReport});
  EXPECT_EQ(launcher.LaunchAction(kActFormat), 1);
  EXPECT_TRUE(script.Done());

  EXPECT_EQ(FormatBoxes(),
            (std::vector<std::string>{
                "Warning: Warning! Volume \"Storage Card2\" is about to be formatted. All data and files on the volume "
                "will be permanently destroyed. Are you sure you want to continue?",
                "Success: Volume \"Storage Card2\" was successfully formatted. Tap \"Next\" for a detailed report."}));
  EXPECT_EQ(forward, "Ok");
  EXPECT_EQ(report, (Rows{{"Volume name", "Storage Card2"},
                          {"Physical format successfull", "Yes"},
                          {"Logical format successfull", "Yes"},
                          {"Usable size before format", sizeBefore},
                          {"Usable size after format", SizeOf("Storage Card2")},
                          {"File system before format", "FAT32"},
                          {"File system after format", "FAT16"},
                          {"Cluster size before format", "0.50 KB"},
                          {"Cluster size after format", "2.00 KB"}}));
  // The volume size field held a small size, but its box was not ticked.
  EXPECT_GT(CFSUtil::FindVolumeByFolder("Storage Card2")->qwTotalBytes, uint64_t{60} << 20);

  EXPECT_TRUE(platform::host::HostDevice::Close());
  const std::string image = m_device.CardImage("card2.img");
  const fatimage::CommandResult fsck = fatimage::Check(image);
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  const std::string info = fatimage::Run("minfo -i " + fatimage::Quote(image)).output;
  EXPECT_NE(info.find("disk type=\"FAT16"), std::string::npos) << info;
  EXPECT_NE(info.find("cluster size: 4 sectors"), std::string::npos) << info;
  EXPECT_NE(info.find("max available root directory slots: 256"), std::string::npos) << info;
  EXPECT_TRUE(fatimage::ListTree(image).empty());
}

// A refused format leaves the page open and the card as it was; so does a
// format without a cluster size to send.
TEST_F(FormatTest, FailedFormatShowsTheReasonAndChangesNothing) {
  CKlemmickDlg launcher;
  m_boxes.Answer(kBoxWarning, 0, kBoxResultClose);
  const std::string image = m_device.CardImage("card1.img");
  const std::string before = fatimage::ReadHostFile(image);
  platform::TestHooks::FailRequest("DeviceIo::0x70220", platform::kErrorAccessDenied);

  const auto format = PageScript::On<Page>([&](Page& page) {
    auto* clusterSize = Get<QComboBox>(page, Page::kIdClusterSize);
    auto* formatButton = Get<QPushButton>(page, Page::kIdFormat);
    const int nCluster = clusterSize->currentIndex();
    clusterSize->setCurrentIndex(-1);
    formatButton->click();
    EXPECT_EQ(FormatBoxes().size(), 1u);  // only the question
    clusterSize->setCurrentIndex(nCluster);
    formatButton->click();
    EXPECT_FALSE(page.Formatted());
    EXPECT_FALSE(Get<QPushButton>(page, Page::kIdNext)->isEnabled());
    page.EndCancel();
    return true;
  });
  PageScript script({Choose("Storage Card"), format});
  launcher.LaunchAction(kActFormat);
  EXPECT_TRUE(script.Done());

  const std::vector<std::string> boxes = FormatBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2],
            "Error: Failed to format volume \"Storage Card\". Reason for the failure: \"Access is denied.\".");
  EXPECT_EQ(m_boxes.Asked().back().subtitle.toStdString(), "Failed to format the volume");
  EXPECT_TRUE(platform::host::HostDevice::Close());
  EXPECT_TRUE(fatimage::ReadHostFile(image) == before);
}

TEST_F(FormatTest, VolumeWithoutRawDeviceCannotBeFormatted) {
  CKlemmickDlg launcher;
  // The box comes up while the page is being constructed, so its answer has to be scripted before
  // the next line.
  m_boxes.Answer(kBoxWarning, Page::kUnsupportedRememberID, kBoxResultClose);
  Page page("Built-in Storage");
  ASSERT_EQ(FormatBoxes().size(), 1u);
  EXPECT_EQ(FormatBoxes()[0],
            "Warning!: Volume \"Built-in Storage\" is not a supported file system and cannot be formatted.");
  EXPECT_EQ(m_boxes.Asked().back().subtitle.toStdString(), "Low-level access not available");
  for (uint32_t nID : {Page::kIdFormat, Page::kIdFATType, Page::kIdClusterSize, Page::kIdVolumeSize,
                       Page::kIdRootEntries, Page::kIdNext})
    EXPECT_FALSE(page.Control(nID)->isEnabled()) << nID;
  // The list is empty as well as disabled: no file system is offered for such a volume.
  EXPECT_EQ(Get<QComboBox>(page, Page::kIdFATType)->count(), 0);
}

}  // namespace
