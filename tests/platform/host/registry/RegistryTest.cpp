/*
 * Checks a registry kept in memory as a tree of keys and values, with one .reg text file (hive)
 * per root key on disk. Most tests drive HostRegistry directly in a temporary folder: they change
 * the tree through handles, flush, and then compare the hive text or a second registry loaded from
 * the same folder. Changes stay in memory, marked by a dirty flag per root, until a flush or an
 * import writes them. One test goes through the static Registry calls instead, which need an open
 * HostDevice. Failures are injected by request name through TestHooks, which is shared state and
 * so is reset after each test.
 */
#include "platform/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/ErrorCodes.h"
#include "platform/TestHooks.h"
#include "platform/host/FileLock.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/registry/HostRegistry.h"
#include "tests/FatImageTools.h"

namespace platform::host {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Goes by the length of the view, so zero bytes inside survive if the caller passes a string
// literal with the s suffix. A plain literal would end at its first zero.
std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Binary mode keeps \r\n and bytes above 0x7F as given. An existing file is replaced, and the
// stream closes on return, so a load right after sees the full content.
void WriteFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Every key and value below key, with types and bytes, in enumeration order.
void Dump(HostRegistry& reg, RegKey key, const std::string& path, std::string& out) {
  out += "[" + path + "]\n";
  std::string name;
  uint32_t type;
  std::vector<uint8_t> data;
  // The loop ends at the first result that is not success, so an invalid handle yields an empty
  // section instead of a failure.
  for (uint32_t i = 0; reg.EnumValue(key, i, &name, &type, &data) == kErrorSuccess; ++i) {
    out += fmt::format("  '{}' {}:", name, type);
    for (uint8_t b : data) out += fmt::format(" {:02x}", b);
    out += "\n";
  }
  // Values come before subkeys, so each section is complete before the recursion writes the next
  // header.
  for (uint32_t i = 0; reg.EnumKey(key, i, &name) == kErrorSuccess; ++i) {
    RegKey sub;
    // A failed assertion returns from this level of the recursion alone. The callers go on, and
    // the test is already marked as failed.
    ASSERT_EQ(reg.OpenKey(key, name, &sub), kErrorSuccess) << name;
    Dump(reg, sub, path + "\\" + name, out);
    reg.CloseKey(sub);
  }
}

// Relies on the four root handles being consecutive numbers. The low two bits of each serve as its
// label, so dumps of two registries can be compared as plain strings.
std::string DumpAll(HostRegistry& reg) {
  std::string out;
  for (RegKey root = kHKeyClassesRoot; root <= kHKeyUsers; ++root) Dump(reg, root, std::to_string(root & 3), out);
  return out;
}

// Gives each test a private folder with a registry loaded from its subfolder "registry". That
// subfolder does not exist at first: loading accepts this, and the first flush creates it.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/klemmick-registry-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    m_hives = m_root / "registry";
    m_reg = Open();
    ASSERT_TRUE(m_reg);
  }
  // The device is closed first because closing flushes its registry into the folder removed below.
  // The hooks are reset so that a failure left unused does not hit the next test.
  void TearDown() override {
    EXPECT_TRUE(HostDevice::Close());
    TestHooks::Reset();
    std::error_code ec;
    // A test that stopped early may have left the folder read-only, which would block the removal.
    // The error code overloads keep a missing folder from throwing.
    fs::permissions(m_hives, fs::perms::owner_all, ec);
    fs::remove_all(m_root, ec);
  }
  // Without an argument this loads the test's own hive folder, so a second call gives an
  // independent registry on the same files. A failed load is recorded with its message and
  // returned as null.
  std::unique_ptr<HostRegistry> Open(const fs::path& folder = {}) {
    std::string error;
    auto reg = HostRegistry::Load((folder.empty() ? m_hives : folder).string(), &error);
    EXPECT_TRUE(reg) << error;
    return reg;
  }
  // Creates missing keys along the path and stores the data by its length. An empty view therefore
  // stores a value of zero bytes, which is different from no value.
  void Set(RegKey root, std::string_view path, std::string_view name, uint32_t type, std::string_view data) {
    RegKey key;
    ASSERT_EQ(m_reg->CreateKey(root, path, &key), kErrorSuccess);
    ASSERT_EQ(m_reg->SetValue(key, name, type, data.data(), data.size()), kErrorSuccess);
    m_reg->CloseKey(key);
  }
  // Lists names in the registry's own order, without sorting, so the tests can check that order.
  // An invalid handle gives an empty list, just like a key without subkeys.
  std::vector<std::string> SubKeys(RegKey key) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; m_reg->EnumKey(key, i, &name) == kErrorSuccess; ++i) names.push_back(name);
    return names;
  }
  std::vector<std::string> ValueNames(RegKey key) {
    std::vector<std::string> names;
    std::string name;
    for (uint32_t i = 0; m_reg->EnumValue(key, i, &name, nullptr, nullptr) == kErrorSuccess; ++i)
      names.push_back(name);
    return names;
  }
  // Sorted because a directory iterator promises no order. Names that start with a dot are
  // included, so a temporary file left behind shows up here.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_hives)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Exports and import files go directly in here, beside the hive folder, so that they do not
  // appear in FolderEntries.
  fs::path m_root;
  fs::path m_hives;
  std::unique_ptr<HostRegistry> m_reg;
};

