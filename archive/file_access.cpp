/*
 * Transfers run through two loops that resume after short or interrupted calls. The whole-file and
 * prefix readers open the path through OpenRegularFile, size a buffer from the identity that open
 * returned, and let ReadAt fill it. Any failure leaves as an exception, so no partly filled buffer
 * is returned.
 */
#include "archive/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "archive/failure.h"
#include "archive/regular_file.h"
#include "archive/system_calls.h"

namespace pluckor::file_access {
namespace {

[[noreturn]] void FailAt(const std::string& path, std::int64_t offset, const std::string& what) {
  // Reads errno, so call it right after the failed call, before another can change it.
  throw FailureError({path, offset, what + ": " + std::strerror(errno)});
}

}  // namespace

void ReadAt(const std::string& path, FileHandle file, std::uint8_t* out, std::int64_t length, std::int64_t offset) {
  while (length > 0) {
    const std::int64_t got = System().ReadAt(file, out, static_cast<std::size_t>(length), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailAt(path, offset, "cannot read");
    // Zero means end of file and sets no errno; without this throw the loop would never finish.
    if (got == 0) throw FailureError({path, offset, "the file ended early"});
    out += got;
    length -= got;
    // With 100 bytes wanted at 40, a read of 60 leaves 40 to fetch at 100.
    offset += got;
  }
}

void WriteAt(const std::string& path, FileHandle file, const std::uint8_t* data, std::int64_t length, std::int64_t offset) {
  while (length > 0) {
    const std::int64_t put = System().WriteAt(file, data, static_cast<std::size_t>(length), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) FailAt(path, offset, "cannot write");
    if (put == 0) throw FailureError({path, offset, "cannot write: the system wrote nothing"});
    data += put;
    length -= put;
    offset += put;
  }
}

FileIdentity IdentityOf(const std::string& path) {
  FileStatus status;
  if (System().StatusOf(path, true, &status) != 0) FailWithErrno(path, "cannot look at it");
  return status.identity;
}

ByteArray ReadWhole(const std::string& path) { return ReadWhole(path, [](std::int64_t) {}); }

ByteArray ReadWhole(const std::string& path, const std::function<void(std::int64_t length)>& checkLength) {
  const RegularFile file = OpenRegularFile(path, {}, "cannot open");
  const std::int64_t length = file.identity.size;
  // Runs before the allocation too, so a refused length costs no memory.
  checkLength(length);
  ByteArray bytes(static_cast<std::size_t>(length));
  ReadAt(path, file.file.get(), bytes.data(), length, 0);
  return bytes;
}

ByteArray ReadStart(const std::string& path, std::int64_t length) {
  const RegularFile file = OpenRegularFile(path, {}, "cannot open");
  // Asking 16 bytes of a 10-byte file reads 10, rather than failing as ended early.
  ByteArray bytes(static_cast<std::size_t>(std::min(length, file.identity.size)));
  ReadAt(path, file.file.get(), bytes.data(), static_cast<std::int64_t>(bytes.size()), 0);
  return bytes;
}

}  // namespace pluckor::file_access
