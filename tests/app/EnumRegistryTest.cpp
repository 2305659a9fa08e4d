/*
 * Checks the registry walkers against a small tree in a TestDevice. The fixture writes the tree
 * before each test, a walker reports it to a Recorder, and the recorded lines are compared with a
 * list, which pins the order of the reports as well as their content. Recorder can also ask for a
 * stop at one chosen line, and that is how the tests find out which level of a walk a stop ends.
 * Tests about value types and name lengths use keys of their own under HKEY_CURRENT_USER, so the
 * lines of T do not mix with theirs.
 */
#include "app/EnumRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RegHelpers.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/TestHooks.h"
#include "tests/TestDevice.h"

using platform::kHKeyClassesRoot;
using platform::kHKeyCurrentUser;
using platform::kHKeyLocalMachine;
using platform::kHKeyUsers;
using platform::Registry;
using platform::RegKey;
using Events = std::vector<std::string>;

namespace {

// Records "K <item text>" and "V <item text>"; answers false at stopAt.
class Recorder : public IEnumRegistry {
 public:
  bool OnKey(const REGENUMITEM& item) override {
    items.push_back(item);
    return Record("K " + RegItemToText(item.hRoot, item.strParentPath, item.strName));
  }
  bool OnValue(const REGENUMITEM& item) override {
    items.push_back(item);
    // The bytes are copied during the callback, so later checks do not depend on what the pData of
    // the stored item still points at. OnKey adds nothing here, so data[i] belongs to items[i]
    // only in a walk that reports values alone.
    data.emplace_back(item.pData, item.pData + item.dwDataSize);
    return Record("V " + RegItemToText(item.hRoot, item.strParentPath, item.strName));
  }

  std::string stopAt;
  Events events;
  std::vector<REGENUMITEM> items;
  std::vector<std::vector<uint8_t>> data;

 private:
  // The event is stored before it is compared, so the item that causes the stop is itself part of
  // events. With stopAt left unset no event matches, since each one starts with "K " or "V ".
  bool Record(std::string event) {
    events.push_back(event);
    return event != stopAt;
  }
};

constexpr const char* kTop = "HKEY_LOCAL_MACHINE\\T";

// The path brings its own leading backslash: Key("\\A") gives "K HKEY_LOCAL_MACHINE\T\A".
std::string Key(const std::string& path) { return std::string("K ") + kTop + path; }
std::string Value(const std::string& path) { return std::string("V ") + kTop + path; }

// T: an unnamed value and v1; T\A: a1 and the subkey A1 with x; T\B: b1.
class EnumRegistryTest : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so no test compares a walk with
  // a half-built tree.
  void SetUp() override {
    ASSERT_TRUE(RegWriteString("default", "T", "", kHKeyLocalMachine));
    ASSERT_TRUE(RegWriteDWORD(1, "T", "v1", kHKeyLocalMachine));
    ASSERT_TRUE(RegWriteDWORD(2, "T\\A", "a1", kHKeyLocalMachine));
    ASSERT_TRUE(RegWriteDWORD(3, "T\\A\\A1", "x", kHKeyLocalMachine));
    ASSERT_TRUE(RegWriteDWORD(4, "T\\B", "b1", kHKeyLocalMachine));
  }

  TestDevice m_device;
  // The order is the contract: the values of a key come before its subkeys, and the contents of a
  // subkey follow its own line directly. So A1 and its x are listed before B, and the value
  // without a name appears as <NO NAME>.
  const Events kFullWalk = {Value("\\<NO NAME>"), Value("\\v1"),      Key("\\A"),        Value("\\A\\a1"),
                            Key("\\A\\A1"),       Value("\\A\\A1\\x"), Key("\\B"),        Value("\\B\\b1")};
};

TEST_F(EnumRegistryTest, WalkReportsValuesThenEachSubkeyFollowedByItsContents) {
  Recorder recorder;
  EXPECT_TRUE(EnumRegistryKey(&recorder, kHKeyLocalMachine, "T", true));
  EXPECT_EQ(recorder.events, kFullWalk);

  // Without recursion the subkeys A and B are still reported, but nothing inside them is.
  Recorder flat;
  EXPECT_TRUE(EnumRegistryKey(&flat, kHKeyLocalMachine, "T", false));
  EXPECT_EQ(flat.events, (Events{Value("\\<NO NAME>"), Value("\\v1"), Key("\\A"), Key("\\B")}));
}

// result is what the outermost call returns, and events is everything recorded, including what
// follows a stop deeper in the tree.
struct StopCase {
  std::string stopAt;
  bool result;
  Events events;
};

