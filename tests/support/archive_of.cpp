#include "tests/support/archive_of.h"

#include "archive/file_access.h"

namespace pluckor::test_support {

ArchiveBytes ArchiveOf(const std::string& name) {
  return {name, file_access::ReadWhole(name), file_access::IdentityOf(name)};
}

}  // namespace pluckor::test_support
