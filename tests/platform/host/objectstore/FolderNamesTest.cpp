// Case-insensitive name lookups from kept folder listings, while another
// program changes the folders.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/host/objectstore/FolderNames.h"

namespace platform::host {
namespace {

namespace fs = std::filesystem;

FolderNames::Stamp StampOf(const fs::path& folder) {
  struct stat st {};
  EXPECT_EQ(::stat(folder.c_str(), &st), 0);
  return {st.st_dev, st.st_ino, st.st_ctim};
}

class FolderNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "klemmick-names-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    m_folder = tmpl;
    for (const char* name : {"alpha.TXT", "Alpha.txt"}) std::ofstream(m_folder / name) << "x";
    fs::create_directory(m_folder / "Sub");
    fs::create_symlink(m_folder / "Alpha.txt", m_folder / "Link.txt");
  }
  void TearDown() override { fs::remove_all(m_folder); }

  std::string Find(FolderNames& names, const std::string& name) {
    return names.Find(m_folder.string(), StampOf(m_folder), name);
  }

  fs::path m_folder;
};

// A listing kept for a settled folder is read again once another program
// renamed and created entries in it.
TEST_F(FolderNamesTest, AKeptListingIsReadAgainWhenTheFolderChanged) {
  FolderNames names(std::chrono::seconds(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the folder settles
  EXPECT_EQ(Find(names, "ALPHA.txt"), "Alpha.txt") << "the smallest host name wins";
  EXPECT_EQ(Find(names, "sub"), "Sub");
  EXPECT_EQ(Find(names, "link.txt"), "") << "a symbolic link is not seen";
  EXPECT_EQ(Find(names, "gamma.txt"), "");

  fs::rename(m_folder / "Alpha.txt", m_folder / "Gamma.TXT");
  EXPECT_EQ(Find(names, "ALPHA.txt"), "alpha.TXT");
  EXPECT_EQ(Find(names, "gamma.txt"), "Gamma.TXT");
}

// A folder changed shortly before it was read may change again within one
// tick of the host's clock, leaving its stamp as it was: its listing is
// not kept, so a lookup under the very same stamp sees the change.
TEST_F(FolderNamesTest, AFolderChangedJustBeforeItWasReadIsNotKept) {
  FolderNames names;
  const FolderNames::Stamp stamp = StampOf(m_folder);
  EXPECT_EQ(names.Find(m_folder.string(), stamp, "gamma.txt"), "");
  std::ofstream(m_folder / "GAMMA.txt") << "x";
  EXPECT_EQ(names.Find(m_folder.string(), stamp, "gamma.txt"), "GAMMA.txt");
}

}  // namespace
}  // namespace platform::host
