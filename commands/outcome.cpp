/*
 * The factories build their outcomes through Ended, which keeps the parts and joins them into
 * message in a fixed order: headline, failure lines, closing, notes. As message is a finished
 * copy, changing a part afterwards does not change it, so WithAdvice goes through Ended again.
 * RunCommand turns a thrown FailureError into a failed outcome of the same form.
 */
#include "commands/outcome.h"

#include <algorithm>
#include <utility>

namespace pluckor {
namespace {

Outcome Ended(Outcome::Kind kind, std::string headline, std::vector<Failure> failures, std::string closing,
              std::vector<std::string> notes, const std::function<std::string(const Failure&)>& lineOf = FailureLine) {
  std::string message;
  const auto addLine = [&message](const std::string& line) {
    // An absent part leaves no blank line in the message.
    if (line.empty()) return;
    if (!message.empty()) message += '\n';
    message += line;
  };
  addLine(headline);
  for (const Failure& failure : failures) addLine(lineOf(failure));
  addLine(closing);
  for (const std::string& note : notes) addLine(note);
  return {kind, std::move(headline), std::move(failures), std::move(closing), std::move(notes), std::move(message)};
}

}  // namespace

Outcome Outcome::Completed(std::string headline, std::vector<std::string> notes) {
  return Ended(Kind::kCompleted, std::move(headline), {}, {}, std::move(notes));
}

Outcome Outcome::Cancelled(std::string headline, std::vector<std::string> notes) {
  return Ended(Kind::kCancelled, std::move(headline), {}, {}, std::move(notes));
}

Outcome Outcome::Failed(std::vector<Failure> failures, std::string headline, std::string closing) {
  return Ended(Kind::kFailed, std::move(headline), std::move(failures), std::move(closing), {});
}

Outcome Outcome::Failed(const FailureError& error, std::string headline) {
  return Failed(std::vector<Failure>{error.failure()}, std::move(headline));
}

// The first field stays empty, as the reason concerns no file.
Outcome Outcome::Refused(std::string reason) { return Failed(std::vector<Failure>{{{}, std::nullopt, std::move(reason)}}); }

std::string FailureLine(const Failure& failure) { return failure.Describe(); }

// The advice goes into message only; the failures keep their own text, so building message from
// them again drops it.
Outcome WithAdvice(Outcome outcome, FailureKind kind, const std::string& advice) {
  const bool concerned = std::any_of(outcome.failures.begin(), outcome.failures.end(),
                                     [&](const Failure& failure) { return failure.kind == kind; });
  if (!concerned) return outcome;
  return Ended(outcome.kind, std::move(outcome.headline), std::move(outcome.failures), std::move(outcome.closing),
               std::move(outcome.notes), [&](const Failure& failure) {
                 return failure.kind == kind ? FailureLine(failure) + ": " + advice : FailureLine(failure);
               });
}

// Catches FailureError only; any other exception passes on to the caller.
Outcome RunCommand(const std::function<Outcome()>& body, const std::string& failureHeadline) {
  try {
    return body();
  } catch (const FailureError& error) {
    return Outcome::Failed(error, failureHeadline);
  }
}

}  // namespace pluckor