TEST_F(RegistryTest, NamesIgnoreCaseAndEnumerateSorted) {
  Set(kHKeyLocalMachine, "Software\\beta", "b", kRegDword, "\1\0\0\0"s);
  Set(kHKeyLocalMachine, "Software\\Alpha", "", kRegSz, "x\0\0\0"s);
  Set(kHKeyLocalMachine, "Software\\gamma\\deep", "c", kRegBinary, "");
  RegKey key;
  // Starts as true so that the check below proves the call stored false. The path differs from the
  // existing key in case and has a trailing backslash.
  bool created = true;
  ASSERT_EQ(m_reg->CreateKey(kHKeyLocalMachine, "SOFTWARE\\ALPHA\\", &key, &created), kErrorSuccess);
  EXPECT_FALSE(created);
  EXPECT_EQ(SubKeys(kHKeyLocalMachine), std::vector<std::string>{"Software"});

  RegKey software;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "software", &software), kErrorSuccess);
  EXPECT_EQ(SubKeys(software), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  std::string name;
  // Three subkeys have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(m_reg->EnumKey(software, 3, &name), kErrorNoMoreItems);

  // Added out of order on purpose. The unnamed value from the setup sorts first. "_" (0x5F) comes
  // before "a" (0x61) but would come after "A" (0x41), so the expected order is that of lower-case
  // names.
  for (const char* v : {"zeta", "B", "a", "Ab", "_"}) ASSERT_EQ(m_reg->SetValue(key, v, kRegBinary, "1", 1), 0u);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"", "_", "a", "Ab", "B", "zeta"}));
  // Setting a value under another case replaces it and keeps its name.
  ASSERT_EQ(m_reg->SetValue(key, "ZETA", kRegDword, "\2\0\0\0", 4), kErrorSuccess);
  uint32_t type;
  std::vector<uint8_t> data;
  ASSERT_EQ(m_reg->QueryValue(key, "Zeta", &type, &data), kErrorSuccess);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(data, Bytes("\2\0\0\0"s));
  EXPECT_EQ(ValueNames(key).back(), "zeta");
  EXPECT_EQ(m_reg->QueryValue(key, "missing", &type, &data), kErrorFileNotFound);
  // The variable still holds a valid handle here. A failed open has to overwrite it with
  // kRegKeyNone, so a caller cannot go on with the old key by mistake.
  EXPECT_EQ(m_reg->OpenKey(software, "Alpha\\Nope", &key), kErrorFileNotFound);
  EXPECT_EQ(key, kRegKeyNone);
}

TEST_F(RegistryTest, KeysNestAtMost512LevelsBelowTheirRoot) {
  // Joins the given number of one-letter names, so levels(3) is k\k\k and lies three levels below
  // its root.
  const auto levels = [](size_t count) {
    std::string path = "k";
    for (size_t i = 1; i < count; ++i) path += "\\k";
    return path;
  };
  RegKey deep;
  ASSERT_EQ(m_reg->CreateKey(kHKeyLocalMachine, levels(kMaxRegKeyDepth - 2), &deep), kErrorSuccess);
  RegKey key;
  // The base key lies two levels above the limit, so three more names would end one level too
  // deep. The open that follows shows that the refusal came before any part of the path was
  // created.
  EXPECT_EQ(m_reg->CreateKey(deep, "a\\b\\c", &key), kErrorInvalidParameter);
  EXPECT_EQ(m_reg->OpenKey(deep, "a", &key), kErrorFileNotFound);
  // Two more names end exactly at the limit, which is still allowed.
  EXPECT_EQ(m_reg->CreateKey(deep, "a\\b", &key), kErrorSuccess);
  EXPECT_EQ(m_reg->CreateKey(kHKeyCurrentUser, levels(kMaxRegKeyDepth + 1), &key), kErrorInvalidParameter);
}

TEST_F(RegistryTest, QueryInfoKeyCountsAndMaxima) {
  // The last name is an S and two accented letters: 5 bytes in UTF-8 but 3 characters. The value
  // name below, a euro sign with "xy", is also 5 bytes and 3 characters, so a count of bytes would
  // give 5 for both maxima.
  Set(kHKeyCurrentUser, "K\\S\xC3\xA9\xC3\xA9", "", kRegNone, "");
  Set(kHKeyCurrentUser, "K\\ab", "", kRegNone, "");
  Set(kHKeyCurrentUser, "K", "\xE2\x82\xAC" "xy", kRegBinary, "12345");
  // The longest data belongs to the value with the shorter name, so the two maxima have to be
  // tracked separately.
  Set(kHKeyCurrentUser, "K", "v", kRegBinary, "1234567");
  RegKey key;
  ASSERT_EQ(m_reg->OpenKey(kHKeyCurrentUser, "K", &key), kErrorSuccess);
  RegKeyInfo info;
  ASSERT_EQ(m_reg->QueryInfoKey(key, &info), kErrorSuccess);
  EXPECT_EQ(info.dwSubKeys, 2u);
  EXPECT_EQ(info.dwMaxSubKeyLen, 3u);  // characters, not bytes
  EXPECT_EQ(info.dwValues, 2u);
  EXPECT_EQ(info.dwMaxValueNameLen, 3u);
  EXPECT_EQ(info.dwMaxValueLen, 7u);
}

