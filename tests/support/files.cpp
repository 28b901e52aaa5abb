/*
 * Binary file access through standard streams: read whole, replace whole, or patch in place. The
 * two writers throw on failure, while the reader returns an empty array.
 */
#include "tests/support/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pluckor::test_support {

ByteArray ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const ByteArray& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings out errors of buffered bytes; a failed open ends up here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

bool Exists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

void OverwriteFile(const std::filesystem::path& path, std::int64_t offset, const ByteArray& bytes) {
  // Opening with in and out, without trunc, keeps the other bytes and fails if the file does not
  // exist.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) throw std::runtime_error("cannot write into " + path.string());
}

}  // namespace pluckor::test_support
