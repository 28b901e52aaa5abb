#include "archive/outcome.h"

#include <utility>

namespace pluckor {

Outcome Outcome::Failed(std::vector<Failure> failures, std::string headline, std::string closing) {
  std::string message = headline;
  for (const Failure& failure : failures) message += (message.empty() ? "" : "\n") + failure.Describe();
  if (!closing.empty()) message += (message.empty() ? "" : "\n") + closing;
  return {Kind::kFailed, std::move(headline), std::move(failures), std::move(closing), std::move(message)};
}

Outcome Outcome::Failed(const FailureError& error, std::string headline) {
  return Failed(std::vector<Failure>{error.failure()}, std::move(headline));
}

Outcome Outcome::Refused(std::string reason) { return Failed(std::vector<Failure>{Failure{{}, std::nullopt, std::move(reason)}}); }

}  // namespace pluckor
