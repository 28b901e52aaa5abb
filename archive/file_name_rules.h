#pragma once

// What this system's file names may be, for the names the program makes of
// rows' text (printable ASCII), one implementation per system.
namespace pluckor {

// Whether a file name may hold `c` here. Neither "/" nor "\" may on any
// system, so that a name taken from an archive never points outside its
// folder wherever its files are taken later.
bool FileNameMayHold(char c);

// Whether this system takes two names that differ only in the case of their
// letters for the same file.
bool FileNamesIgnoreCase();

}  // namespace pluckor
