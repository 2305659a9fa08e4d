// What every command of klemmick-cli shares: how volumes and device paths
// may be spelt, the exit codes, the style and validity of JSON output, output without
// terminal escapes when piped, unknown commands and --help.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

using nlohmann::json;

// Each test gets a demo device of its own in a temporary folder, so one that deletes, formats or
// defragments leaves nothing behind for the next.
class CliConventionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunCli("mkdevice " + fatimage::Quote(m_device) + " --demo").exitCode, 0); }

  // Only the device path is quoted here. The arguments reach the shell as they stand, so a caller
  // puts its own single quotes around names with blanks or backslashes.
  CliResult On(const std::string& arguments, bool bWithErrors = false) const {
    return RunCli("--device " + fatimage::Quote(m_device) + " " + arguments, bWithErrors);
  }

  // The command with "{}" replaced by the spelling.
  static std::string Spelt(std::string command, const std::string& spelling) {
    // The command must contain "{}": without it find gives npos and replace throws
    // std::out_of_range. "ls {} --json" with 'Storage Card' becomes "ls 'Storage Card' --json",
    // the shell quotes being part of the spelling.
    return command.replace(command.find("{}"), 2, spelling);
  }

  // Searching from the image's name onward finds the first flag after it, so cards described
  // earlier in the file keep theirs. An unknown image or a flag already true ends in the ASSERT,
  // which leaves only this helper; callers need ASSERT_NO_FATAL_FAILURE to stop as well.
  void MakeCardReadOnly(const char* image) const {
    const std::string toml = m_device + "/device.toml";
    std::string description = fatimage::ReadHostFile(toml);
    const size_t flag = description.find("read_only = false", description.find(image));
    ASSERT_NE(flag, std::string::npos) << description;
    description.replace(flag, std::string("read_only = false").size(), "read_only = true");
    fatimage::WriteHostFile(toml, description);
  }

  fatimage::TempFolder m_temp;
  // Must stay below m_temp: members are initialised in order of declaration, and this path is made
  // from that folder.
  std::string m_device = m_temp.File("demo");
};

// Each spelling of a volume or a path gives the output of the first.
TEST_F(CliConventionsTest, EveryCommandTakesEverySpellingOfAVolumeOrPath) {
  const std::vector<std::string> volume = {"'Storage Card'", "'\\Storage Card'", "'\\Storage Card\\'"};
  const std::vector<std::string> card = {"'\\Storage Card\\DCIM'", "'Storage Card\\DCIM'", "'\\Storage Card\\DCIM\\'"};
  const std::vector<std::string> folder = {"'\\My Documents'", "'My Documents'", "'\\My Documents\\'"};
  const struct {
    const char* command;
    // A reference to one of the lists above, which live until the end of the test.
    const std::vector<std::string>& spellings;
  } cases[] = {
      {"fragcheck {} --json", volume},     {"map {}", volume},
      {"ls {} --json", card},              {"slack {} --json", card},
      {"duplicates {} --json", folder},    {"large-files {} --json", folder},
      {"large-folders {} --json", folder}, {"shortcuts {} --json", folder},
  };
  for (const auto& c : cases) {
    const CliResult first = On(Spelt(c.command, c.spellings[0]));
    ASSERT_EQ(first.exitCode, 0) << c.command;
    // Two empty outputs would compare equal below, so the reference output has to hold something.
    ASSERT_FALSE(first.out.empty()) << c.command;
    for (const std::string& spelling : c.spellings) {
      const CliResult other = On(Spelt(c.command, spelling));
      EXPECT_EQ(other.exitCode, 0) << Spelt(c.command, spelling);
      EXPECT_EQ(other.out, first.out) << Spelt(c.command, spelling);
    }
  }

  // The folder of defrag --item and the shortcut of shortcuts delete.
  EXPECT_EQ(On("defrag 'Storage Card' --item 'DCIM\\' '*.JPG'").exitCode, 0);
  const json shortcuts = json::parse(On("shortcuts '\\' --json").out)["shortcuts"];
  ASSERT_FALSE(shortcuts.empty());
  const std::string link = shortcuts[0]["path"];
  // substr(1) drops the leading backslash. The next delete, with the full path, must then fail,
  // which shows that both spellings meant the same shortcut.
  EXPECT_EQ(On("shortcuts delete --yes " + fatimage::Quote(link.substr(1))).exitCode, 0) << link;
  EXPECT_NE(On("shortcuts delete --yes " + fatimage::Quote(link)).exitCode, 0) << "deleted already";
}

