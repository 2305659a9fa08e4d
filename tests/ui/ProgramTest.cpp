// The device program's command line.

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/CliRunner.h"

namespace {

TEST(ProgramTest, HelpGoesToStdoutAndUnknownArgumentsAreRefused) {
  for (const char* arguments : {"--help", "-h", "--device x --help"}) {
    const CliResult help = RunProgram(KLEMMICK_PROGRAM, arguments);
    EXPECT_EQ(help.exitCode, 0) << arguments;
    // rfind with start position 0 can match at the very beginning only, so this tests that the
    // output starts with the usage line without searching the rest of it.
    EXPECT_EQ(help.out.rfind("usage: klemmick [--device DIR]", 0), 0u) << arguments << ": " << help.out;
  }
  const CliResult unknown = RunProgram(KLEMMICK_PROGRAM, "--frobnicate");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "") << "the usage goes to stderr";
}

}  // namespace