// A stop ends the listing of the key that holds the item, and the level above goes on. Stopping at
// a1 loses the rest of A, which is A1 and x, yet B is still walked and the call returns true. Only
// a stop at an item directly in T makes the call return false. A stop at b1, the last item, leaves
// nothing to skip, so the events equal the full walk.
TEST_F(EnumRegistryTest, StopEndsOnlyTheWalkOfTheKeyBeingListed) {
  const StopCase cases[] = {
      {Value("\\<NO NAME>"), false, {Value("\\<NO NAME>")}},
      {Key("\\A"), false, {Value("\\<NO NAME>"), Value("\\v1"), Key("\\A")}},
      {Value("\\A\\a1"),
       true,
       {Value("\\<NO NAME>"), Value("\\v1"), Key("\\A"), Value("\\A\\a1"), Key("\\B"), Value("\\B\\b1")}},
      {Key("\\A\\A1"),
       true,
       {Value("\\<NO NAME>"), Value("\\v1"), Key("\\A"), Value("\\A\\a1"), Key("\\A\\A1"), Key("\\B"),
        Value("\\B\\b1")}},
      {Value("\\B\\b1"), true, kFullWalk},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.stopAt);
    Recorder recorder;
    recorder.stopAt = c.stopAt;
    EXPECT_EQ(EnumRegistryKey(&recorder, kHKeyLocalMachine, "T", true), c.result);
    EXPECT_EQ(recorder.events, c.events);
  }
}

TEST_F(EnumRegistryTest, MissingKeyIsNothingToDoAndNoCallbackIsAFailure) {
  Recorder recorder;
  EXPECT_TRUE(EnumRegistryKey(&recorder, kHKeyLocalMachine, "T\\Missing", true));
  EXPECT_TRUE(EnumRegistryKeys(&recorder, kHKeyLocalMachine, "T\\Missing"));
  // A root that is none of the known ones is handled like a missing key: the result is true and
  // nothing is reported.
  EXPECT_TRUE(EnumRegistryKey(&recorder, 0x12345678, "T", true));
  EXPECT_TRUE(recorder.events.empty());

  // T exists here, so the missing callback alone causes the failure.
  EXPECT_FALSE(EnumRegistryKey(nullptr, kHKeyLocalMachine, "T", true));
  EXPECT_FALSE(EnumRegistryKeys(nullptr, kHKeyLocalMachine, "T"));
  EXPECT_FALSE(EnumRegistryRoots(nullptr));
}

// Unlike EnumRegistryKey, this walker does not act on the answer of OnKey: the stop at A neither
// hides B nor turns the result to false. A1 is absent because only one level is listed, and the
// parent path is "T" without the root name.
TEST_F(EnumRegistryTest, SubkeyListingReportsDirectSubkeysAndIgnoresStops) {
  Recorder recorder;
  recorder.stopAt = Key("\\A");
  EXPECT_TRUE(EnumRegistryKeys(&recorder, kHKeyLocalMachine, "T"));
  EXPECT_EQ(recorder.events, (Events{Key("\\A"), Key("\\B")}));
  for (const REGENUMITEM& item : recorder.items) {
    EXPECT_EQ(item.hRoot, kHKeyLocalMachine);
    EXPECT_EQ(item.dwKind, kRegKindKey);
    EXPECT_EQ(item.strParentPath, "T");
    EXPECT_EQ(item.dwDataSize, 0u);
  }
}

TEST_F(EnumRegistryTest, SubkeyListingFailsWhenTheKeySizeCannotBeRead) {
  // An existing key that cannot be queried must differ from a missing one: the missing key gives
  // true, this one gives false, and neither reaches the callback.
  platform::TestHooks::FailRequest("Registry::QueryInfoKey", platform::kErrorAccessDenied);
  Recorder recorder;
  EXPECT_FALSE(EnumRegistryKeys(&recorder, kHKeyLocalMachine, "T"));
  EXPECT_TRUE(recorder.events.empty());
}

// type is the registry type the value is stored with, and kind is the number expected in dwKind of
// the reported item.
struct KindCase {
  const char* name;
  uint32_t type;
  std::vector<uint8_t> data;
  uint32_t kind;
};

