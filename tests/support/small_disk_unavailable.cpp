// Where no small file system can be mounted for a test (Windows), the tests
// that fill one skip.

#include "tests/support/small_disk.h"

namespace pluckor::test_support {

SmallDisk::SmallDisk(std::int64_t) : whyNot_("this system mounts no small disk for a test") {}
SmallDisk::~SmallDisk() = default;
void SmallDisk::Fill(const std::string&) const {}

}  // namespace pluckor::test_support