TEST_F(CliConventionsTest, ExitCodesTellUsageErrorsFromErrorRows) {
  const struct {
    const char* command;
    int exitCode;
  } cases[] = {
      {"map 'Storage Card'", 0},
      {"map 'No Card'", 2},
      {"map ''", 2},
      {"slack ''", 2},
      {"slack '\\Nowhere'", 2},
      {"map 'Storage Card' --bogus", 2},
      {"frobnicate", 2},
      {"settings frob", 2},
      {"notifications delete 0x7fffffff", 2},
  };
  // EXPECT rather than ASSERT, so one wrong code doesn't hide the rows after it.
  for (const auto& c : cases) EXPECT_EQ(On(c.command).exitCode, c.exitCode) << c.command;

  // A card that refuses writes is refused before anything is moved.
  ASSERT_NO_FATAL_FAILURE(MakeCardReadOnly("card2.img"));
  EXPECT_EQ(On("defrag 'Storage Card2'").exitCode, 2);
}

TEST_F(CliConventionsTest, UnknownCommandsAreNamedAndHelpGoesToStdout) {
  const CliResult unknown = RunCli("frobnicate", true);
  EXPECT_EQ(unknown.exitCode, 2);
  // The newline is part of the text looked for, so nothing may follow the command's name in the
  // message.
  EXPECT_NE(unknown.out.find("klemmick-cli: unknown command: frobnicate\n"), std::string::npos) << unknown.out;
  // For a nested command only the word that was not understood is named: "frob", not "settings
  // frob".
  const CliResult nested = On("settings frob", true);
  EXPECT_NE(nested.out.find("klemmick-cli: unknown command: frob\n"), std::string::npos) << nested.out;
  const CliResult extra = On("slack '\\' more", true);
  EXPECT_EQ(extra.exitCode, 2);
  EXPECT_EQ(extra.out.find("unknown command"), std::string::npos) << "an extra argument is no command";

  for (const char* arguments : {"--help", "map --help", "settings set --help"}) {
    // stderr is dropped in this call, so "Usage:" can be found only if the help went to stdout. No
    // device is given either: help has to work without one.
    const CliResult help = RunCli(arguments);
    EXPECT_EQ(help.exitCode, 0) << arguments;
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << arguments << help.out;
  }
  const std::string help = RunCli("--help").out;
  EXPECT_NE(help.find("fragcheck"), std::string::npos);
  EXPECT_NE(help.find("Exit codes: 0 done;"), std::string::npos) << help;
}

// JSON keys are lower camel case; an engine record printed as it is keeps
// its field names, but no object mixes the two styles. Short names come
// without the padding of the directory entry.
TEST_F(CliConventionsTest, JsonKeysKeepOneStyleInEachObject) {
  const std::regex camel("[a-z][A-Za-z0-9]*");
  // A type prefix followed by a capital marks a record field: "strName" and "dwDiskFlags" match,
  // while "size" and "files" don't, since a small letter follows the prefix.
  const std::regex recordField("(a|b|bt|dw|f|ft|n|qw|str)[A-Z].*");
  // A std::function because the lambda calls itself by name for nested values; "where" grows into
  // a path such as "volumes.rawDevices[].strDevice" for the failure message.
  std::function<void(const json&, const std::string&)> check = [&](const json& value, const std::string& where) {
    if (value.is_array()) {
      for (const json& item : value) check(item, where + "[]");
      return;
    }
    if (!value.is_object()) return;
    size_t fields = 0;
    for (const auto& [key, item] : value.items()) {
      EXPECT_TRUE(std::regex_match(key, camel)) << where << "." << key;
      if (std::regex_match(key, recordField)) ++fields;
      check(item, where + "." + key);
    }
    // Either no key or every key is a record field: {strName, dwSize} counts 2 of 2 and passes,
    // {strName, size} counts 1 of 2 and fails. Nested objects are counted by their own call, so a
    // camel case wrapper may hold engine records, and an empty object passes with 0.
    EXPECT_TRUE(fields == 0 || fields == value.size()) << where << " mixes key styles: " << value.dump();
  };
  // The two show commands below need names that exist, so the first database and the first rule
  // set are taken from their listings.
  const std::string database = json::parse(On("db list --json").out)["databases"][0]["name"];
  const std::string ruleSet = json::parse(On("cleanup rules list --json").out)[0]["strName"];
  for (const std::string& command :
       {std::string("volumes"), std::string("ls '\\Storage Card'"), std::string("fragcheck 'Storage Card'"),
        std::string("slack '\\Storage Card'"), std::string("duplicates '\\'"), std::string("large-files '\\'"),
        std::string("large-folders '\\'"), std::string("shortcuts '\\'"), std::string("regclean"),
        std::string("notifications list"), std::string("db list"), "db show " + fatimage::Quote(database),
        std::string("cleanup rules list"), "cleanup rules show " + fatimage::Quote(ruleSet),
        std::string("cleanup scan"), std::string("defrag 'Storage Card'")}) {
    const CliResult result = On(command + " --json");
    EXPECT_EQ(result.exitCode, 0) << command;
    // With exceptions off, invalid text gives a discarded value instead of a throw, and the ASSERT
    // can print what the command wrote.
    const json output = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(output.is_discarded()) << command << ": " << result.out;
    check(output, command);
  }

  const json listing = json::parse(On("ls '\\Storage Card' --json").out);
  std::map<std::string, std::string> shortNames;
  // A name absent from the listing reads back from the map as an empty string, so the checks below
  // fail cleanly instead of throwing.
  for (const json& entry : listing["entries"]) shortNames[entry["strName"]] = entry["strShortName"];
  EXPECT_EQ(shortNames["CARDINFO.SYS"], "CARDINFO.SYS");
  EXPECT_EQ(shortNames["DCIM"], "DCIM");
  // The short form loses the blank, turns to capitals and is cut to six characters before "~1".
  EXPECT_EQ(shortNames["My Documents"], "MYDOCU~1");
}

