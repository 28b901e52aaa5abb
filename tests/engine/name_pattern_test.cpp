// Row globs match alike on every system.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/name_pattern.h"

namespace pluckor {
namespace {

// One row of the table: `matches` is the answer MatchesPattern must give for `pattern` against the
// whole of `name`, with letter case set aside on both sides when `ignoreCase` is true.
struct Case {
  std::string pattern;
  std::string name;
  bool ignoreCase;
  bool matches;
};

TEST(NamePattern, MatchesAsTheShellDoes) {
  const std::vector<Case> cases = {
      {"3_face", "3_face", false, true},
      {"3_face", "3_fac", false, false},
      {"3_face", "3_faces", false, false},
      {"12_*", "12_", false, true},
      {"12_*", "12_tex0", false, true},
      {"12_*", "1_tex0", false, false},
      {"*_face", "3_face", false, true},
      {"*a*a*", "banana", false, true},
      {"*a*a*a*a", "banana", false, false},
      {"*", "", false, true},
      {"?", "", false, false},
      {"?_*", "3_x", false, true},
      {"??_*", "3_x", false, false},
      {"[0-9]_*", "7_x", false, true},
      {"[!0-9]_*", "7_x", false, false},
      {"[^0-9]_*", "a_x", false, true},
      {"[]]", "]", false, true},
      {"[!]]", "]", false, false},
      {"[a-]", "-", false, true},
      {"[[:digit:]]*", "3_face", false, true},
      {"[[:alpha:]]*", "3_face", false, false},
      {"[", "[", false, true},  // a set that never closes is a plain "["
      {"[a", "[a", false, true},
      {"\\*", "*", false, true},
      {"\\*", "x", false, false},
      {"a\\?b", "a?b", false, true},
      {"a\\?b", "axb", false, false},
      {"*/x", "a/b/x", false, true},  // "*" crosses "/" without FNM_PATHNAME
      {"*.bmp", ".bmp", false, true},  // and a leading "." without FNM_PERIOD
      {"3_FACE", "3_face", false, false},
      {"3_FACE", "3_face", true, true},
      {"*FA?E", "3_face", true, true},
      {"[A-F]_x", "c_x", true, true},
      {"[a-f]_x", "C_x", true, true},
      {"j\xC3\xB6rg", "j\xC3\xB6rg", false, true},  // bytes are characters
      {"j?rg", "j\xC3\xB6rg", false, false},
      {"j??rg", "j\xC3\xB6rg", false, true},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the message tells which row it was.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name, c.ignoreCase), c.matches)
        << "\"" << c.pattern << "\" against \"" << c.name << "\"" << (c.ignoreCase ? " ignoring case" : "");
  }
}

}  // namespace
}  // namespace pluckor
