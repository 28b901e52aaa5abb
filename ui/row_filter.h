#pragma once

#include <string>

namespace pluckor {

// Whether a row's name passes the filter box's text, letter case aside. A
// text with "*" or "?" is a glob that must match the whole name; any other
// text must occur somewhere in it. An empty text passes every name.
bool PassesFilter(const std::string& name, const std::string& filter);

}  // namespace pluckor
