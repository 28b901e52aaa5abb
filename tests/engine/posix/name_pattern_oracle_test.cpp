// The row globs against the system's own fnmatch, on every pattern made of
// a few pieces over names made of a few letters.

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/name_pattern.h"

namespace pluckor {
namespace {

// Gives every string of up to `most` pieces, the empty one first. `last` holds the strings of the
// previous length, and each round adds one piece to them: two pieces and a limit of 2 give 1 + 2 +
// 4 = 7 strings.
std::vector<std::string> Joined(const std::vector<std::string>& pieces, int most) {
  std::vector<std::string> made = {""};
  std::vector<std::string> last = {""};
  for (int length = 1; length <= most; ++length) {
    std::vector<std::string> longer;
    for (const std::string& start : last) {
      for (const std::string& piece : pieces) longer.push_back(start + piece);
    }
    made.insert(made.end(), longer.begin(), longer.end());
    last = std::move(longer);
  }
  return made;
}

TEST(NamePattern, AgreesWithFnmatch) {
  // Ten pieces up to three long make 1111 patterns, and seven letters up to four long make 2801
  // names. With both case settings that is 6223822 comparisons, so the count at the end catches
  // lists that came out too short.
  const std::vector<std::string> patterns =
      Joined({"a", "B", "*", "?", "[a-b]", "[!a]", "[]a]", "\\*", "[", "_"}, 3);
  const std::vector<std::string> names = Joined({"a", "b", "A", "*", "]", "[", "_"}, 4);
  int compared = 0;
  for (const std::string& pattern : patterns) {
    for (const std::string& name : names) {
      for (const bool ignoreCase : {false, true}) {
        const bool expected = fnmatch(pattern.c_str(), name.c_str(), ignoreCase ? FNM_CASEFOLD : 0) == 0;
        ASSERT_EQ(MatchesPattern(pattern, name, ignoreCase), expected)
            << "\"" << pattern << "\" against \"" << name << "\"" << (ignoreCase ? " ignoring case" : "");
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 1'000'000);
}

}  // namespace
}  // namespace pluckor
