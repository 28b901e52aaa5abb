/*
 * Builds failed outcomes; the shorter forms wrap their one failure in a list and go through the
 * first Failed.
 */
#include "archive/outcome.h"

#include <utility>

namespace pluckor {

Outcome Outcome::Failed(std::vector<Failure> failures, std::string headline, std::string closing) {
  // Copied, because the headline itself is moved into the outcome at the end.
  std::string message = headline;
  const auto addLine = [&message](const std::string& line) {
    // Without a headline, the first failure opens the message with no blank line.
    if (!message.empty()) message += '\n';
    message += line;
  };
  for (const Failure& failure : failures) addLine(failure.Describe());
  if (!closing.empty()) addLine(closing);
  return {Kind::kFailed, std::move(headline), std::move(failures), std::move(closing), std::move(message)};
}

Outcome Outcome::Failed(const FailureError& error, std::string headline) {
  return Failed(std::vector<Failure>{error.failure()}, std::move(headline));
}

Outcome Outcome::Refused(std::string reason) { return Failed(std::vector<Failure>{Failure{{}, std::nullopt, std::move(reason)}}); }

}  // namespace pluckor
