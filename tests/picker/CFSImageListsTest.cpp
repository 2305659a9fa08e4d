/*
 * Checks how a path is turned into an index in the shared image lists: by its extension and the
 * icon registered for it, by the target if it is a shortcut, or as the plain file image when
 * nothing fits. The fixture writes one-colour pictures and registry entries, then recognises an
 * extracted icon by its centre pixel. New images are appended, so the tests take the count
 * beforehand and expect indexes relative to it, never absolute ones. Whether an answer was cached
 * shows in whether a second request returns the same index or a new one.
 */
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "picker/CFSImageLists.h"
#include "picker/FSInitParams.h"
#include "picker/StockImages.h"
#include "tests/picker/PickerTestDevice.h"

using platform::kHKeyClassesRoot;

// The image lists live for the whole process, so every test registers
// file types of its own.
class CFSImageListsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kFlags = kFSDefaultInitParams;

  // A picture file on the device, one colour all over.
  void WritePicture(const std::string& relative, QColor colour) {
    // Neither 16 nor 32 pixels wide, so an image of the right size in a list cannot be the picture
    // unchanged.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    m_device.WriteStoreFile(relative, bytes.toStdString());
  }
  // Links two keys. For ".cch" the extension key gets the text "cchfile", and
  // "cchfile\\DefaultIcon" gets the icon source.
  static void RegisterType(const std::string& extension, const std::string& iconSource) {
    SetRegistryText(kHKeyClassesRoot, extension, "", extension.substr(1) + "file");
    SetRegistryText(kHKeyClassesRoot, extension.substr(1) + "file\\DefaultIcon", "", iconSource);
  }
  // The middle is far from the edges, where resizing may blend colours. A null image gives an
  // invalid colour, which equals none of those expected here.
  static QColor Centre(int nImage, bool bSmall) {
    const QImage image = CFSImageLists::Get().GetImage(nImage, bSmall).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

  PickerTestDevice m_device;
  CFSImageLists& m_lists = CFSImageLists::Get();
};

TEST_F(CFSImageListsTest, StockImagesComeFirstInBothSizes) {
  ASSERT_GE(m_lists.GetImageCount(), kStockImageCount);
  EXPECT_EQ(m_lists.GetImage(kImageDevice, true).size(), QSize(16, 16));
  EXPECT_EQ(m_lists.GetImage(kImageDevice, false).size(), QSize(32, 32));
  // The count is one past the last valid index and must give a null image.
  EXPECT_TRUE(m_lists.GetImage(m_lists.GetImageCount(), true).isNull());
}

TEST_F(CFSImageListsTest, DefaultIconIsExtractedOnceAndCachedByExactExtension) {
  WritePicture("Windows/cached.png", Qt::red);
  RegisterType(".cch", "\\Windows\\cached.png,0");
  // The count before the call is also the index the next image added will get.
  const int nBefore = m_lists.GetImageCount();
  const int nImage = m_lists.GetFileImage("\\My Documents\\one.cch", kFlags);
  EXPECT_EQ(nImage, nBefore);
  EXPECT_EQ(Centre(nImage, true), QColor(Qt::red));
  EXPECT_EQ(Centre(nImage, false), QColor(Qt::red));
  EXPECT_EQ(m_lists.GetImage(nImage, false).size(), QSize(32, 32));

  // The new source names a picture that was not written. Getting the old index back, with only one
  // image added, shows that the registry was not asked again.
  RegisterType(".cch", "\\Windows\\elsewhere.png,0");  // the cache answers now
  EXPECT_EQ(m_lists.GetFileImage("\\two.cch", kFlags), nImage);
  EXPECT_EQ(m_lists.GetImageCount(), nBefore + 1);
  // The registry ignores case, the cache does not.
  RegisterType(".cch", "\\Windows\\cached.png,0");
  // The good source is registered again first, because ".CCH" misses the cache and has to be
  // extracted anew. One image was added before, so this one lands at nBefore + 1.
  EXPECT_EQ(m_lists.GetFileImage("\\three.CCH", kFlags), nBefore + 1);
}

