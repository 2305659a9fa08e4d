// Every spelling of a folder is that folder: start folders, exclude rules,
// the program's protection and the delete phase compare canonical forms
// with one case rule, so no spelling widens or narrows what a set takes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/cleanup/CleanupTestDevice.h"
#include "tools/cleanup/CleanupDeleter.h"
#include "tools/cleanup/CollectResultList.h"
#include "tools/cleanup/FSCollect.h"

namespace {

// Spellings of one folder as users and rule-set files write it; each is
// "\" plus the folder's names in canonical form.
std::vector<std::string> Forms(const std::string& a, const std::string& b) {
  // The eight forms vary the separator, its doubling, a "." step, a missing leading separator, a
  // trailing one and a detour through "x\..". SetUp puts no folder x on the device, so the detour
  // has to resolve from the text alone.
  return {"\\" + a + "\\" + b,  "/" + a + "/" + b,        "\\" + a + "\\.\\" + b,  "\\" + a + "\\\\" + b,
          a + "\\" + b + "\\",  "\\" + a + "\\" + b + "\\", "\\" + a + "\\x\\..\\" + b, "//" + a + "/./" + b + "//"};
}

class PathFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_device.Put("\\Program Files\\Klemmick\\Klemmick.exe", "program");
    m_device.Put("\\Program Files\\Klemmick\\Help\\Klemmick.htm", "help");
    m_device.Put("\\Program Files\\Klemmick\\FSCRules\\temp.fsc", "rules");
    m_device.Put("\\Temp\\a.tmp");
    m_device.Put("\\Temp\\Keep\\notes.tmp");
    m_device.Put("\\Temp\\Ärger\\b.tmp");
  }

  // A fresh CFSCollect per call keeps rules from piling up between spellings. The start goes in
  // twice, as start folder and as include folder, so both places have to bring it to canonical
  // form. m_results holds the raw items of the latest call.
  std::vector<std::string> Collect(const std::string& start, const std::vector<std::string>& excluded = {}) {
    CCollectResultList results;
    CFSCollect collect;
    collect.SetName("Set");
    collect.SetStartFolder(start);
    EXPECT_TRUE(collect.AddIncludeFileRule("all", "*", true, 0));
    EXPECT_TRUE(collect.AddIncludeFolder("all", start, true, true, true, true, false, 0));
    for (const std::string& path : excluded) EXPECT_TRUE(collect.AddExcludeFolder("keep", path, true, true, 0));
    collect.CollectFiles(false, &results);
    m_results = results.Items();
    return Described(results);
  }

  CleanupTestDevice m_device;
  std::vector<CollectResult> m_results;
};

TEST_F(PathFormsTest, NoSpellingOfTheProgramFolderCollectsOrDeletesIt) {
  std::vector<std::string> forms = Forms("Program Files", "Klemmick");
  forms.push_back("\\PROGRAM FILES\\klemmick");
  for (const std::string& form : forms) {
    EXPECT_EQ(Collect(form), std::vector<std::string>()) << form;
    // The delete phase refuses the program's files by any spelling too.
    CleanupOutcome outcome;
    // Collect has just returned nothing, so the items are built by hand to reach the deleter's own
    // protection: one file and one folder, both selected by {true, true}.
    const std::vector<CollectResult> items = {{false, form + "\\Klemmick.exe", "Set:Include file", 0},
                                              {true, form + "\\Help", "Set:Sub folder", 0}};
    CCleanupDeleter::CountMatches(items, &outcome);
    CCleanupDeleter::DeleteSelected(items, {true, true}, &outcome, nullptr);
    EXPECT_EQ(outcome.failed.size(), 2u) << form;
  }
  EXPECT_TRUE(m_device.Exists("\\Program Files\\Klemmick\\Klemmick.exe"));
  EXPECT_TRUE(m_device.Exists("\\Program Files\\Klemmick\\FSCRules\\temp.fsc"));
}

TEST_F(PathFormsTest, EverySpellingOfAnExcludedFolderKeepsItOut) {
  const std::vector<std::string> expected = Collect("\\Temp", {"\\Temp\\Keep", "\\Temp\\Ärger"});
  EXPECT_EQ(expected, (std::vector<std::string>{"\\Temp\\a.tmp (Set:Include folder item)"}));
  std::vector<std::string> forms = Forms("Temp", "Keep");
  forms.push_back("\\TEMP\\kEEP");
  // The second rule is lower case throughout, so it matches only when the case rule folds Ä to ä
  // as well as the ASCII letters.
  for (const std::string& form : forms) EXPECT_EQ(Collect("\\Temp", {form, "\\temp\\ärger"}), expected) << form;
}

TEST_F(PathFormsTest, EverySpellingOfAStartFolderWalksTheSameItems) {
  const std::vector<std::string> expected = Collect("\\Temp\\Keep");
  EXPECT_EQ(expected, (std::vector<std::string>{"\\Temp\\Keep\\notes.tmp (Set:Include folder item)"}));
  for (const std::string& form : Forms("Temp", "Keep")) {
    EXPECT_EQ(Collect(form), expected) << form;
    // Items are built from the start folder, so a "/" in its spelling would show up here if the
    // walk kept the text as given.
    for (const CollectResult& item : m_results) EXPECT_EQ(item.strPath.find('/'), std::string::npos) << form;
  }
}

TEST_F(PathFormsTest, AStepAboveTheRootNamesNothing) {
  // The extra step is not clamped at the root: read as \Temp, this start would collect a.tmp and
  // the files below it.
  EXPECT_TRUE(Collect("\\..\\Temp").empty());
  // The first ".." returns to the root and the second climbs above it. Were the rule read as
  // \Temp, the result would be empty.
  EXPECT_TRUE(Collect("\\Temp", {"\\Temp\\..\\..\\Temp"}).size() > 1) << "the rule names nothing, so excludes nothing";
  EXPECT_TRUE(m_device.Logged("warn:   Path '\\..\\Temp' climbs above the root folder, it names nothing..."));
}

}  // namespace
