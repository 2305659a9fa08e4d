/*
 * Exercises the registry helpers from both ends: the text conversions are plain function checks,
 * while reads and writes run against the registry of a simulated device. A write goes through
 * create, set and flush, and fails if one of them does. A read checks the stored type and size,
 * and a refused or missing value clears the output. Where a test needs bytes or types the write
 * helpers do not produce, SetRaw() stores them through Registry directly.
 */
#include "app/RegHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/EnumRegistry.h"
#include "app/IEnumRegistry.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/TestHooks.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/registry/HostRegistry.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"

using platform::kHKeyClassesRoot;
using platform::kHKeyCurrentUser;
using platform::kHKeyLocalMachine;
using platform::kHKeyUsers;
using platform::kRegKeyNone;
using platform::Registry;
using platform::RegKey;

namespace {

constexpr const char* kProfileKey = "Software\\Quarrendale\\Klemmick\\Profiles\\Default";

struct TextToKeyCase {
  const char* text;
  bool result;
  RegKey root;
  const char* keyPath;
  const char* valueName;
};

TEST(RegTextToKey, SplitsRootKeyPathAndValueName) {
  // The first backslash past the opening character ends the root and the last one starts the value
  // name; what lies between is the key path. So HKLM\Software\Apps\Acme\InstallDir gives
  // Software\Apps\Acme and InstallDir. When the text ends in a backslash after a key path, the
  // name is empty and the path keeps that backslash. A first part that is no known root is
  // dropped, leaving kRegKeyNone, as with Software\Apps. Texts under two characters fail.
  const TextToKeyCase cases[] = {
      {"HKCU\\Software", true, kHKeyCurrentUser, "", "Software"},
      {"HKEY_LOCAL_MACHINE\\Software\\Apps\\", true, kHKeyLocalMachine, "Software\\Apps\\", ""},
      {"Software\\Apps", true, kRegKeyNone, "", "Apps"},
      {"HKLM\\Software\\Apps\\Acme\\InstallDir", true, kHKeyLocalMachine, "Software\\Apps\\Acme", "InstallDir"},
      {"HKEY_CLASSES_ROOT\\.txt\\", true, kHKeyClassesRoot, ".txt\\", ""},
      {"HKU\\Default\\Value", true, kHKeyUsers, "Default", "Value"},
      // A root alone is also taken as the value name: there is no backslash.
      {"HKLM", true, kHKeyLocalMachine, "", "HKLM"},
      {"HKEY_CURRENT_USER\\", true, kHKeyCurrentUser, "", ""},
      {"HKLM\\\\", true, kHKeyLocalMachine, "\\", ""},
      // Roots match exactly, and a leading backslash belongs to the root.
      {"hklm\\Software\\Name", true, kRegKeyNone, "Software", "Name"},
      {"\\HKLM\\Name", true, kRegKeyNone, "", "Name"},
      {"\\x", true, kRegKeyNone, "", "x"},
      {"ab", true, kRegKeyNone, "", "ab"},
      {"H", false, kRegKeyNone, "", ""},
      {"\\", false, kRegKeyNone, "", ""},
      {"", false, kRegKeyNone, "", ""},
  };
  for (const TextToKeyCase& c : cases) {
    SCOPED_TRACE(c.text);
    RegKey root = kHKeyUsers;
    // The stale contents show that the outputs are cleared on failure too, with root falling back
    // to kRegKeyNone.
    std::string keyPath = "stale";
    std::string valueName = "stale";
    EXPECT_EQ(RegTextToKey(c.text, &root, &keyPath, &valueName), c.result);
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(keyPath, c.keyPath);
    EXPECT_EQ(valueName, c.valueName);
  }
}

TEST(RegKeyToText, NamesRootsAndJoinsPaths) {
  EXPECT_EQ(RegKeyToText(kHKeyClassesRoot, "CLSID\\{1}"), "HKEY_CLASSES_ROOT\\CLSID\\{1}");
  EXPECT_EQ(RegKeyToText(kHKeyCurrentUser, "Software"), "HKEY_CURRENT_USER\\Software");
  EXPECT_EQ(RegKeyToText(kHKeyLocalMachine, "Software\\Apps"), "HKEY_LOCAL_MACHINE\\Software\\Apps");
  EXPECT_EQ(RegKeyToText(kHKeyUsers, "Default"), "HKEY_USERS\\Default");
  EXPECT_EQ(RegKeyToText(0x12345678, "Software"), "...\\Software");

  EXPECT_EQ(RegItemToText(kHKeyLocalMachine, "Software\\Apps", "Acme"), "HKEY_LOCAL_MACHINE\\Software\\Apps\\Acme");
  // An empty key path adds no second backslash.
  EXPECT_EQ(RegItemToText(kHKeyLocalMachine, "", "Software"), "HKEY_LOCAL_MACHINE\\Software");
}

TEST(RegKeyToText, PrintfCharactersInNamesStayAsTheyAre) {
  EXPECT_EQ(RegItemToText(kHKeyCurrentUser, "100%s", "%d%n"), "HKEY_CURRENT_USER\\100%s\\%d%n");
}

struct DataToTextCase {
  uint32_t kind;
  std::vector<uint8_t> data;
  const char* text;
};

TEST(RegDataToText, FormatsEachKind) {
  const DataToTextCase cases[] = {
      {kRegKindDword, {0x2A, 0, 0, 0}, "42"},
      {kRegKindDword, {0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
      {kRegKindDword, {0x01, 0x02}, "513"},
      {kRegKindDword, {}, "0"},
      {kRegKindDwordBigEndian, {0, 0, 0x01, 0x00}, "256"},
      {kRegKindBinary, {0x00, 0xAB, 0xFF}, "0x00 0xab 0xff"},
      {kRegKindBinary, {}, ""},
      {kRegKindResourceList, {0x10, 0x01}, "0x10 0x01"},
      {kRegKindString, {'a', 0, 'b', 0, 0, 0}, "ab"},
      {kRegKindString, {0xFC, 0x00, 'x', 0}, "\xC3\xBCx"},  // no NUL stored
      {kRegKindExpandString, {'%', 0, 'W', 0, '%', 0, 0, 0}, "%W%"},
      {kRegKindMultiString, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, "a"},
      {kRegKindString, {}, ""},
      {kRegKindOther, {1, 2, 3, 4}, "???"},
      {8, {1, 2, 3, 4}, "???"},
  };
  for (const DataToTextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.data.size() << " bytes");
    EXPECT_EQ(RegDataToText(c.kind, c.data.data(), c.data.size()), c.text);
  }
  // A null pointer gives empty text even when the size says 4.
  EXPECT_EQ(RegDataToText(kRegKindBinary, nullptr, 4), "");
}

class RegHelpersTest : public ::testing::Test {
 protected:
  TestDevice m_device;

  // Stores exactly these bytes under this type, creating the key if needed. A failed ASSERT leaves
  // only this helper, not the calling test.
  void SetRaw(std::string_view name, uint32_t type, const std::vector<uint8_t>& data) {
    RegKey hKey;
    ASSERT_EQ(Registry::CreateKey(kHKeyLocalMachine, kProfileKey, &hKey), platform::kErrorSuccess);
    EXPECT_EQ(Registry::SetValue(hKey, name, type, data.data(), data.size()), platform::kErrorSuccess);
    Registry::CloseKey(hKey);
  }
};

TEST_F(RegHelpersTest, WritesReachTheDeviceBeforeItCloses) {
  ASSERT_TRUE(RegWriteDWORD(0xDEADBEEF, kProfileKey, "Defrag_Policy", kHKeyLocalMachine));
  // The literal is split before the e because a hex escape takes every hex digit that follows, so
  // \x9Fe would be read as one escape.
  ASSERT_TRUE(RegWriteString("\\Storage Card\\Gr\xC3\xB6\xC3\x9F" "e", kProfileKey, "AppLog_Folder",
                             kHKeyLocalMachine));

  // Dropping the caches rereads the hives: only what was flushed survives.
  ASSERT_TRUE(platform::host::HostDevice::Current()->Registry().DropCaches());

  uint32_t value = 0;
  EXPECT_TRUE(RegReadDWORD(&value, kProfileKey, "Defrag_Policy", kHKeyLocalMachine));
  EXPECT_EQ(value, 0xDEADBEEF);
  std::string text;
  EXPECT_TRUE(RegReadString(&text, kProfileKey, "AppLog_Folder", kHKeyLocalMachine));
  EXPECT_EQ(text, "\\Storage Card\\Gr\xC3\xB6\xC3\x9F" "e");
}

TEST_F(RegHelpersTest, WritesStoreTypedValuesWithTheirNul) {
  ASSERT_TRUE(RegWriteDWORD(7, kProfileKey, "D", kHKeyLocalMachine));
  ASSERT_TRUE(RegWriteString("ab", kProfileKey, "S", kHKeyLocalMachine));

  RegKey hKey;
  ASSERT_EQ(Registry::OpenKey(kHKeyLocalMachine, kProfileKey, &hKey), platform::kErrorSuccess);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  EXPECT_EQ(Registry::QueryValue(hKey, "D", &type, &data), platform::kErrorSuccess);
  EXPECT_EQ(type, platform::kRegDword);
  EXPECT_EQ(data, (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(Registry::QueryValue(hKey, "S", &type, &data), platform::kErrorSuccess);
  EXPECT_EQ(type, platform::kRegSz);
  // Text is stored as UTF-16, low byte first, so "ab" and its NUL take six bytes.
  EXPECT_EQ(data, (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0}));
  Registry::CloseKey(hKey);
}

TEST_F(RegHelpersTest, ReadDwordMissingKeyKeepsOutMissingValueClearsIt) {
  // 55 must survive the missing key, as the output stays untouched when the key does not open. A
  // missing value in an existing key sets 0.
  uint32_t value = 55;
  EXPECT_FALSE(RegReadDWORD(&value, "Software\\Missing", "Name", kHKeyLocalMachine));
  EXPECT_EQ(value, 55u);

  ASSERT_TRUE(RegWriteDWORD(1, kProfileKey, "Other", kHKeyLocalMachine));
  EXPECT_FALSE(RegReadDWORD(&value, kProfileKey, "Name", kHKeyLocalMachine));
  EXPECT_EQ(value, 0u);
}

// Only binary data is tried here. Text is refused as a number, as the next test shows.
TEST_F(RegHelpersTest, ReadDwordTakesStoredBytesWhateverTheType) {
  SetRaw("Binary", platform::kRegBinary, {0x01, 0x02, 0x03, 0x04});
  SetRaw("Short", platform::kRegBinary, {0x2C, 0x01});
  SetRaw("Long", platform::kRegBinary, {1, 2, 3, 4, 5});

  uint32_t value = 9;
  EXPECT_TRUE(RegReadDWORD(&value, kProfileKey, "Binary", kHKeyLocalMachine));
  EXPECT_EQ(value, 0x04030201u);
  // Two bytes fill only the low half: 0x2C and 0x01 make 0x012C, or 300. The 0x04030201 from the
  // read before must not show through in the upper half.
  EXPECT_TRUE(RegReadDWORD(&value, kProfileKey, "Short", kHKeyLocalMachine));
  EXPECT_EQ(value, 300u);
  // Five bytes do not fit the 32-bit buffer.
  EXPECT_FALSE(RegReadDWORD(&value, kProfileKey, "Long", kHKeyLocalMachine));
  EXPECT_EQ(value, 0u);
}

TEST_F(RegHelpersTest, ValuesOfTheWrongTypeAreRefusedWithAWarning) {
  // The data would suit the wrong reader: four bytes for a number, and 0x41 0 0x42 0 as the UTF-16
  // text "AB". So the refusal must come from the type.
  SetRaw("Text", platform::kRegSz, {'1', 0, 0, 0});
  SetRaw("Number", platform::kRegDword, {0x41, 0, 0x42, 0});
  SetRaw("Bytes", platform::kRegBinary, {0x41, 0, 0x42, 0});
  StartTestLog({"AppLog_LogWarn"});

  // A wrong type is told apart from a missing value by the last error.
  uint32_t value = 9;
  EXPECT_FALSE(RegReadDWORD(&value, kProfileKey, "Text", kHKeyLocalMachine));
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorInvalidData);
  for (const char* name : {"Number", "Bytes"}) {
    std::string text = "stale";
    EXPECT_FALSE(RegReadString(&text, kProfileKey, name, kHKeyLocalMachine)) << name;
    EXPECT_EQ(text, "");
    EXPECT_EQ(platform::LastErrorCode(), platform::kErrorInvalidData);
  }
  // A missing value leaves kErrorFileNotFound and, as the list below shows, no warning.
  EXPECT_FALSE(RegReadDWORD(&value, kProfileKey, "Missing", kHKeyLocalMachine));
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorFileNotFound);
  const std::string key = std::string("[HKEY_LOCAL_MACHINE\\") + kProfileKey + "]";
  EXPECT_EQ(TestLogLines(m_device),
            (std::vector<std::string>{
                "warn:   Registry value 'Text' of " + key + " has type 1, not a number; it is not read...",
                "warn:   Registry value 'Number' of " + key + " has type 4, not a string; it is not read...",
                "warn:   Registry value 'Bytes' of " + key + " has type 3, not a string; it is not read..."}));
}

// The value the scanners call "Default" is the unnamed one of a .reg file.
TEST_F(RegHelpersTest, TheDefaultValueIsTheUnnamedOne) {
  std::string error;
  // The backslashes are halved twice, once by C++ and once by the .reg reader, which leaves
  // \Windows\x.dll. The value really named "Default" is a decoy that neither the read nor the walk
  // may pick.
  ASSERT_TRUE(platform::host::HostDevice::Current()->Registry().ImportText(
      "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID\\{1}\\InprocServer32]\r\n@=\"\\\\Windows\\\\x.dll\"\r\n"
      "\"Default\"=\"named\"\r\n",
      "test.reg", &error))
      << error;
  std::string server;
  EXPECT_TRUE(RegReadString(&server, "CLSID\\{1}\\InprocServer32", kRegDefaultValueName, kHKeyClassesRoot));
  EXPECT_EQ(server, "\\Windows\\x.dll");

  // Collects the names of the items that RegIsDefaultValue() accepts; the unnamed value turns up
  // as kRegNoNameText.
  struct : IEnumRegistry {
    bool OnKey(const REGENUMITEM&) override { return true; }
    bool OnValue(const REGENUMITEM& item) override {
      if (RegIsDefaultValue(item)) defaults.push_back(item.strName);
      return true;
    }
    std::vector<std::string> defaults;
  } walk;
  EXPECT_TRUE(EnumRegistryKey(&walk, kHKeyClassesRoot, "CLSID\\{1}\\InprocServer32", false));
  EXPECT_EQ(walk.defaults, std::vector<std::string>{std::string(kRegNoNameText)});
}

TEST_F(RegHelpersTest, ReadStringFitsAtMost399Characters) {
  // The limit counts UTF-16 units without the NUL and applies to reading only: the writes in this
  // test all succeed.
  const std::string longest(kRegMaxStringChars, 'x');
  ASSERT_TRUE(RegWriteString(longest, kProfileKey, "Longest", kHKeyLocalMachine));
  ASSERT_TRUE(RegWriteString(longest + "x", kProfileKey, "TooLong", kHKeyLocalMachine));
  // Four bytes of UTF-8 but two UTF-16 units each.
  std::string wide;
  // 200 characters of two units each make 400, one over the limit.
  for (int i = 0; i < 200; ++i) wide += "\xF0\x9F\x98\x80";
  ASSERT_TRUE(RegWriteString(wide, kProfileKey, "Wide", kHKeyLocalMachine));
  // 399 units and their NUL, but more strings after it.
  std::vector<uint8_t> multi(2 * (kRegMaxStringChars + 3), 0);
  for (size_t i = 0; i < kRegMaxStringChars; ++i) multi[2 * i] = 'm';
  // Unit 400, just after the NUL at 399, so the data runs to 402 units although its first string
  // alone would fit.
  multi[2 * (kRegMaxStringChars + 1)] = 'n';
  SetRaw("Multi", platform::kRegMultiSz, multi);

  std::string text = "stale";
  EXPECT_TRUE(RegReadString(&text, kProfileKey, "Longest", kHKeyLocalMachine));
  EXPECT_EQ(text, longest);
  for (const char* name : {"TooLong", "Wide", "Multi", "Missing"}) {
    SCOPED_TRACE(name);
    text = "stale";
    EXPECT_FALSE(RegReadString(&text, kProfileKey, name, kHKeyLocalMachine));
    EXPECT_EQ(text, "");
  }
  text = "stale";
  // Unlike with RegReadDWORD(), the output is cleared even when the key itself is missing.
  EXPECT_FALSE(RegReadString(&text, "Software\\Missing", "Name", kHKeyLocalMachine));
  EXPECT_EQ(text, "");
}

TEST_F(RegHelpersTest, WriteFailsWhenAnyStepFails) {
  // The three steps of a write, failed in turn. An armed failure is used up by one request, so it
  // is armed again for the second write, and Reset() clears the hooks before the next step.
  for (const char* request : {"Registry::CreateKey", "Registry::SetValue", "Registry::FlushKey"}) {
    SCOPED_TRACE(request);
    platform::TestHooks::FailRequest(request, platform::kErrorAccessDenied);
    EXPECT_FALSE(RegWriteDWORD(1, kProfileKey, "D", kHKeyLocalMachine));
    platform::TestHooks::FailRequest(request, platform::kErrorAccessDenied);
    EXPECT_FALSE(RegWriteString("s", kProfileKey, "S", kHKeyLocalMachine));
    platform::TestHooks::Reset();
  }
  EXPECT_TRUE(RegWriteDWORD(1, kProfileKey, "D", kHKeyLocalMachine));
}

TEST_F(RegHelpersTest, DeletesValuesAndKeysOfAnOpenKey) {
  // Sub below Acme gives the later RegDeleteKey() a key that still has a subkey, which must go
  // along with it.
  ASSERT_TRUE(RegWriteDWORD(1, "Software\\Apps\\Acme\\Sub", "Instl", kHKeyLocalMachine));
  ASSERT_TRUE(RegWriteDWORD(1, "Software\\Apps\\Acme", "Instl", kHKeyLocalMachine));
  RegKey hKey;
  ASSERT_EQ(Registry::OpenKey(kHKeyLocalMachine, "Software\\Apps", &hKey), platform::kErrorSuccess);

  RegKey hAcme;
  ASSERT_EQ(Registry::OpenKey(kHKeyLocalMachine, "Software\\Apps\\Acme", &hAcme), platform::kErrorSuccess);
  EXPECT_EQ(RegDeleteValue(hAcme, "Instl"), platform::kErrorSuccess);
  EXPECT_NE(RegDeleteValue(hAcme, "Instl"), platform::kErrorSuccess);
  Registry::CloseKey(hAcme);
  uint32_t value = 5;
  EXPECT_FALSE(RegReadDWORD(&value, "Software\\Apps\\Acme", "Instl", kHKeyLocalMachine));
  EXPECT_EQ(value, 0u);

  EXPECT_EQ(RegDeleteKey(hKey, "Acme"), platform::kErrorSuccess);
  EXPECT_NE(RegDeleteKey(hKey, "Acme"), platform::kErrorSuccess);
  Registry::CloseKey(hKey);
  // If 5 survives, the key itself is gone: had only the value been missing, the read would have
  // set 0.
  value = 5;
  EXPECT_FALSE(RegReadDWORD(&value, "Software\\Apps\\Acme\\Sub", "Instl", kHKeyLocalMachine));
  EXPECT_EQ(value, 5u);
}

}  // namespace
