// The command line runs what the chosen subcommand dispatched, and nothing
// else: a subcommand added without dispatching fails as an internal error
// instead of running another command.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "app/cli_command.h"

namespace pluckor::cli {
namespace {

struct Dispatched {
  int exitCode;
  std::vector<std::string> ran;
  std::string errors;
};

Dispatched RunWith(std::vector<const char*> argv) {
  CLI::App app{"test", "pluckor-cli"};
  app.require_subcommand(1, 1);
  Invocation invocation;
  std::vector<std::string> ran;
  Dispatch(app.add_subcommand("alpha"), invocation, [&] {
    ran.push_back("alpha");
    return 0;
  });
  Dispatch(app.add_subcommand("import"), invocation, [&] {
    ran.push_back("import");
    return 0;
  });
  app.add_subcommand("refresh");  // registered, never dispatched

  std::ostringstream errors;
  std::streambuf* const saved = std::cerr.rdbuf(errors.rdbuf());
  argv.insert(argv.begin(), "pluckor-cli");
  const int exitCode = ParseAndRun(app, invocation, static_cast<int>(argv.size()), argv.data());
  std::cerr.rdbuf(saved);
  return {exitCode, ran, errors.str()};
}

TEST(CommandLineDispatch, RunsOnlyTheChosenSubcommandAndRefusesOneThatDispatchesNothing) {
  const Dispatched import = RunWith({"import"});
  EXPECT_EQ(import.exitCode, 0);
  EXPECT_EQ(import.ran, std::vector<std::string>{"import"});

  const Dispatched refresh = RunWith({"refresh"});
  EXPECT_EQ(refresh.exitCode, kFailed);
  EXPECT_TRUE(refresh.ran.empty());
  EXPECT_EQ(refresh.errors, "pluckor-cli: internal error: the subcommand refresh runs nothing\n");
}

}  // namespace
}  // namespace pluckor::cli
