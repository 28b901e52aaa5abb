#pragma once

#include <cstdint>
#include <filesystem>

#include "archive/byte_array.h"

// Plain reads and writes of whole files for the suites, on the standard
// library alone, so that what a test checks never goes through the code it
// tests.
namespace pluckor::test_support {

// The file's bytes; empty when it cannot be read.
ByteArray ReadFile(const std::filesystem::path& path);
// Creates or empties the file and writes `bytes`.
void WriteFile(const std::filesystem::path& path, const ByteArray& bytes);
bool Exists(const std::filesystem::path& path);
// Writes `bytes` over the existing file's bytes at `offset`, in place, as
// another program editing it would.
void OverwriteFile(const std::filesystem::path& path, std::int64_t offset, const ByteArray& bytes);

}  // namespace pluckor::test_support
