/*
 * Builds a failure's one-line text from whichever parts are set and gives it to
 * std::runtime_error, so that what() returns it.
 */
#include "archive/failure.h"

#include <utility>

namespace pluckor {

std::string Failure::Describe() const {
  if (kind == FailureKind::kChangedOnDisk) return file + " " + reason;
  std::string text = file.empty() ? std::string() : file + ": ";
  if (position) text += "at byte " + std::to_string(*position) + ": ";
  if (!row.empty()) text += "row " + row + ": ";
  return text + reason;
}

// The base is initialized before failure_, so Describe reads the failure before the move empties
// it.
FailureError::FailureError(Failure failure)
    : std::runtime_error(failure.Describe()), failure_(std::move(failure)) {}

}  // namespace pluckor