TEST_F(RegistryTest, DeleteKeyRemovesSubtreeAndDeadHandlesFail) {
  Set(kHKeyLocalMachine, "A\\B\\C", "v", kRegDword, "\1\0\0\0"s);
  // Shares its first letter with the key deleted below. A deletion that matched by text prefix
  // instead of by whole names would take this one too.
  Set(kHKeyLocalMachine, "A2", "v", kRegDword, "\1\0\0\0"s);
  RegKey b, c;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "A\\B", &b), kErrorSuccess);
  ASSERT_EQ(m_reg->OpenKey(b, "C", &c), kErrorSuccess);

  EXPECT_EQ(m_reg->DeleteKey(kHKeyLocalMachine, "a"), kErrorSuccess);
  RegKey key;
  EXPECT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "A\\B\\C", &key), kErrorFileNotFound);
  EXPECT_EQ(SubKeys(kHKeyLocalMachine), std::vector<std::string>{"A2"});
  // Handles into the deleted subtree report an invalid handle, not a missing value. This holds for
  // the key below the deleted one as well as for its child.
  EXPECT_EQ(m_reg->QueryValue(c, "v", nullptr, nullptr), kErrorInvalidHandle);
  EXPECT_EQ(m_reg->SetValue(b, "v", kRegBinary, "", 0), kErrorInvalidHandle);
  EXPECT_EQ(m_reg->CreateKey(b, "X", &key), kErrorInvalidHandle);
  // A key made again under the same path is a new key for the old handles.
  Set(kHKeyLocalMachine, "A\\B\\C", "v", kRegDword, "\1\0\0\0"s);
  EXPECT_EQ(m_reg->EnumValue(c, 0, nullptr, nullptr, nullptr), kErrorInvalidHandle);
  // A handle whose key is gone still occupies its slot and can be closed once. The second close
  // finds nothing.
  EXPECT_EQ(m_reg->CloseKey(c), kErrorSuccess);
  EXPECT_EQ(m_reg->CloseKey(c), kErrorInvalidHandle);

  // An empty subkey deletes the handle's own key, but never a root.
  RegKey a2, root;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "A2", &a2), kErrorSuccess);
  EXPECT_EQ(m_reg->DeleteKey(a2, ""), kErrorSuccess);
  EXPECT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "A2", &key), kErrorFileNotFound);
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "", &root), kErrorSuccess);
  EXPECT_EQ(m_reg->DeleteKey(root, ""), kErrorAccessDenied);
  EXPECT_EQ(m_reg->DeleteKey(kHKeyLocalMachine, "Nope"), kErrorFileNotFound);
  EXPECT_EQ(m_reg->DeleteKey(kHKeyLocalMachine, ""), kErrorAccessDenied);
  EXPECT_EQ(m_reg->DeleteValue(kHKeyLocalMachine, "nope"), kErrorFileNotFound);
  EXPECT_EQ(m_reg->OpenKey(0x12345, "", &key), kErrorInvalidHandle);
  // Both arguments are wrong here, and the result shows that the output pointer is checked before
  // the handle. With a valid pointer the same handle gives kErrorInvalidHandle.
  EXPECT_EQ(m_reg->QueryInfoKey(kRegKeyNone, nullptr), kErrorInvalidParameter);
  RegKeyInfo info;
  EXPECT_EQ(m_reg->QueryInfoKey(kRegKeyNone, &info), kErrorInvalidHandle);
  EXPECT_EQ(m_reg->CreateKey(kHKeyLocalMachine, "bad\nname", &key), kErrorInvalidParameter);
}

