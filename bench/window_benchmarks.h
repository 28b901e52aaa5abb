#pragma once

#include <string>
#include <vector>

#include "bench/results_table.h"

// The window's part, offscreen. Both need a QApplication.
namespace pluckor::bench {

// Times filling the window's list with every row of `archiveName` against
// building the same rows in a plain vector; the time from a click on Get
// Textures to the first paint of the filled list, unsorted and sorted; and
// the time a command takes to read a selection of every other row.
std::vector<Result> BenchmarkWindow(const std::string& archiveName, int repetitions);

// Export All, Import and Change Alpha of every row through the window,
// against the same commands run by pluckor-cli in a process of its own, in
// the working folder, which must hold a copy of the archive and its
// exported files.
std::vector<Result> BenchmarkWindowAgainstCli(const std::string& archiveName, int repetitions);

// Undo of an import of every row through the window, until its list has
// painted what the undo put back, against `pluckor-cli undo` of the same;
// and the longest wait, after the undo, for that paint.
std::vector<Result> BenchmarkWindowUndo(const std::string& archiveName, int repetitions);

// Every command once through the window, as in one sitting: Get Textures,
// select all, export all, the report, a preview, the import and the alpha
// change, and Get Textures again.
void RunWindowSession(const std::string& archiveName);

}  // namespace pluckor::bench
