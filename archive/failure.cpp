#include "archive/failure.h"

#include <utility>

namespace pluckor {

std::string Failure::Describe() const {
  std::string text = file.empty() ? std::string() : file + ": ";
  if (position) text += "at byte " + std::to_string(*position) + ": ";
  return text + reason;
}

FailureError::FailureError(Failure failure)
    : std::runtime_error(failure.Describe()), failure_(std::move(failure)) {}

}  // namespace pluckor