TEST_F(CFSImageListsTest, MissingOrMalformedTypesGiveThePlainFileImage) {
  WritePicture("Windows/plain.png", Qt::blue);
  // The picture exists, so only the missing comma and index can be the reason for the plain image.
  RegisterType(".nocomma", "\\Windows\\plain.png");
  SetRegistryText(kHKeyClassesRoot, ".noicon", "", "noiconfile");
  const int nBefore = m_lists.GetImageCount();
  // In turn: no extension, a dot in the folder name only, an extension without a registry entry, a
  // type without an icon, and an icon source without an index. None of them may add an image.
  for (const char* path : {"\\README", "\\My.Folder\\README", "\\a.unregistered", "\\a.noicon", "\\a.nocomma"})
    EXPECT_EQ(m_lists.GetFileImage(path, kFlags), kImageFile) << path;
  EXPECT_EQ(m_lists.GetImageCount(), nBefore);
}

TEST_F(CFSImageListsTest, TypesThatNameTheFileItselfAreNotCached) {
  WritePicture("My Documents/green.own", Qt::green);
  // "%1" stands for the file being shown, so the icon belongs to that file and not to its type. A
  // cached one would be wrong for the next file, hence a new index on each request, even for the
  // same path.
  RegisterType(".own", "%1");
  const int nFirst = m_lists.GetFileImage("\\My Documents\\green.own", kFlags);
  EXPECT_EQ(Centre(nFirst, true), QColor(Qt::green));
  EXPECT_EQ(m_lists.GetFileImage("\\My Documents\\green.own", kFlags), nFirst + 1);
}

TEST_F(CFSImageListsTest, UnreadableIconsFallBackToTheShellIconCachedExceptForPrograms) {
  // The file exists but holds no picture, so extraction fails for both types and the shell's icon
  // is added instead.
  m_device.WriteStoreFile("Windows/tool.exe", "not a picture");
  RegisterType(".doc", "\\Windows\\tool.exe,-2");
  RegisterType(".exe", "\\Windows\\tool.exe,0");
  const int nBefore = m_lists.GetImageCount();
  const int nDocument = m_lists.GetFileImage("\\a.doc", kFlags);
  EXPECT_EQ(nDocument, nBefore);
  EXPECT_EQ(m_lists.GetFileImage("\\b.doc", kFlags), nDocument);
  const int nProgram = m_lists.GetFileImage("\\Windows\\tool.exe", kFlags);
  EXPECT_EQ(nProgram, nBefore + 1);
  // The two documents share index nBefore, while each request for the program adds an image:
  // nBefore + 1, then nBefore + 2.
  EXPECT_EQ(m_lists.GetFileImage("\\Windows\\tool.exe", kFlags), nBefore + 2);
}

TEST_F(CFSImageListsTest, ShortcutsShowTheirTargetsIcon) {
  WritePicture("Windows/target.png", Qt::yellow);
  RegisterType(".tgt", "\\Windows\\target.png,0");
  // The number before '#' is the length of the command after it, 22 characters here with the
  // quotes and the argument. Only the quoted part names the target. The next shortcut shows that
  // the number may be absent.
  m_device.WriteStoreFile("quoted.lnk", "22#\"\\Windows\\app.tgt\" -go");
  m_device.WriteStoreFile("plain.lnk", "\\Windows\\other.tgt");
  m_device.WriteStoreFile("loop.lnk", "9#\\loop.lnk");
  m_device.WriteStoreFile("shell.lnk", "10#:MSPIMG");
  // The targets themselves are never written: their extension alone decides the icon. This first
  // request puts it in the cache, so both shortcuts must return the same index.
  const int nTarget = m_lists.GetFileImage("\\x.tgt", kFlags);
  EXPECT_EQ(m_lists.GetFileImage("\\quoted.lnk", kFlags), nTarget);
  EXPECT_EQ(m_lists.GetFileImage("\\plain.LNK", kFlags), nTarget);
  // A shortcut that is missing, one that points to itself and one whose target is no file path all
  // end at the plain image; the loop must not be followed for ever.
  for (const char* path : {"\\missing.lnk", "\\loop.lnk", "\\shell.lnk"})
    EXPECT_EQ(m_lists.GetFileImage(path, kFlags), kImageFile) << path;
}
