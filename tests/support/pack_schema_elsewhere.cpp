// Where the tests run on another system than the build's own (the Windows
// build under Wine), the build machine's Python is out of reach: the schema
// is checked by the Linux build's tests, and scripts/compare-windows.sh shows
// that the Windows build's packs hold the same bytes.

#include "tests/support/pack_schema.h"

namespace pluckor::test_support {

std::string PackSchemaComplaints(const std::filesystem::path&) { return {}; }

}  // namespace pluckor::test_support