// Every type and the odd cases, in several roots.
void Populate(HostRegistry& reg) {
  // Name and data are std::string because the data holds zero bytes and its exact length matters.
  // A char pointer would lose both.
  struct V {
    RegKey root;
    const char* path;
    std::string name;
    uint32_t type;
    std::string data;
  };
  // String data is UTF-16 little-endian, so "h\0i\0\0\0" is "hi" with its terminator. The odd
  // entries lack the terminator, end in half a character or hold a lone surrogate (0xD800), and
  // must come back byte for byte. Under Names are characters with a meaning in the .reg syntax:
  // quotes, backslashes, a semicolon, and "@", which a .reg file uses for the unnamed value and
  // which must stay distinct from it. The key with brackets in its name would be cut short by a
  // parser that stopped at the first closing one.
  const V values[] = {
      {kHKeyLocalMachine, "Software\\Types", "", kRegSz, "d\0e\0f\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "sz", kRegSz, "h\0i\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "sz no nul", kRegSz, "h\0i\0"s},
      {kHKeyLocalMachine, "Software\\Types", "sz odd", kRegSz, "h\0i"s},
      {kHKeyLocalMachine, "Software\\Types", "sz two nuls", kRegSz, "h\0\0\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "sz crlf", kRegSz, "a\0\r\0\n\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "sz empty", kRegSz, "\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "sz zero bytes", kRegSz, ""},
      {kHKeyLocalMachine, "Software\\Types", "sz lone surrogate", kRegSz, "\x00\xD8\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "sz unicode", kRegSz, "\xE9\0\xAC\x20\x3D\xD8\x00\xDE\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "expand", kRegExpandSz, "%\0T\0%\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "binary", kRegBinary, "\0\1\2\xff"s},
      {kHKeyLocalMachine, "Software\\Types", "binary empty", kRegBinary, ""},
      {kHKeyLocalMachine, "Software\\Types", "dword", kRegDword, "\x78\x56\x34\x12"s},
      {kHKeyLocalMachine, "Software\\Types", "dword short", kRegDword, "\1\2"s},
      {kHKeyLocalMachine, "Software\\Types", "dword long", kRegDword, "\1\2\3\4\5"s},
      {kHKeyLocalMachine, "Software\\Types", "big endian", kRegDwordBigEndian, "\x12\x34\x56\x78"s},
      {kHKeyLocalMachine, "Software\\Types", "link", kRegLink, "\\\0x\0"s},
      {kHKeyLocalMachine, "Software\\Types", "multi", kRegMultiSz, "a\0\0\0b\0c\0\0\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "resources", kRegResourceList, std::string(300, '\x5a')},
      {kHKeyLocalMachine, "Software\\Types", "none", kRegNone, "\1"s},
      {kHKeyLocalMachine, "Software\\Types", "qword", 11, "\1\0\0\0\0\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Types", "big type", 0xDEADBEEF, "\7"s},
      {kHKeyLocalMachine, "Software\\Names", "q\"uo\"te", kRegSz, "1\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Names", "back\\slash\\", kRegSz, "\\\0\"\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Names", "@", kRegSz, "2\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Names", "semi;colon = x", kRegSz, ";\0\0\0"s},
      {kHKeyLocalMachine, "Software\\Names", " spaced ", kRegSz, " \0\0\0"s},
      {kHKeyLocalMachine, "Software\\Names\\Caf\xC3\xA9 ]x] [y", "\xE2\x82\xAC", kRegSz, "\xAC\x20\0\0"s},
      {kHKeyCurrentUser, "Control Panel\\Owner", "Name", kRegSz, "O\0\0\0"s},
      {kHKeyClassesRoot, ".txt", "", kRegSz, "t\0x\0t\0\0\0"s},
      {kHKeyUsers, ".Default", "", kRegDword, "\0\0\0\0"s},
  };
  for (const V& v : values) {
    RegKey key;
    ASSERT_EQ(reg.CreateKey(v.root, v.path, &key), kErrorSuccess);
    ASSERT_EQ(reg.SetValue(key, v.name, v.type, v.data.data(), v.data.size()), kErrorSuccess);
    reg.CloseKey(key);
  }
  // Neither of these two keys has a value. They survive a round trip only if the export writes a
  // section for keys without values.
  RegKey key;
  ASSERT_EQ(reg.CreateKey(kHKeyLocalMachine, "Software\\Empty\\Empty Too", &key), kErrorSuccess);
  reg.CloseKey(key);
  // Puts a value on a root itself, through the predefined handle and without opening a key first.
  ASSERT_EQ(reg.SetValue(kHKeyUsers, "root value", kRegBinary, "r", 1), kErrorSuccess);
}

TEST_F(RegistryTest, ExportImportRoundTripKeepsEveryByte) {
  Populate(*m_reg);
  const std::string before = DumpAll(*m_reg);
  const fs::path file1 = m_root / "one.reg";
  const fs::path file2 = m_root / "two.reg";
  std::string error;
  ASSERT_TRUE(m_reg->ExportFile(file1.string(), &error)) << error;

  // A folder of its own means the second registry starts empty, so whatever it holds after the
  // import came from the file.
  auto fresh = Open(m_root / "fresh");
  ASSERT_TRUE(fresh->ImportFile(file1.string(), &error)) << error;
  EXPECT_EQ(DumpAll(*fresh), before);
  ASSERT_TRUE(fresh->ExportFile(file2.string(), &error)) << error;
  // Exporting the imported copy has to give the same bytes. This also catches differences in order
  // or notation that the comparison of dumps cannot see.
  EXPECT_EQ(fatimage::ReadHostFile(file1), fatimage::ReadHostFile(file2));
  EXPECT_NE(fatimage::ReadHostFile(file1).find("[HKEY_LOCAL_MACHINE\\Software\\Empty\\Empty Too]\n"), std::string::npos);

  // The hives: flushed by the import, and a reload gives the same registry.
  auto reloaded = Open(m_root / "fresh");
  EXPECT_EQ(DumpAll(*reloaded), before);
  // And the original registry's own hives.
  ASSERT_TRUE(m_reg->FlushAll(&error)) << error;
  // The registry loaded here is a temporary that lives until the end of the whole statement, long
  // enough for the dump to read it.
  EXPECT_EQ(DumpAll(*Open()), before);
}

TEST_F(RegistryTest, FlushWritesOnlyChangedHives) {
  // Loading from a missing folder succeeds and does not create it.
  EXPECT_FALSE(fs::exists(m_hives));
  Set(kHKeyLocalMachine, "Software\\Klemmick", "v", kRegDword, "\1\0\0\0"s);
  EXPECT_TRUE(m_reg->IsDirty(kHKeyLocalMachine));
  EXPECT_FALSE(m_reg->IsDirty(kHKeyCurrentUser));
  RegKey key;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "Software\\Klemmick", &key), kErrorSuccess);
  // The handle names a key two levels down, yet the flush writes the whole hive of its root, as
  // the expected text below shows.
  ASSERT_EQ(m_reg->FlushKey(key), kErrorSuccess);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"HKLM.reg"});
  // Parent keys without values get sections of their own, and lines end in \n. The bytes 01 00 00
  // 00 are read as a little-endian number and written as 00000001.
  EXPECT_EQ(fatimage::ReadHostFile(m_hives / "HKLM.reg"),
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Klemmick]\n\"v\"=dword:00000001\n\n");
  EXPECT_FALSE(m_reg->IsDirty(kHKeyLocalMachine));

  // The same bytes again change nothing; a flush then leaves the file alone.
  WriteFile(m_hives / "HKLM.reg", fatimage::ReadHostFile(m_hives / "HKLM.reg") + "; marker\n");
  ASSERT_EQ(m_reg->SetValue(key, "V", kRegDword, "\1\0\0\0", 4), kErrorSuccess);
  EXPECT_FALSE(m_reg->IsDirty(kHKeyLocalMachine));
  ASSERT_TRUE(m_reg->FlushAll());
  EXPECT_NE(fatimage::ReadHostFile(m_hives / "HKLM.reg").find("; marker"), std::string::npos);

  // Makes a second root dirty. Flushing everything then has to write this hive and still skip the
  // clean one with the marker.
  Set(kHKeyCurrentUser, "X", "", kRegBinary, "");
  ASSERT_TRUE(m_reg->FlushAll());
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"HKCU.reg", "HKLM.reg"}));
  EXPECT_NE(fatimage::ReadHostFile(m_hives / "HKLM.reg").find("; marker"), std::string::npos);
}

TEST_F(RegistryTest, FailedFlushLeavesOldHiveIntact) {
  Set(kHKeyLocalMachine, "K", "v", kRegDword, "\1\0\0\0"s);
  ASSERT_TRUE(m_reg->FlushAll());
  const std::string old = fatimage::ReadHostFile(m_hives / "HKLM.reg");
  Set(kHKeyLocalMachine, "K", "v", kRegDword, "\2\0\0\0"s);

  // The failure applies to one request, so the later flushes in this test run normally without a
  // reset.
  TestHooks::FailRequest("AtomicFile::Write", kErrorWriteFault);
  EXPECT_EQ(m_reg->FlushKey(kHKeyLocalMachine), kErrorWriteFault);
  EXPECT_EQ(fatimage::ReadHostFile(m_hives / "HKLM.reg"), old);
  // The root has to stay dirty after a failed write. Otherwise the next flush would skip it and
  // the change would be lost without notice.
  EXPECT_TRUE(m_reg->IsDirty(kHKeyLocalMachine));

  if (geteuid() != 0) {  // root writes into a read-only folder anyway
    // Taking away write permission on the folder stops new files from being created in it, while
    // the old hive can still be read for the comparison.
    fs::permissions(m_hives, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    // The same failure is seen two ways: as a message that names the hive, and as an error code
    // through FlushKey.
    EXPECT_FALSE(m_reg->Flush(kHKeyLocalMachine, &error));
    EXPECT_NE(error.find("HKLM.reg"), std::string::npos) << error;
    EXPECT_EQ(m_reg->FlushKey(kHKeyLocalMachine), kErrorAccessDenied);
    fs::permissions(m_hives, fs::perms::owner_all);
    EXPECT_EQ(fatimage::ReadHostFile(m_hives / "HKLM.reg"), old);
  }
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"HKLM.reg"});  // no temporary left

  // No new change is made before this retry. It succeeds with the value 2 because the earlier
  // failures kept both the data and the dirty flag.
  ASSERT_EQ(m_reg->FlushKey(kHKeyLocalMachine), kErrorSuccess);
  EXPECT_NE(fatimage::ReadHostFile(m_hives / "HKLM.reg").find("dword:00000002"), std::string::npos);
}

