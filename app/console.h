#pragma once

#include <string>
#include <vector>

// The program's side of the console and the command line, one
// implementation per system. Text is UTF-8 on every system, and lines end
// in "\n" alone, so that output written into a file is the same everywhere.
namespace pluckor::console {

// Readies the standard streams for that: on Windows, the console's code
// page becomes UTF-8 and the streams stop turning "\n" into "\r\n".
void Prepare();

// The program's arguments as UTF-8, whatever the system's code page.
std::vector<std::string> Arguments(int argc, char** argv);

// Writes all of `text` to the standard output past any buffer; false with
// errno set when it cannot.
bool WriteOut(const std::string& text);

// Makes `folder` the working folder; -1 with errno set when it cannot.
int ChangeInto(const std::string& folder);

}  // namespace pluckor::console
