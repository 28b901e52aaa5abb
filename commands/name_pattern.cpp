/*
 * Walks pattern and name side by side without recursion. MatchesPattern handles the stars and
 * plain characters and hands a "[" to MatchSet, which tests one byte against the set and says
 * where the pattern goes on. Both compare through Folded, so that case is treated alike in
 * literals and ranges.
 */
#include "commands/name_pattern.h"

#include <cctype>
#include <optional>

namespace pluckor {
namespace {

unsigned char Folded(char c, bool ignoreCase) {
  // The cctype functions take values of unsigned char; a byte above 127 in a signed char would be
  // negative, which they do not allow.
  const auto byte = static_cast<unsigned char>(c);
  return ignoreCase ? static_cast<unsigned char>(std::tolower(byte)) : byte;
}

bool InClass(std::string_view name, unsigned char c) {
  if (name == "alpha") return std::isalpha(c);
  if (name == "digit") return std::isdigit(c);
  if (name == "alnum") return std::isalnum(c);
  if (name == "upper") return std::isupper(c);
  if (name == "lower") return std::islower(c);
  if (name == "space") return std::isspace(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "punct") return std::ispunct(c);
  if (name == "xdigit") return std::isxdigit(c);
  if (name == "cntrl") return std::iscntrl(c);
  if (name == "print") return std::isprint(c);
  if (name == "graph") return std::isgraph(c);
  return false;
}

// Matches one character against the set that opens at pattern[at] ("["),
// and moves `at` past it. Nothing when the set never closes: the "[" is
// then a plain character.
std::optional<bool> MatchSet(std::string_view pattern, std::size_t& at, char c, bool ignoreCase) {
  std::size_t k = at + 1;
  const bool negated = k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^');
  if (negated) ++k;
  const unsigned char wanted = Folded(c, ignoreCase);
  bool matched = false;
  // A "]" in first place is a member and not the end: "[]a]" matches "]" or "a", and "[!]]"
  // anything but "]".
  for (bool first = true; k < pattern.size(); first = false) {
    if (pattern[k] == ']' && !first) {
      at = k + 1;
      return matched != negated;
    }
    if (pattern.substr(k, 2) == "[:") {
      const std::size_t end = pattern.find(":]", k + 2);
      if (end != std::string_view::npos) {
        matched |= InClass(pattern.substr(k + 2, end - k - 2), wanted);
        k = end + 2;
        continue;
      }
    }
    if (pattern[k] == '\\' && k + 1 < pattern.size()) ++k;
    const unsigned char low = Folded(pattern[k], ignoreCase);
    ++k;
    unsigned char high = low;
    // A "-" just before the closing "]" is a member, not a range: "[a-]" matches "a" or "-".
    if (k + 1 < pattern.size() && pattern[k] == '-' && pattern[k + 1] != ']') {
      std::size_t last = k + 1;
      if (pattern[last] == '\\' && last + 1 < pattern.size()) ++last;
      high = Folded(pattern[last], ignoreCase);
      k = last + 1;
    }
    matched |= low <= wanted && wanted <= high;
  }
  return std::nullopt;
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name, bool ignoreCase) {
  std::size_t p = 0;
  std::size_t n = 0;
  // Where to go on after the last "*" when what follows it fails: the
  // star then takes one character more.
  std::optional<std::size_t> starAt;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char token = pattern[p];
      if (token == '*') {
        starAt = ++p;
        starName = n;
        continue;
      }
      std::size_t next = p + 1;
      std::optional<bool> matched;
      if (token == '?') {
        matched = true;
      } else if (token == '[') {
        std::size_t at = p;
        matched = MatchSet(pattern, at, name[n], ignoreCase);
        if (matched) next = at;
      }
      if (!matched) {
        char literal = token;
        if (token == '\\' && next < pattern.size()) literal = pattern[next++];
        matched = Folded(literal, ignoreCase) == Folded(name[n], ignoreCase);
      }
      if (*matched) {
        p = next;
        ++n;
        continue;
      }
    }
    if (!starAt) return false;
    // Only the latest star is retried. For "*ab" on "aab", the "b" fails on the second "a"; p goes
    // back to 1 and n to 1, and "ab" then fits the rest.
    p = *starAt;
    n = ++starName;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so the pattern may have nothing left but stars, which match an empty
  // run.
  return p == pattern.size();
}

}  // namespace pluckor