TEST_F(RegistryTest, DropCachesDiscardsUnflushedChanges) {
  Set(kHKeyLocalMachine, "Kept", "v", kRegDword, "\1\0\0\0"s);
  ASSERT_TRUE(m_reg->FlushAll());
  Set(kHKeyLocalMachine, "Kept", "v", kRegDword, "\2\0\0\0"s);
  Set(kHKeyLocalMachine, "Lost", "v", kRegDword, "\1\0\0\0"s);
  // Both handles are opened before the reload, one to a key that exists on disk and one to a key
  // that was never flushed.
  RegKey kept, lost;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "Kept", &kept), kErrorSuccess);
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "Lost", &lost), kErrorSuccess);

  ASSERT_TRUE(m_reg->DropCaches());
  EXPECT_EQ(SubKeys(kHKeyLocalMachine), std::vector<std::string>{"Kept"});
  std::vector<uint8_t> data;
  // The old handle is valid after the reload because its key is in the hive, but it now reads 1,
  // the flushed value, and not 2.
  ASSERT_EQ(m_reg->QueryValue(kept, "v", nullptr, &data), kErrorSuccess);
  EXPECT_EQ(data, Bytes("\1\0\0\0"s));
  EXPECT_EQ(m_reg->QueryValue(lost, "v", nullptr, &data), kErrorInvalidHandle);
  EXPECT_FALSE(m_reg->IsDirty(kHKeyLocalMachine));

  // A hive broken on disk: the reload is refused and nothing changes.
  WriteFile(m_hives / "HKCU.reg", "Windows Registry Editor Version 5.00\n[HKCU\\A\n");
  std::string error;
  // The broken hive belongs to another root, yet the whole reload is refused. The handle into the
  // intact root keeps working, so nothing was replaced halfway.
  EXPECT_FALSE(m_reg->DropCaches(&error));
  EXPECT_NE(error.find("HKCU.reg:2: missing closing bracket"), std::string::npos) << error;
  EXPECT_EQ(m_reg->QueryValue(kept, "v", nullptr, &data), kErrorSuccess);
}

TEST_F(RegistryTest, MalformedHiveIsRefusedOnLoad) {
  // The folder has to be made by hand here, since no flush has created it.
  fs::create_directories(m_hives);
  WriteFile(m_hives / "HKLM.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKLM\\A]\r\n\"v\" dword:1\r\n");
  std::string error;
  EXPECT_FALSE(HostRegistry::Load(m_hives.string(), &error));
  EXPECT_EQ(error, (m_hives / "HKLM.reg").string() + ":4: expected '=' after value name");

  // The file name decides which root a hive may hold. A well-formed key of another root is
  // refused, with the line where it stands, and the short form HKCU is reported by its full name.
  WriteFile(m_hives / "HKLM.reg", "Windows Registry Editor Version 5.00\n\n[HKCU\\A]\n");
  EXPECT_FALSE(HostRegistry::Load(m_hives.string(), &error));
  EXPECT_EQ(error, (m_hives / "HKLM.reg").string() +
                       ":3: key of HKEY_CURRENT_USER in the hive of HKEY_LOCAL_MACHINE");

  // A hive in the older form (as a hand-made device may have) loads.
  WriteFile(m_hives / "HKLM.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"\xE9\"\r\n");
  auto reg = HostRegistry::Load(m_hives.string(), &error);
  ASSERT_TRUE(reg) << error;
  std::vector<uint8_t> data;
  RegKey key;
  ASSERT_EQ(reg->OpenKey(kHKeyLocalMachine, "A", &key), kErrorSuccess);
  ASSERT_EQ(reg->QueryValue(key, "v", nullptr, &data), kErrorSuccess);
  EXPECT_EQ(data, (std::vector<uint8_t>{0xE9, 0, 0, 0}));
}