// A host file of the object store may bear a name that is not UTF-8: the
// JSON output stays valid and shows the stray byte as U+FFFD.
TEST_F(CliConventionsTest, JsonStaysValidForAHostNameThatIsNotUtf8) {
  constexpr size_t kLargestOnTheDemo = 5u << 20;
  // The byte 0xFF occurs nowhere in valid UTF-8. The file is 5 << 20 = 5,242,880 bytes long so
  // that large-files, which lists the biggest files, shows it too.
  fatimage::WriteHostFile(m_device + "/store/Temp/bad\xFFname.tmp", std::string(kLargestOnTheDemo, 'x'));
  for (const std::string command : {"cleanup scan", "large-files '\\'"}) {
    const CliResult result = On(command + " --json");
    EXPECT_EQ(result.exitCode, 0) << command;
    // The parser itself rejects strings that are not UTF-8, so a byte passed through unchanged
    // would already fail here.
    const json output = json::parse(result.out, nullptr, false);
    ASSERT_FALSE(output.is_discarded()) << command << ": " << result.out;
    // EF BF BD is U+FFFD in UTF-8; one stray byte gives one replacement character, and the letters
    // around it stay.
    EXPECT_NE(result.out.find("bad\xEF\xBF\xBDname.tmp"), std::string::npos) << command;
  }
}

// The progress line is drawn with terminal escapes; piped, the output of
// the long commands has none.
TEST_F(CliConventionsTest, PipedOutputHasNoTerminalEscapes) {
  // stderr is captured as well, since an escape on either stream would count.
  const CliResult run = On("defrag 'Storage Card'", true);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find("Defragment report for volume \"Storage Card\""), std::string::npos) << run.out;
  for (const char* command : {"duplicates '\\'", "large-folders '\\'", "slack '\\Storage Card'", "regclean",
                              "cleanup scan", "fragcheck 'Storage Card'", "map 'Storage Card'",
                              "format 'Storage Card2' --full --low-level", "regclean delete --all --yes"}) {
    const CliResult other = On(command, true);
    EXPECT_EQ(other.exitCode, 0) << command << ": " << other.out;
    EXPECT_FALSE(other.out.empty()) << command;
    // A carriage return counts as an escape here too, as it is what redraws a line in place.
    EXPECT_EQ(other.out.find_first_of("\r\x1b"), std::string::npos) << command << ": " << other.out;
  }
  EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
}

// Every delete has one shape and one rule: without --yes, and with no
// terminal on standard input to ask, it is refused and nothing changes.
TEST_F(CliConventionsTest, EveryDeleteWantsAnAnswerOrYes) {
  const char* listings[] = {"duplicates '\\' --json", "shortcuts '\\' --json", "cleanup scan --json",
                            "cleanup rules list --json", "regclean --json", "notifications list --json"};
  // The listings together are the state compared before and after the refusals, so they must print
  // the same text when nothing has changed.
  const auto state = [&] {
    std::vector<std::string> outputs;
    for (const char* listing : listings) outputs.push_back(On(listing).out);
    return outputs;
  };
  const std::vector<std::string> before = state();
  for (const char* command :
       {"duplicates '\\' delete --all", "shortcuts '\\' delete --all", "cleanup delete --all",
        "cleanup rules delete --all", "regclean delete --all", "notifications delete --duplicates"}) {
    // RunProgram reads standard input from /dev/null, which is no terminal, so the command can't
    // ask and has to refuse.
    const CliResult refused = On(command, true);
    EXPECT_EQ(refused.exitCode, 2) << command;
    EXPECT_NE(refused.out.find("standard input is not a terminal to ask; add --yes to delete"), std::string::npos)
        << command << ": " << refused.out;
  }
  EXPECT_EQ(state(), before);
  for (const char* both : {"cleanup delete --all '\\Temp\\setup.log' --yes", "regclean delete --yes"})
    EXPECT_EQ(On(both).exitCode, 2) << both << ": items or --all, not both and not neither";
}

}  // namespace
