#include "bench/baselines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pluckor::bench {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

int Open(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot open", path);
  return fd;
}

void Close(int fd, const std::string& path) {
  if (::close(fd) != 0) Fail("cannot close", path);
}

// One call moves it all unless the system splits it; the loop only finishes
// what a split leaves.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset, const std::string& path) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, data, size, offset);
    if (put <= 0) Fail("cannot write", path);
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += put;
  }
}

}  // namespace

RawBuffer ReadWholeFile(const std::string& path) {
  const int fd = Open(path, O_RDONLY);
  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail("cannot stat", path);
  RawBuffer buffer{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[static_cast<std::size_t>(info.st_size)]),
                   static_cast<std::size_t>(info.st_size)};
  std::size_t done = 0;
  while (done < buffer.size) {
    const ssize_t got = ::read(fd, buffer.bytes.get() + done, buffer.size - done);
    if (got <= 0) Fail("cannot read", path);
    done += static_cast<std::size_t>(got);
  }
  Close(fd, path);
  return buffer;
}

void WriteFiles(const std::vector<PlannedFile>& files, const std::uint8_t* data) {
  for (const PlannedFile& file : files) {
    const int fd = Open(file.path, O_WRONLY | O_CREAT | O_TRUNC);
    WriteAll(fd, data, file.size, 0, file.path);
    Close(fd, file.path);
  }
}

void WriteAtPositions(const std::string& path, const std::vector<PlannedWrite>& writes, const std::uint8_t* data) {
  const int fd = Open(path, O_WRONLY);
  for (const PlannedWrite& write : writes) WriteAll(fd, data, write.size, write.offset, path);
  Close(fd, path);
}

void PixelPass256(const std::uint8_t* pixels, std::size_t count, const ColourRef* lookup, ColourRef* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = lookup[pixels[i]];
}

void PixelPass16(const std::uint8_t* pixels, std::size_t byteCount, const ColourRef* lookup, ColourRef* out) {
  for (std::size_t i = 0; i < byteCount; ++i) {
    out[2 * i] = lookup[HighNibble(pixels[i])];
    out[2 * i + 1] = lookup[LowNibble(pixels[i])];
  }
}

}  // namespace pluckor::bench