TEST_F(RegistryTest, ImportAppliesDeletionsAndFlushes) {
  Set(kHKeyLocalMachine, "Software\\Old\\Sub", "v", kRegDword, "\1\0\0\0"s);
  Set(kHKeyLocalMachine, "Software\\Keep", "gone", kRegDword, "\1\0\0\0"s);
  Set(kHKeyLocalMachine, "Software\\Keep", "stay", kRegDword, "\1\0\0\0"s);
  Set(kHKeyCurrentUser, "Untouched", "v", kRegDword, "\1\0\0\0"s);
  // One root alone is flushed, so the other is still dirty when the import runs. The end of the
  // test depends on that.
  ASSERT_TRUE(m_reg->Flush(kHKeyLocalMachine));
  RegKey sub;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "Software\\Old\\Sub", &sub), kErrorSuccess);

  const fs::path file = m_root / "import.reg";
  WriteFile(file,
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[-HKEY_LOCAL_MACHINE\\Software\\Old]\r\n\r\n"
            "[-HKEY_LOCAL_MACHINE\\Software\\Never\\There]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\software\\keep]\r\n"
            "\"GONE\"=-\r\n"
            "\"never\"=-\r\n"
            "\"new\"=hex(7):61,00,00,00,\\\r\n"
            "  00,00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Fresh\\Empty]\r\n");
  std::string error;
  ASSERT_TRUE(m_reg->ImportFile(file.string(), &error)) << error;
  // Deleting a key or value that does not exist is no error and creates nothing: there is no
  // "Never" in the two lists here. Names in the file match in any case, and the existing key keeps
  // its spelling "Keep".
  EXPECT_EQ(SubKeys(kHKeyLocalMachine), std::vector<std::string>{"Software"});
  RegKey software;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "Software", &software), kErrorSuccess);
  EXPECT_EQ(SubKeys(software), (std::vector<std::string>{"Fresh", "Keep"}));
  RegKey keep;
  ASSERT_EQ(m_reg->OpenKey(software, "Keep", &keep), kErrorSuccess);
  // The value "new" was split over two lines with a trailing backslash, and "GONE" removed "gone".
  EXPECT_EQ(ValueNames(keep), (std::vector<std::string>{"new", "stay"}));
  EXPECT_EQ(m_reg->QueryValue(sub, "v", nullptr, nullptr), kErrorInvalidHandle);

  // HKLM was flushed by the import, HKCU (unflushed, not imported into) was not.
  EXPECT_FALSE(m_reg->IsDirty(kHKeyLocalMachine));
  EXPECT_TRUE(m_reg->IsDirty(kHKeyCurrentUser));
  auto reloaded = Open();
  std::string fromDisk;
  // The label "2" is arbitrary, as long as both dumps use the same one.
  Dump(*reloaded, kHKeyLocalMachine, "2", fromDisk);
  std::string inMemory;
  Dump(*m_reg, kHKeyLocalMachine, "2", inMemory);
  EXPECT_EQ(fromDisk, inMemory);
}