TEST_F(EnumRegistryTest, ValuesCarryTheirKindAndStoredBytes) {
  // The names run from a_ to i_ in table order, so sorting by name and order of creation agree and
  // the results can be compared by index. Text is stored as UTF-16 with its NUL, so "s" takes four
  // bytes. A link and a value of type none share kRegKindOther, so dwKind cannot tell them apart.
  const KindCase cases[] = {
      {"a_dword", platform::kRegDword, {1, 0, 0, 0}, kRegKindDword},
      {"b_bigendian", platform::kRegDwordBigEndian, {0, 0, 0, 1}, kRegKindDwordBigEndian},
      {"c_binary", platform::kRegBinary, {0xAB}, kRegKindBinary},
      {"d_resources", platform::kRegResourceList, {1, 2}, kRegKindResourceList},
      {"e_string", platform::kRegSz, {'s', 0, 0, 0}, kRegKindString},
      {"f_expand", platform::kRegExpandSz, {'e', 0, 0, 0}, kRegKindExpandString},
      {"g_multi", platform::kRegMultiSz, {'m', 0, 0, 0, 0, 0}, kRegKindMultiString},
      {"h_link", platform::kRegLink, {'l', 0, 0, 0}, kRegKindOther},
      {"i_none", platform::kRegNone, {}, kRegKindOther},
  };
  RegKey hKey;
  ASSERT_EQ(Registry::CreateKey(kHKeyCurrentUser, "Kinds", &hKey), platform::kErrorSuccess);
  for (const KindCase& c : cases) {
    ASSERT_EQ(Registry::SetValue(hKey, c.name, c.type, c.data.data(), c.data.size()), platform::kErrorSuccess);
  }
  Registry::CloseKey(hKey);

  Recorder recorder;
  EXPECT_TRUE(EnumRegistryKey(&recorder, kHKeyCurrentUser, "Kinds", false));
  // Fatal on purpose, because the loop below indexes items and data by the position in cases.
  ASSERT_EQ(recorder.items.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(recorder.items[i].strName, cases[i].name);
    EXPECT_EQ(recorder.items[i].hRoot, kHKeyCurrentUser);
    EXPECT_EQ(recorder.items[i].strParentPath, "Kinds");
    EXPECT_EQ(recorder.items[i].dwKind, cases[i].kind);
    EXPECT_EQ(recorder.data[i], cases[i].data);
  }
}

// A name of exactly the limit is reported, and one character more makes the item disappear. The
// walk still returns true, so a caller gets no sign that something was left out.
TEST_F(EnumRegistryTest, NamesTooLongForTheDeviceAreSkipped) {
  const std::string longestValue(kRegMaxValueNameChars, 'v');
  const std::string longestKey(kRegMaxKeyNameChars, 'k');
  RegKey hKey;
  ASSERT_EQ(Registry::CreateKey(kHKeyCurrentUser, "Names", &hKey), platform::kErrorSuccess);
  const uint8_t byte = 0;
  for (const std::string& name : {longestValue, longestValue + "v"}) {
    ASSERT_EQ(Registry::SetValue(hKey, name, platform::kRegBinary, &byte, 1), platform::kErrorSuccess);
  }
  for (const std::string& name : {longestKey, longestKey + "k"}) {
    RegKey hSub;
    ASSERT_EQ(Registry::CreateKey(hKey, name, &hSub), platform::kErrorSuccess);
    Registry::CloseKey(hSub);
  }
  Registry::CloseKey(hKey);

  Recorder recorder;
  EXPECT_TRUE(EnumRegistryKey(&recorder, kHKeyCurrentUser, "Names", true));
  EXPECT_EQ(recorder.events, (Events{"V HKEY_CURRENT_USER\\Names\\" + longestValue,
                                     "K HKEY_CURRENT_USER\\Names\\" + longestKey}));
}

TEST_F(EnumRegistryTest, RootWalkGoesThroughEveryRootInOrderUntilAStop) {
  // The roots are written in the reverse of the expected order, so the order of the report cannot
  // come from the order of creation.
  for (RegKey root : {kHKeyUsers, kHKeyLocalMachine, kHKeyCurrentUser, kHKeyClassesRoot}) {
    ASSERT_TRUE(RegWriteDWORD(1, "W", "w", root));
  }
  // T from SetUp would otherwise add its own lines to the HKEY_LOCAL_MACHINE part.
  ASSERT_EQ(Registry::DeleteKey(kHKeyLocalMachine, "T"), platform::kErrorSuccess);

  Recorder recorder;
  EXPECT_TRUE(EnumRegistryRoots(&recorder));
  EXPECT_EQ(recorder.events, (Events{"K HKEY_CLASSES_ROOT\\W", "V HKEY_CLASSES_ROOT\\W\\w",
                                     "K HKEY_CURRENT_USER\\W", "V HKEY_CURRENT_USER\\W\\w",
                                     "K HKEY_LOCAL_MACHINE\\W", "V HKEY_LOCAL_MACHINE\\W\\w",
                                     "K HKEY_USERS\\W", "V HKEY_USERS\\W\\w"}));

  // W lies directly under its root, so a stop there ends the whole root walk: the value w of the
  // current user and the two later roots are not reported, and the result is false.
  Recorder stopped;
  stopped.stopAt = "K HKEY_CURRENT_USER\\W";
  EXPECT_FALSE(EnumRegistryRoots(&stopped));
  EXPECT_EQ(stopped.events, (Events{"K HKEY_CLASSES_ROOT\\W", "V HKEY_CLASSES_ROOT\\W\\w",
                                    "K HKEY_CURRENT_USER\\W"}));
}

}  // namespace
