#pragma once

#include <string>
#include <vector>

#include "bench/results_table.h"

// The gallery's part, offscreen. Both need a QApplication.
namespace pluckor::bench {

// With every row of `archiveName` listed: the time from View → Gallery to
// the gallery's first paint of decoded thumbnails, and the work on the
// window's thread of one page of scrolling into rows not yet decoded.
std::vector<Result> BenchmarkGallery(const std::string& archiveName, int repetitions);

// The gallery scrolled from the first row to the last, page by page, so
// that every thumbnail is decoded once; for the peak memory.
void RunGallerySession(const std::string& archiveName);

}  // namespace pluckor::bench
