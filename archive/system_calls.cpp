/*
 * Hands out the process-wide system calls: those the innermost scope installed, or the real ones
 * while the pointer is null.
 */
#include "archive/system_calls.h"

#include <atomic>

namespace pluckor {
namespace {

SystemCalls& Real() {
  static SystemCalls real;
  return real;
}

std::atomic<SystemCalls*> installed{nullptr};

}  // namespace

SystemCalls& System() {
  SystemCalls* calls = installed.load(std::memory_order_acquire);
  return calls ? *calls : Real();
}

ScopedSystemCalls::ScopedSystemCalls(SystemCalls& calls) : before_(installed.exchange(&calls)) {}
// Nested scopes must end in reverse order, or this reinstalls an ended scope's calls.
ScopedSystemCalls::~ScopedSystemCalls() { installed.store(before_); }

}  // namespace pluckor