TEST_F(RegistryTest, MalformedImportChangesNothing) {
  Populate(*m_reg);
  ASSERT_TRUE(m_reg->FlushAll());
  const std::string before = m_reg->ExportText();
  const std::string hive = fatimage::ReadHostFile(m_hives / "HKLM.reg");
  // Valid changes come first in each file: none of them may be applied.
  const std::string head =
      "Windows Registry Editor Version 5.00\n\n[-HKEY_LOCAL_MACHINE\\Software]\n[HKEY_CURRENT_USER\\New]\n"
      "\"a\"=dword:00000001\n";
  struct Case {
    std::string tail;
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"[HKEY_BOGUS\\X]\n", 6, "unknown root key"},
      {"[HKLM\\X\n", 6, "missing closing bracket"},
      {"\"b\"=hex:1,2,xyz\n", 6, "bad hex byte"},
      {"\"b\"=dword:fffffffff\n", 6, "bad dword"},
      {"\"b\"=\"open\n", 6, "unterminated string"},
      {"\"b\"\n", 6, "expected '=' after value name"},
      {"\n\n\"b\"=hex:01,\\\n ,\n", 9, "missing byte"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(m_reg->ImportText(head + c.tail, "bad.reg", &error));
    // A search backwards from position 0 can match at the start alone, so this checks that the
    // message begins with the file name and line.
    EXPECT_EQ(error.rfind(fmt::format("bad.reg:{}: ", c.line), 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(m_reg->ImportText("\"a\"=\"b\"\n", "bad.reg", &error));
  EXPECT_EQ(error, "bad.reg:1: wrong header: expected \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
  EXPECT_FALSE(m_reg->ImportText("Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", "bad.reg", &error));
  EXPECT_EQ(error, "bad.reg:2: value before any key");
  EXPECT_FALSE(m_reg->ImportFile((m_root / "missing.reg").string(), &error));

  EXPECT_EQ(m_reg->ExportText(), before);
  // Everything was flushed before the imports, so a dirty root here would mean that a refused file
  // had left a change behind.
  for (RegKey root = kHKeyClassesRoot; root <= kHKeyUsers; ++root) EXPECT_FALSE(m_reg->IsDirty(root));
  EXPECT_EQ(fatimage::ReadHostFile(m_hives / "HKLM.reg"), hive);
}

TEST_F(RegistryTest, Regedit4ImportConvertsAnsiStrings) {
  const fs::path file = m_root / "old.reg";
  WriteFile(file,
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Caf\xE9]\r\n"
            "\"Name\"=\"Z\xFCrich \x80\"\r\n"
            "\"Path\"=hex(2):25,77,69,6e,25,5c,e9,00\r\n"
            "\"List\"=hex(7):61,00,e8,00,00\r\n"
            "\"Count\"=dword:0000002a\r\n");
  std::string error;
  ASSERT_TRUE(m_reg->ImportFile(file.string(), &error)) << error;
  RegKey key;
  // The file spells this key with the single byte E9, while names in calls are UTF-8, so the
  // lookup uses C3 A9.
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "Software\\Caf\xC3\xA9", &key), kErrorSuccess);
  uint32_t type;
  std::vector<uint8_t> data;
  ASSERT_EQ(m_reg->QueryValue(key, "Name", &type, &data), kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  // The file's text is in the Windows-1252 code page: 80 is the euro sign there and becomes 20AC,
  // stored as AC 20.
  EXPECT_EQ(data, Bytes("Z\0\xFC\0r\0i\0c\0h\0 \0\xAC\x20\0\0"s));
  ASSERT_EQ(m_reg->QueryValue(key, "Path", &type, &data), kErrorSuccess);
  EXPECT_EQ(type, kRegExpandSz);
  // In this older form the hex data of string types is single-byte text too, so it is widened like
  // a quoted string. The five bytes of "List" become ten in the same way.
  EXPECT_EQ(data, Bytes("%\0w\0i\0n\0%\0\\\0\xE9\0\0\0"s));
  ASSERT_EQ(m_reg->QueryValue(key, "List", &type, &data), kErrorSuccess);
  EXPECT_EQ(data, Bytes("a\0\0\0\xE8\0\0\0\0\0"s));
  ASSERT_EQ(m_reg->QueryValue(key, "Count", &type, &data), kErrorSuccess);
  EXPECT_EQ(data, Bytes("\x2a\0\0\0"s));
}

TEST_F(RegistryTest, ConcurrentReadersAndWriters) {
  Set(kHKeyLocalMachine, "Shared", "v", kRegDword, "\0\0\0\0"s);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread works in a subtree of its own below the shared key, while all of them use the
    // same tree and handle table at the same time.
    threads.emplace_back([this, t] {
      for (int i = 0; i < 500; ++i) {
        RegKey key;
        if (m_reg->CreateKey(kHKeyLocalMachine, fmt::format("Shared\\T{}\\K{}", t, i % 7), &key) != 0) continue;
        // The other threads delete keys under way: any answer is right, as
        // long as none is a crash, a deadlock or a torn tree.
        (void)m_reg->SetValue(key, "i", kRegDword, &i, 4);
        (void)m_reg->QueryValue(kHKeyLocalMachine, "v", nullptr, nullptr);
        std::string name;
        (void)m_reg->EnumKey(kHKeyLocalMachine, 0, &name);
        // The last deletion happens at i = 450, and the rounds from 451 to 499 create keys again.
        // That is why all four subtrees are sure to exist after the join.
        if (i % 50 == 0) (void)m_reg->DeleteKey(kHKeyLocalMachine, fmt::format("Shared\\T{}", t));
        m_reg->CloseKey(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  RegKey shared;
  ASSERT_EQ(m_reg->OpenKey(kHKeyLocalMachine, "Shared", &shared), kErrorSuccess);
  EXPECT_EQ(SubKeys(shared), (std::vector<std::string>{"T0", "T1", "T2", "T3"}));
}

// The static service on the current device.
TEST_F(RegistryTest, ServiceForwardsToTheCurrentDeviceAndHonoursHooks) {
  EXPECT_TRUE(HostDevice::Close());
  RegKey key = 7;
  // Without an open device the static calls have no registry to forward to and report
  // kErrorNotReady.
  EXPECT_EQ(Registry::OpenKey(kHKeyLocalMachine, "", &key), kErrorNotReady);
  EXPECT_EQ(Registry::FlushKey(kHKeyLocalMachine), kErrorNotReady);

  const fs::path device = m_root / "device";
  // The device folder gets its store folder and description file before it is opened. The registry
  // folder is left out and appears with the first flush.
  fs::create_directories(device / DeviceFolder::kStoreFolder);
  std::string error;
  ASSERT_TRUE(DeviceDescription().Save((device / DeviceFolder::kDescriptionFile).string(), &error)) << error;
  ASSERT_TRUE(HostDevice::Open(device.string(), &error)) << error;

  ASSERT_EQ(Registry::CreateKey(kHKeyLocalMachine, "Software\\Quarrendale\\Klemmick", &key), kErrorSuccess);
  const uint32_t one = 1;
  ASSERT_EQ(Registry::SetValue(key, "ROMFileSize", kRegDword, &one, 4), kErrorSuccess);
  ASSERT_EQ(Registry::FlushKey(key), kErrorSuccess);
  EXPECT_NE(fatimage::ReadHostFile(device / "registry" / "HKLM.reg").find("\"ROMFileSize\"=dword:00000001"), std::string::npos);

  // The order of the entries matters, since they share one key: "Sub" is created before it is
  // enumerated and deleted, and "x" is set before it is deleted. CloseKey is tried on a root so
  // that the shared handle stays open for the entries after it.
  const struct {
    const char* request;
    std::function<uint32_t()> call;
  } calls[] = {
      {"Registry::OpenKey", [&] { RegKey k; return Registry::OpenKey(key, "", &k); }},
      {"Registry::CreateKey", [&] { RegKey k; return Registry::CreateKey(key, "Sub", &k); }},
      {"Registry::CloseKey", [&] { return Registry::CloseKey(kHKeyUsers); }},
      {"Registry::QueryValue", [&] { return Registry::QueryValue(key, "ROMFileSize", nullptr, nullptr); }},
      {"Registry::SetValue", [&] { return Registry::SetValue(key, "x", kRegBinary, "", 0); }},
      {"Registry::DeleteValue", [&] { return Registry::DeleteValue(key, "x"); }},
      {"Registry::EnumKey", [&] { return Registry::EnumKey(key, 0, nullptr); }},
      {"Registry::EnumValue", [&] { return Registry::EnumValue(key, 0, nullptr, nullptr, nullptr); }},
      {"Registry::QueryInfoKey", [&] { RegKeyInfo info; return Registry::QueryInfoKey(key, &info); }},
      {"Registry::DeleteKey", [&] { return Registry::DeleteKey(key, "Sub"); }},
      {"Registry::FlushKey", [&] { return Registry::FlushKey(key); }},
  };
  for (const auto& c : calls) {
    // The first call has to fail before it touches the registry. If DeleteValue did its work and
    // then failed, the second call would find no value and could not succeed.
    TestHooks::FailRequest(c.request, kErrorGenFailure);
    EXPECT_EQ(c.call(), kErrorGenFailure) << c.request;
    EXPECT_EQ(c.call(), kErrorSuccess) << c.request;
  }

  // Close flushes what was not flushed yet.
  ASSERT_EQ(Registry::CreateKey(kHKeyCurrentUser, "Unflushed", &key), kErrorSuccess);
  EXPECT_TRUE(HostDevice::Close());
  EXPECT_TRUE(fs::exists(device / "registry" / "HKCU.reg"));
  ASSERT_TRUE(HostDevice::Open(device.string(), &error)) << error;
  EXPECT_EQ(Registry::OpenKey(kHKeyCurrentUser, "unflushed", &key), kErrorSuccess);
  EXPECT_TRUE(HostDevice::Close());
}

// Two programs on one hive folder: each flush puts its own changes onto
// the hives as they are then.
TEST_F(RegistryTest, TwoProgramsChangingOneHiveLoseNothing) {
  Set(kHKeyLocalMachine, "Shared", "setting", kRegDword, "\1\0\0\0"s);
  Set(kHKeyLocalMachine, "Old", "v", kRegDword, "\1\0\0\0"s);
  ASSERT_TRUE(m_reg->FlushAll());
  // Loaded after the flush, so both registries start from the same hive, with the setting at 1 and
  // the key "Old" present.
  std::unique_ptr<HostRegistry> other = Open();
  // Does the same as the fixture's Set, but takes the registry as a parameter, because Set works
  // on m_reg alone.
  const auto set = [](HostRegistry& reg, std::string_view path, std::string_view name, std::string_view data) {
    RegKey key;
    ASSERT_EQ(reg.CreateKey(kHKeyLocalMachine, path, &key), kErrorSuccess);
    ASSERT_EQ(reg.SetValue(key, name, kRegDword, data.data(), data.size()), kErrorSuccess);
    reg.CloseKey(key);
  };
  set(*other, "Shared", "setting", "\5\0\0\0"s);
  set(*other, "Theirs", "v", "\2\0\0\0"s);
  ASSERT_EQ(other->DeleteKey(kHKeyLocalMachine, "Old"), kErrorSuccess);
  ASSERT_TRUE(other->FlushAll());
  // This program writes back the setting as it read it: no change of its own.
  set(*m_reg, "Shared", "setting", "\1\0\0\0"s);
  set(*m_reg, "Mine", "v", "\3\0\0\0"s);
  // This registry still has "Old" and the setting 1 in memory. Neither is a change of its own, so
  // the flush must not bring the key back or undo the 5 written by the other program.
  ASSERT_TRUE(m_reg->FlushAll());
  // Once it took in another program's changes, each later flush does again.
  set(*other, "Theirs", "w", "\4\0\0\0"s);
  ASSERT_TRUE(other->FlushAll());
  set(*m_reg, "Mine", "w", "\6\0\0\0"s);
  ASSERT_TRUE(m_reg->FlushAll());

  // The result holds the changes of both sides: "Mine" from one, "Theirs" and the 5 from the
  // other, and no "Old".
  const std::string hive = fatimage::ReadHostFile(m_hives / "HKLM.reg");
  EXPECT_EQ(hive,
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE]\n\n"
            "[HKEY_LOCAL_MACHINE\\Mine]\n\"v\"=dword:00000003\n\"w\"=dword:00000006\n\n"
            "[HKEY_LOCAL_MACHINE\\Shared]\n\"setting\"=dword:00000005\n\n"
            "[HKEY_LOCAL_MACHINE\\Theirs]\n\"v\"=dword:00000002\n\"w\"=dword:00000004\n\n");
  // Of two changes to one value the later flush wins.
  set(*m_reg, "Shared", "setting", "\7\0\0\0"s);
  set(*other, "Shared", "setting", "\x08\0\0\0"s);
  // The flush order decides, not the order of the changes: 7 is written first and then replaced by
  // 8.
  ASSERT_TRUE(m_reg->FlushAll());
  ASSERT_TRUE(other->FlushAll());
  EXPECT_NE(fatimage::ReadHostFile(m_hives / "HKLM.reg").find("\"setting\"=dword:00000008"), std::string::npos);

  // A hive another program left malformed is not written over.
  WriteFile(m_hives / "HKLM.reg", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n");
  set(*m_reg, "Mine", "x", "\1\0\0\0"s);
  // The flush has to read the hive before it can merge. As that fails, it leaves the file as it is
  // and stays dirty, so the change can be written once the hive is readable again.
  EXPECT_EQ(m_reg->FlushKey(kHKeyLocalMachine), kErrorFileCorrupt);
  EXPECT_TRUE(m_reg->IsDirty(kHKeyLocalMachine));
  EXPECT_NE(fatimage::ReadHostFile(m_hives / "HKLM.reg").find("dword:zz"), std::string::npos);
}

// The temporary file of a writer killed before its rename goes when the
// registry is next opened, but only under the lock, so a live writer's
// temporary file stays while that writer holds it.
TEST_F(RegistryTest, TemporariesOfKilledWritersGoWhenTheRegistryOpens) {
  Set(kHKeyLocalMachine, "K", "v", kRegDword, "\1\0\0\0"s);
  ASSERT_TRUE(m_reg->FlushAll());
  // The registry is closed so that it can be opened again below, since leftovers are removed when
  // a registry loads.
  m_reg.reset();
  // Named as a dot, the hive's name and a random ending. The other file does not fit that pattern
  // and has to survive the cleanup.
  WriteFile(m_hives / ".HKLM.reg.a1B2c3", "half a hive");
  WriteFile(m_hives / "notes.txt", "not the registry's");
  FileLock writer;
  std::string error;
  ASSERT_TRUE(writer.Acquire(m_hives.string(), &error)) << error;
  // Opening waits for the lock, so it needs its own thread. On this one it would wait for a
  // release that comes further down.
  std::thread opening([&] { m_reg = Open(); });
  // Gives the other thread time to reach the lock. If it starts late, the check below passes
  // without proving much, but it cannot fail for that reason.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(m_hives / ".HKLM.reg.a1B2c3")) << "taken while its writer held the lock";
  writer.Release();
  // The join has to come before m_reg is read, since the other thread assigns it.
  opening.join();
  ASSERT_TRUE(m_reg);
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"HKLM.reg", "notes.txt"}));

  // A lock that stays held makes the writer fail and say so, not hang.
  ASSERT_TRUE(writer.Acquire(m_hives.string(), &error)) << error;
  // A limit of 50 milliseconds keeps the test short. The busy flag tells a lock that is held from
  // other errors.
  FileLock impatient(std::chrono::milliseconds(50));
  bool busy = false;
  EXPECT_FALSE(impatient.Acquire(m_hives.string(), &error, &busy));
  EXPECT_TRUE(busy);
  EXPECT_NE(error.find("held by another program"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform::host
