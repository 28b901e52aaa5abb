/*
 * Runs a Python checker through the shell, with its output sent to a temporary file, and turns the
 * exit status into the answer: zero gives an empty string, anything else the captured text.
 */
#include "tests/support/pack_schema.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pluckor::test_support {

std::string PackSchemaComplaints(const std::filesystem::path& pack) {
  // The hash of the absolute path keeps checks of different packs that run side by side from
  // writing over each other's output.
  const std::filesystem::path said =
      std::filesystem::temp_directory_path() /
      ("pluckor-pack-schema-" + std::to_string(std::hash<std::string>{}(std::filesystem::absolute(pack).string())) +
       ".txt");
  // The paths are the build's own and the tests' scratch names, free of quotes.
  const std::string command = std::string("/usr/bin/python3 \"") + PLUCKOR_SOURCE_DIR + "/tests/support/pack_schema.py\" \"" +
                              PLUCKOR_SOURCE_DIR + "/packaging/pack.schema.json\" \"" +
                              std::filesystem::absolute(pack).string() + "\" > \"" + said.string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::ostringstream text;
  text << std::ifstream(said).rdbuf();
  std::filesystem::remove(said);
  return status == 0 ? std::string() : "pack schema check: " + text.str();
}

}  // namespace pluckor::test_support
