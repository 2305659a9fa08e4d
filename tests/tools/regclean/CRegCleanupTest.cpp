/*
 * Checks what the registry scan reports, mostly through a table of small registries. A table row
 * gives registry text, files and a choice of checks; the parameterised test builds that device,
 * scans it and compares the findings as text, order included. The remaining tests call the scanner
 * and the empty key walk directly for behaviour the table cannot show: candidate names,
 * duplicates, reason texts, ROM files, repeated walks and failing reads. Rows that expect no
 * finding for a key matter as much as the others, since a finding is something offered for
 * deletion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/regclean/RegCleanupFixture.h"
#include "tools/regclean/CRegCleanup.h"
#include "tools/regclean/CRegEmptyKeyEnumerator.h"

namespace {

// The card profile that names "\Storage Card" (no card is inserted).
constexpr const char* kCardProfile = R"(
[HKEY_LOCAL_MACHINE\System\StorageManager\Profiles\SDMemory]
"Folder"="Storage Card"
)";

// One row of the table. Whatever the registry text contains beyond the expected findings is there
// to prove that the scan leaves it alone, so an unlisted key is a deliberate part of the case.
struct ScanCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores only.
  const char* name;
  // A string rather than a literal pointer because some rows join kCardProfile or a generated
  // 300-character value name to their text.
  std::string reg;
  std::vector<std::string> files;  // store paths; a trailing slash makes a folder
  // One letter for each check to switch on: C for COM classes, A for application records, O for
  // orphaned settings, F for setup files, M for file types, E for empty open entries and K for
  // empty keys. O and F add to what A finds: the same kind of uninstalled application gives only
  // its record with "A", but also its setup file and settings keys with "AOF".
  const char* checks;
  // One text per finding: K, V or F for key, value or file, then the place, the value name, the
  // reason number and its argument, separated by bars. For example, "V HKEY_LOCAL_MACHINE
  // Software\Apps\Contoso Notes|CmdFile|2|..." is a value whose program file is missing, while a
  // key leaves the second part empty. Reason 14 marks an uninstalled application, 13 one whose
  // folder is gone or without files, 12 orphaned settings and 15 an empty key.
  std::vector<std::string> expected;
};

// For application records, a missing Instl counts like 0, but one stored as text or binary gives
// no finding, and neither does a record without InstallDir. A folder on the absent storage card is
// not taken as gone. When the folder is gone, the record alone is listed; when it exists without
// files, the missing CmdFile and CabFile values are listed before it. Software\Reader is kept
// because the installed Adventure Reader could own it as well as the removed Litware Reader, while
// Software\Litware\Reader is offered.
const ScanCase kScanCases[] = {
    {"ComClasses",
     std::string(kCardProfile) + R"(
[HKEY_CLASSES_ROOT\CLSID\{A1}\InprocServer32]
@="\\Windows\\gone.dll"
[HKEY_CLASSES_ROOT\CLSID\{A2}\InprocServer32]
@="here.dll"
[HKEY_CLASSES_ROOT\CLSID\{A3}\InprocServer32]
@="\\Program Files\\Acme\\acme.dll"
[HKEY_CLASSES_ROOT\CLSID\{A4}\InprocServer32]
@="\\Storage Card2\\Apps\\card.dll"
[HKEY_CLASSES_ROOT\CLSID\{A5}]
@="No server"
[HKEY_CLASSES_ROOT\CLSID\{A6}\InprocServer32]
@="\\Program Files\\Gone\\gone.dll"
)",
     {"Windows/here.dll", "Program Files/Acme/acme.dll"},
     "C",
     {"K HKEY_CLASSES_ROOT CLSID\\{A1}||1|\\Windows\\gone.dll",
      "K HKEY_CLASSES_ROOT CLSID\\{A6}||1|\\Program Files\\Gone\\gone.dll"}},

    {"UninstalledApplicationWithItsSetupFileAndSettings",
     R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Acme Tool Pro]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Tool Pro"
"IsvFile"="\\Windows\\AppMgr\\Acme Tool Pro.dat"
[HKEY_LOCAL_MACHINE\Software\Acme\Tool Pro]
"Toolbar"=dword:00000001
[HKEY_CURRENT_USER\Software\Tool Pro]
"Window"=dword:00000002
[HKEY_CURRENT_USER\Software\AcmeTool\Pro]
"Size"=dword:00000003
)",
     {"Windows/AppMgr/Acme Tool Pro.dat"},
     "AOF",
     {"K HKEY_LOCAL_MACHINE Software\\Apps\\Acme Tool Pro||14|Acme Tool Pro",
      "F \\Windows\\AppMgr\\Acme Tool Pro.dat||5|Acme Tool Pro",
      "K HKEY_LOCAL_MACHINE Software\\Acme\\Tool Pro||12|Acme Tool Pro",
      "K HKEY_CURRENT_USER Software\\Tool Pro||12|Acme Tool Pro",
      "K HKEY_CURRENT_USER Software\\AcmeTool\\Pro||12|Acme Tool Pro"}},

    // A setup file is offered only by its full path, and never while the
    // program or an installed application uses it, however it is spelt.
    {"SetupFilesStillInUse",
     R"(
[HKEY_LOCAL_MACHINE\Software\Apps\App A]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\A"
"IsvFile"="\\Program Files\\Klemmick\\Klemmick.exe"
[HKEY_LOCAL_MACHINE\Software\Apps\App B]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\B"
"IsvFile"="My Documents\\thesis.doc"
[HKEY_LOCAL_MACHINE\Software\Apps\App C]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\C"
"IsvFile"="/program files/KLEMMICK/./Klemmick.exe"
[HKEY_LOCAL_MACHINE\Software\Apps\App D]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\D"
"IsvFile"="\\Program Files\\Live\\live.dat"
[HKEY_LOCAL_MACHINE\Software\Apps\App E]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\E"
"IsvFile"="\\Windows\\shared.dll"
[HKEY_LOCAL_MACHINE\Software\Apps\App F]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\F"
"IsvFile"="/Windows//AppMgr/F.dat"
[HKEY_LOCAL_MACHINE\Software\Apps\Live]
"Instl"=dword:00000001
"InstallDir"="program files/live/"
"CmdFile"="\\Program Files\\Live\\live.exe"
"Helper"="\\windows\\SHARED.DLL"
)",
     {"Program Files/Klemmick/Klemmick.exe", "My Documents/thesis.doc", "Program Files/Live/live.dat",
      "Program Files/Live/live.exe", "Windows/shared.dll", "Windows/AppMgr/F.dat"},
     "AF",
     {"K HKEY_LOCAL_MACHINE Software\\Apps\\App A||14|App A", "K HKEY_LOCAL_MACHINE Software\\Apps\\App B||14|App B",
      "K HKEY_LOCAL_MACHINE Software\\Apps\\App C||14|App C", "K HKEY_LOCAL_MACHINE Software\\Apps\\App D||14|App D",
      "K HKEY_LOCAL_MACHINE Software\\Apps\\App E||14|App E", "K HKEY_LOCAL_MACHINE Software\\Apps\\App F||14|App F",
      "F \\Windows\\AppMgr\\F.dat||5|App F"}},

    // Without the orphaned-settings and setup-file checks only the record.
    {"UninstalledApplicationRecordOnly",
     R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Acme Tool Pro]
"InstallDir"="\\Program Files\\Tool Pro"
"IsvFile"="\\Windows\\AppMgr\\Acme Tool Pro.dat"
[HKEY_LOCAL_MACHINE\Software\Acme\Tool Pro]
"Toolbar"=dword:00000001
)",
     {"Windows/AppMgr/Acme Tool Pro.dat"},
     "A",
     {"K HKEY_LOCAL_MACHINE Software\\Apps\\Acme Tool Pro||14|Acme Tool Pro"}},

    {"InstallationFolderGone",
     R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Fabrikam Chess]
"Instl"=dword:00000001
"InstallDir"="\\Program Files\\Chess"
"CmdFile"="\\Program Files\\Chess\\chess.exe"
"IsvFile"="\\Windows\\AppMgr\\Chess.dat"
[HKEY_LOCAL_MACHINE\Software\Fabrikam\Chess]
"Level"=dword:00000003
)",
     {"Windows/AppMgr/Chess.dat"},
     "AOF",
     {"K HKEY_LOCAL_MACHINE Software\\Apps\\Fabrikam Chess||13|Fabrikam Chess",
      "F \\Windows\\AppMgr\\Chess.dat||4|Fabrikam Chess",
      "K HKEY_LOCAL_MACHINE Software\\Fabrikam\\Chess||12|Fabrikam Chess"}},

    {"InstallationFolderWithoutFilesAndMissingProgramFiles",
     R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Contoso Notes]
"Instl"=dword:00000001
"InstallDir"="\\Program Files\\Notes"
"CmdFile"="\\Program Files\\Notes\\notes.exe"
"CabFile"="\\My Documents\\notes.cab"
)",
     {"Program Files/Notes/Empty/"},
     "A",
     {"V HKEY_LOCAL_MACHINE Software\\Apps\\Contoso Notes|CmdFile|2|\\Program Files\\Notes\\notes.exe",
      "V HKEY_LOCAL_MACHINE Software\\Apps\\Contoso Notes|CabFile|3|\\My Documents\\notes.cab",
      "K HKEY_LOCAL_MACHINE Software\\Apps\\Contoso Notes||13|Contoso Notes"}},

    // Sound installations, a shared installation folder that is never
    // measured, and the system's own application.
    {"SoundInstallationsAreKept",
     R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Contoso Notes]
"Instl"=dword:00000001
"InstallDir"="\\Program Files\\Notes"
"CmdFile"="\\Program Files\\Notes\\notes.exe"
[HKEY_LOCAL_MACHINE\Software\Apps\Shared Tool]
"Instl"=dword:00000001
"InstallDir"="\\Program Files"
[HKEY_LOCAL_MACHINE\Software\Apps\Microsoft Corp Pictures]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Pictures"
[HKEY_LOCAL_MACHINE\Software\Apps\No Folder Given]
"Instl"=dword:00000000
)",
     {"Program Files/Notes/notes.exe", "Program Files/Empty/"},
     "AOF",
     {}},

    // Names and values that must not be taken at their word.
    {"HostileNamesAndValues",
     std::string(kCardProfile) + R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Acme ]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Acme"
"IsvFile"="\\Program Files"
[HKEY_LOCAL_MACHINE\Software\Apps\ Acme]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Acme"
"IsvFile"="\\Windows\\gone.dat"
[HKEY_LOCAL_MACHINE\Software\Acme]
"Shared"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Acme\Other Product]
"Keep"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Apps\Litware Reader]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Litware"
[HKEY_LOCAL_MACHINE\Software\Apps\Adventure Reader]
"Instl"=dword:00000001
"InstallDir"="\\Program Files\\Adventure"
[HKEY_LOCAL_MACHINE\Software\Litware\Reader]
"Book"="novel"
[HKEY_LOCAL_MACHINE\Software\Reader]
"Shared"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Apps\Text Instl]
"Instl"="0"
"InstallDir"="\\Program Files\\Gone"
[HKEY_LOCAL_MACHINE\Software\Apps\Binary Instl]
"Instl"=hex:00
"InstallDir"="\\Program Files\\Gone"
[HKEY_LOCAL_MACHINE\Software\Apps\Card Tool]
"Instl"=dword:00000001
"InstallDir"="\\Storage Card\\Card Tool"
)",
     {"Program Files/Adventure/reader.exe"},
     "AOF",
     {"K HKEY_LOCAL_MACHINE Software\\Apps\\ Acme||14| Acme",
      "K HKEY_LOCAL_MACHINE Software\\Apps\\Acme ||14|Acme ",
      "K HKEY_LOCAL_MACHINE Software\\Apps\\Litware Reader||14|Litware Reader",
      "K HKEY_LOCAL_MACHINE Software\\Litware\\Reader||12|Litware Reader"}},

    // A name's tail can be a vendor's name, or the system's: a key right
    // below Software that holds keys is not offered, nor one of the
    // system's areas, under either root. The two-level forms stay.
    {"VendorAndSystemKeysAreNeverOffered",
     R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Games by Microsoft]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Games"
[HKEY_LOCAL_MACHINE\Software\Microsoft\Pocket Outlook]
"Sync"=dword:00000001
[HKEY_CURRENT_USER\Software\Microsoft]
"Theme"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Apps\Contoso Tool Kit]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Kit"
[HKEY_LOCAL_MACHINE\Software\Tool Kit\Plugins]
"Paint"=dword:00000001
[HKEY_CURRENT_USER\Software\ToolKit]
"Window"=dword:00000002
[HKEY_LOCAL_MACHINE\Software\Contoso\Tool Kit\Cache]
"Size"=dword:00000001
)",
     {},
     "AO",
     {"K HKEY_LOCAL_MACHINE Software\\Apps\\Contoso Tool Kit||14|Contoso Tool Kit",
      "K HKEY_LOCAL_MACHINE Software\\Contoso\\Tool Kit||12|Contoso Tool Kit",
      "K HKEY_CURRENT_USER Software\\ToolKit||12|Contoso Tool Kit",
      "K HKEY_LOCAL_MACHINE Software\\Apps\\Games by Microsoft||14|Games by Microsoft"}},

    {"FileTypes",
     std::string(kCardProfile) + R"(
[HKEY_CLASSES_ROOT\.old]
@="oldfile"
[HKEY_CLASSES_ROOT\oldfile\Shell\Open\Command]
@="\\Program Files\\Old Viewer\\viewer.exe %1"
[HKEY_CLASSES_ROOT\oldfile\Shell\OpenDoc\Command]
@="\"\\Program Files\\Old Viewer\\viewer.exe\" -doc %1"
[HKEY_CLASSES_ROOT\.half]
@="halffile"
[HKEY_CLASSES_ROOT\halffile\Shell\Open\Command]
@="gone.exe %1"
[HKEY_CLASSES_ROOT\halffile\Shell\OpenDoc\Command]
@="pword.exe %1"
[HKEY_CLASSES_ROOT\.exe]
@="exefile"
[HKEY_CLASSES_ROOT\exefile\Shell\Open\Command]
@="\"%1\" %*"
[HKEY_CLASSES_ROOT\exefile\Shell\OpenDoc\Command]
@="%1"
[HKEY_CLASSES_ROOT\.wri]
@="wrifile"
[HKEY_CLASSES_ROOT\wrifile\Shell\Open\Command]
@="\\Program Files\\Word Pad\\wordpad.exe %1"
[HKEY_CLASSES_ROOT\wrifile\Shell\OpenDoc\Command]
@="\\Program Files\\Word Pad\\wordpad.exe"
[HKEY_CLASSES_ROOT\.crd]
@="crdfile"
[HKEY_CLASSES_ROOT\crdfile\Shell\Open\Command]
@="\\Storage Card\\Cards\\cards.exe %1"
[HKEY_CLASSES_ROOT\crdfile\Shell\OpenDoc\Command]
@="\\Storage Card\\Cards\\cards.exe %1"
[HKEY_CLASSES_ROOT\.bad]
@="victim\\Sub"
[HKEY_CLASSES_ROOT\victim\Sub\Shell\Open\Command]
@="gone.exe"
[HKEY_CLASSES_ROOT\victim\Sub\Shell\OpenDoc\Command]
@="gone.exe"
[HKEY_CLASSES_ROOT\.none]
"Content Type"="text/none"
[HKEY_CLASSES_ROOT\rtffile\Shell\Open]
)",
     {"Windows/pword.exe", "Program Files/Word Pad/wordpad.exe"},
     "M",
     {"K HKEY_CLASSES_ROOT halffile\\Shell\\Open||9|halffile", "K HKEY_CLASSES_ROOT oldfile||6|oldfile",
      "K HKEY_CLASSES_ROOT .old||7|.old"}},

    {"EmptyOpenEntries",
     R"(
[HKEY_CLASSES_ROOT\.rtf]
@="rtffile"
[HKEY_CLASSES_ROOT\rtffile\Shell\Open]
[HKEY_CLASSES_ROOT\rtffile\Shell\OpenDoc\Command]
@="pword.exe"
[HKEY_CLASSES_ROOT\docfile\Shell\Open\Command]
@="pword.exe"
[HKEY_CLASSES_ROOT\docfile\Shell\OpenDoc]
)",
     {"Windows/pword.exe"},
     "ME",
     {"K HKEY_CLASSES_ROOT rtffile\\Shell\\Open||8|rtffile", "K HKEY_CLASSES_ROOT docfile\\Shell\\OpenDoc||10|docfile"}},

    // With the empty key scan on, empty open entries are its findings.
    {"EmptyKeysTakeOverEmptyOpenEntries",
     R"(
[HKEY_CLASSES_ROOT\.rtf]
@="rtffile"
[HKEY_CLASSES_ROOT\rtffile\Shell\Open]
[HKEY_CLASSES_ROOT\rtffile\Shell\OpenDoc\Command]
@="pword.exe"
)",
     {"Windows/pword.exe"},
     "MEK",
     {"K HKEY_CLASSES_ROOT rtffile\\Shell\\Open||15|"}},

    {"EmptyKeys",
     R"(
[HKEY_LOCAL_MACHINE\Software\Empty Vendor\A]
[HKEY_LOCAL_MACHINE\Software\Empty Vendor\B]
[HKEY_LOCAL_MACHINE\Software\Full\Sub]
"x"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Microsoft\Foo]
[HKEY_LOCAL_MACHINE\Software\MicrosoftOther]
[HKEY_LOCAL_MACHINE\TAPIDevices]
[HKEY_LOCAL_MACHINE\Comm\ConMgr]
"Ready"=dword:00000001
[HKEY_LOCAL_MACHINE\Comm\ConMgr\Providers\Empty]
[HKEY_CURRENT_USER\Software\Keep]
"v"=dword:00000001
[HKEY_CURRENT_USER\Software\Microsoft\Foo]
[HKEY_CURRENT_USER\Software\Blank]
@=""
[HKEY_CURRENT_USER\Software\NotBlank]
@="x"
[HKEY_CURRENT_USER\Software\LongName]
")" + std::string(300, 'n') + R"("=dword:00000001
)",
     {},
     "K",
     {"K HKEY_CURRENT_USER Software\\Blank||15|", "K HKEY_CURRENT_USER Software\\Microsoft||15|",
      "K HKEY_LOCAL_MACHINE Software\\Empty Vendor||15|"}},
};

// GoogleTest finds this overload through the namespace of ScanCase and prints the name with a
// failing parameter; without it the struct would be dumped as raw bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface is added to the fixture instead of using TestWithParam, which would bring in
// a second testing::Test base beside the one RegCleanupFixture already has.
class CRegCleanupScanTest : public RegCleanupFixture, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(CRegCleanupScanTest, FindsTheExpectedEntries) {
  const ScanCase& c = GetParam();
  // The registry and the files have to be complete before the scan, because the findings depend on
  // both: a program path is a finding only if its file is absent.
  Import(c.reg);
  for (const std::string& file : c.files) Add(file);
  // Order counts. In the FileTypes row, halffile loses only its Open entry since pword.exe still
  // serves OpenDoc; oldfile has lost both programs, so the whole type is listed and then its
  // extension .old. Commands that are only a placeholder such as "%1" name no program and are
  // skipped. In the EmptyKeys row, A and B are both empty, so their parent Empty Vendor is listed
  // once in their place; Blank counts as empty because its default value is an empty text, but a
  // value with a 300-character name keeps its key.
  EXPECT_EQ(Lines(Scan(Checks(c.checks))), c.expected);
}

// The generator replaces the index GoogleTest would append, giving names such as
// Fixtures/CRegCleanupScanTest.FindsTheExpectedEntries/ComClasses, which can be used in a filter
// and do not shift when a row is inserted.
INSTANTIATE_TEST_SUITE_P(Fixtures, CRegCleanupScanTest, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

// Adds nothing to the fixture; it gives the tests below a suite name of their own, apart from the
// parameterised ones.
class CRegCleanupTest : public RegCleanupFixture {};

TEST_F(CRegCleanupTest, SettingsKeyCandidatesInTheirOrder) {
  // The name is split at a space into vendor and product. The first split gives Acme and "Tool
  // Pro": vendor with product, product alone, then both again with the product's spaces removed.
  // The second gives "Acme Tool" and Pro, once as it stands and once with the vendor's spaces
  // removed. Software\Pro is not among the candidates, as a last word alone says too little about
  // whose key it is.
  EXPECT_EQ(CRegCleanup::SettingsKeyCandidates("Acme Tool Pro"),
            (std::vector<std::string>{"Software\\Acme\\Tool Pro", "Software\\Tool Pro", "Software\\Acme\\ToolPro",
                                      "Software\\ToolPro", "Software\\Acme Tool\\Pro", "Software\\AcmeTool\\Pro"}));
  // Names with an empty part never name a whole vendor key.
  EXPECT_EQ(CRegCleanup::SettingsKeyCandidates("Acme "), std::vector<std::string>{});
  // Here the vendor part is the empty one; the candidate would otherwise collapse to
  // Software\Acme, which may hold the settings of other products.
  EXPECT_EQ(CRegCleanup::SettingsKeyCandidates(" Acme"), std::vector<std::string>{});
  // Two spaces give two splits: Acme with " Tools", and "Acme " with Tools. Removing spaces makes
  // some results equal, so Software\Tools and Software\Acme\Tools each appear twice. The list is
  // not freed of repeats; a key met again is turned down when it is added as a finding.
  EXPECT_EQ(CRegCleanup::SettingsKeyCandidates("Acme  Tools"),
            (std::vector<std::string>{"Software\\Acme\\ Tools", "Software\\ Tools", "Software\\Acme\\Tools",
                                      "Software\\Tools", "Software\\Acme \\Tools", "Software\\Tools",
                                      "Software\\Acme\\Tools"}));
  // Without a space there is no product part, so a one-word application never leads to the key of
  // that name below Software.
  EXPECT_EQ(CRegCleanup::SettingsKeyCandidates("Acme"), std::vector<std::string>{});
}

TEST_F(CRegCleanupTest, SameKeyFoundTwiceIsListedOnce) {
  CRegCleanup scanner;
  std::vector<REGCLEANUPENTRY> entries;
  // Findings go into the caller's vector, which therefore has to outlive the scanner's use of it.
  scanner.SetEntries(&entries);
  EXPECT_TRUE(scanner.AddInvalidKey(platform::kHKeyClassesRoot, "oldfile", kReasonInvalidMimeType, "oldfile"));
  // Neither the different case nor the different reason makes this a new finding: registry names
  // are compared without regard to case, and a key can be deleted only once.
  EXPECT_FALSE(scanner.AddInvalidKey(platform::kHKeyClassesRoot, "OLDFILE", kReasonEmptyKey, ""));
  // The same path under another root is another key, so the root belongs to the comparison.
  EXPECT_TRUE(scanner.AddInvalidKey(platform::kHKeyLocalMachine, "oldfile", kReasonEmptyKey, ""));
  // A value is told apart from its key, so it is accepted although the key is already listed.
  EXPECT_TRUE(scanner.AddInvalidValue(platform::kHKeyClassesRoot, "oldfile", "x", kReasonMissingCmdFile, ""));
  EXPECT_FALSE(scanner.AddInvalidValue(platform::kHKeyClassesRoot, "oldfile", "X", kReasonMissingCabFile, ""));
  EXPECT_TRUE(scanner.AddDeadFile("\\a.dat", kReasonIsvFileCorrupt, "A"));
  EXPECT_FALSE(scanner.AddDeadFile("\\A.DAT", kReasonIsvFileUninstalled, "A"));
  // Seven calls, three of them refused, leave two keys, one value and one file. The separate
  // counts below must add up to this, so a refused duplicate may not be counted.
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_EQ(scanner.InvalidKeyCount(), 2u);
  EXPECT_EQ(scanner.InvalidValueCount(), 1u);
  EXPECT_EQ(scanner.DeadFileCount(), 1u);
}

TEST_F(CRegCleanupTest, ReasonTexts) {
  EXPECT_EQ(CRegCleanup::ReasonText(kReasonMissingClsidTarget, "x.dll"), "Missing CLSID target \"x.dll\"");
  EXPECT_EQ(CRegCleanup::ReasonText(kReasonMissingOpenDoc, "txtfile"),
            "Missing \"ShellOpen\\OpenDoc\" application for mime type \"txtfile\"");
  EXPECT_EQ(CRegCleanup::ReasonText(kReasonEmptyKey, ""), "Registry key contains no values");
  // A number past the known reasons gets the same neutral text as kReasonNone, so the report has
  // something to show for it.
  EXPECT_EQ(CRegCleanup::ReasonText(16, "x"), "None");
  EXPECT_EQ(CRegCleanup::ReasonText(kReasonNone, "x"), "None");
}

// A ROM file or a folder named as the setup file is never offered.
TEST_F(CRegCleanupTest, SetupFileMustBeAnOrdinaryFileOutsideRom) {
  Import(R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Rom Tool]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Rom Tool"
"IsvFile"="\\Windows\\rom.dat"
[HKEY_LOCAL_MACHINE\Software\Apps\Folder Tool]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Folder Tool"
"IsvFile"="\\Windows\\AppMgr"
)");
  Add("Windows/rom.dat");
  Add("Windows/AppMgr/");
  // The attribute file is written while the device is closed, so that opening it again reads the
  // new attributes and the closing device cannot write over them.
  EXPECT_TRUE(platform::host::HostDevice::Close());
  // The number is written in decimal, as 64. The stream is a temporary that ends with this
  // statement, so the file is flushed and closed before the device opens.
  std::ofstream(m_device.Folder() / "store-attributes.tsv") << "Windows/rom.dat\t" << 0x40 << "\n";
  m_device.Open();
  // Both records are still offered, for their folders are missing and Instl is 0; only the F lines
  // are absent. The records come in name order, not in the order of the import.
  EXPECT_EQ(Lines(Scan(Checks("AF"))),
            (std::vector<std::string>{"K HKEY_LOCAL_MACHINE Software\\Apps\\Folder Tool||14|Folder Tool",
                                      "K HKEY_LOCAL_MACHINE Software\\Apps\\Rom Tool||14|Rom Tool"}));
}

TEST_F(CRegCleanupTest, EmptyKeyScanRunTwiceAddsNothing) {
  Import("[HKEY_LOCAL_MACHINE\\Software\\Empty]\n[HKEY_LOCAL_MACHINE\\Software\\Empty\\Below]\n");
  CRegEmptyKeyEnumerator scanner;
  scanner.EnumerateAll();
  scanner.EnumerateAll();
  // The whole of Software holds no value, so the topmost empty key stands for Empty and Below. The
  // second walk finds the same key and must neither list nor count it again.
  ASSERT_EQ(scanner.Entries().size(), 1u);
  EXPECT_EQ(scanner.Entries()[0].strPath, "Software");
  EXPECT_EQ(scanner.FoundCount(), 1);
}

// A value at the end of a long chain holds every key above it; keys beside
// the chain, one whose name begins like a chain key's among them, are still
// empty.
TEST_F(CRegCleanupTest, EmptyKeysBesideADeepValueAreFound) {
  // The only value sits 300 levels below Deep, so the walk has to carry the news of it all the way
  // up; otherwise Deep or a key of the chain would be listed as empty.
  std::string chain = "HKEY_LOCAL_MACHINE\\Software\\Deep";
  for (int level = 0; level < 300; ++level) chain += "\\k";
  Import("[" + chain + "]\n\"v\"=dword:00000001\n[HKEY_LOCAL_MACHINE\\Software\\Deep\\k\\kk\\x]\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Deeper]\n");
  CRegEmptyKeyEnumerator scanner;
  scanner.EnumerateAll();
  std::vector<std::string> found;
  for (const CRegEmptyKeyEnumerator::Entry& entry : scanner.Entries()) found.push_back(entry.strPath);
  // Software\Deep\k\kk begins with the text of the chain key Software\Deep\k\k, and Deeper begins
  // with Deep. A plain comparison of leading characters would take both for part of the chain that
  // holds the value, so whole key names have to be compared. The subkey x is not listed, since its
  // empty parent kk covers it.
  EXPECT_EQ(found, (std::vector<std::string>{"Software\\Deep\\k\\kk", "Software\\Deeper"}));
}

// A value the walk cannot read is still a value.
TEST_F(CRegCleanupTest, KeyWithAnUnreadableValueIsNotEmpty) {
  Import("[HKEY_CURRENT_USER\\Software\\Kept]\n\"v\"=dword:00000001\n");
  // The count of 100 keeps the reads failing through the whole walk, not just the first one. The
  // answer has to lean towards keeping the key, because an empty key is offered for deletion.
  platform::TestHooks::FailRequest("Registry::EnumValue", platform::kErrorGenFailure, 100);
  EXPECT_TRUE(CRegEmptyKeyEnumerator::HoldsValues(platform::kHKeyCurrentUser, "Software"));
  // Takes the failure away, so that the next check shows a key reported as empty when its values
  // can really be read.
  platform::TestHooks::Reset();
  Import("[HKEY_CURRENT_USER\\Software\\Empty]\n");
  EXPECT_FALSE(CRegEmptyKeyEnumerator::HoldsValues(platform::kHKeyCurrentUser, "Software\\Empty"));
}

}  // namespace
