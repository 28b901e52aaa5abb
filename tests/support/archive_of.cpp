/*
 * Forwards to ArchiveBytes::Open, so nothing here parses the contents.
 */
#include "tests/support/archive_of.h"


namespace pluckor::test_support {

ArchiveBytes ArchiveOf(const std::string& name) {
  return ArchiveBytes::Open(name);
}

}  // namespace pluckor::test_support
