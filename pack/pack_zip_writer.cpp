#include "pack/pack_zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "archive/failure.h"
#include "archive/file_access.h"
#include "pack/pack_manifest_text.h"

// libzip writes the zip through a source of ours into a file_access::NewFile,
// and reads pack.json and each PNG entry from sources of ours that make the
// text, or ask for the file, when libzip reaches them. libzip calls them from C, so no
// exception may leave them: each keeps the first one and reports an error,
// and PackZipWriter throws it again once libzip has given up.
namespace pluckor {
namespace {

// libzip fails here only for want of memory or for a name it cannot take,
// which the pack's own names never are.
[[noreturn]] void Fail(const std::string& what, zip_error_t* error) {
  const std::string reason = what + ": " + zip_error_strerror(error);
  throw FailureError({"the texture pack", std::nullopt, reason});
}

// Where libzip writes the zip file.
struct Output {
  std::string path;
  std::optional<file_access::NewFile> file;
  std::int64_t position = 0;
  std::int64_t end = 0;
  zip_error_t error{};
  std::exception_ptr failure;
};

zip_int64_t WriteOutput(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* out = static_cast<Output*>(state);
  try {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                                              ZIP_SOURCE_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_BEGIN_WRITE:
        out->file.emplace(out->path);
        out->position = out->end = 0;
        return 0;
      case ZIP_SOURCE_WRITE:
        out->file->WriteAt(static_cast<const std::uint8_t*>(data), length, out->position);
        out->position += static_cast<std::int64_t>(length);
        out->end = std::max(out->end, out->position);
        return static_cast<zip_int64_t>(length);
      case ZIP_SOURCE_TELL_WRITE: return out->position;
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(out->position),
                                                              static_cast<zip_uint64_t>(out->end), data, length,
                                                              &out->error);
        if (to < 0) return -1;
        out->position = to;
        return 0;
      }
      case ZIP_SOURCE_COMMIT_WRITE:
        out->file->Commit();
        out->file.reset();
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE: out->file.reset(); return 0;
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&out->error, data, length);
      case ZIP_SOURCE_FREE:
      case ZIP_SOURCE_REMOVE: return 0;
      case ZIP_SOURCE_STAT:  // a new zip file: none stands there to be read
        zip_error_set(&out->error, ZIP_ER_READ, ENOENT);
        return -1;
      default: zip_error_set(&out->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  } catch (...) {
    if (!out->failure) out->failure = std::current_exception();
    zip_error_set(&out->error, ZIP_ER_WRITE, 0);
    return -1;
  }
}

// What the sources of one pack's entries share. libzip reads one entry at a
// time, so one error serves them all.
struct PackEntries {
  PackEntries(const ManifestRows& rows, PngOfRow png, std::time_t made)
      : manifest(rows), png(std::move(png)), made(made) {}

  // The PNG file of row `index`; nullptr, and the pack stops, when `png`
  // gives none. libzip asks again for every piece it reads: the file of
  // the row asked last is kept at hand.
  const ByteArray* Png(std::size_t index) {
    if (last == nullptr || index != lastIndex) {
      last = png(index);
      lastIndex = index;
    }
    stopped = stopped || last == nullptr;
    return last;
  }

  ManifestText manifest;
  PngOfRow png;
  std::time_t made;
  bool stopped = false;
  const ByteArray* last = nullptr;
  std::size_t lastIndex = 0;
  std::size_t read = 0;  // of the entry being read: libzip reads one at a time
  zip_error_t error{};
  std::exception_ptr failure;
};

// A PNG entry's source: kept small, as libzip holds one per entry until the
// whole zip is written.
struct PngEntry {
  PackEntries* pack;
  std::size_t index;
};

zip_int64_t Supported() {
  return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                        ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
}

// An entry of `size` bytes, stored as it is and dated as the pack.
zip_int64_t Stat(PackEntries& pack, void* data, zip_uint64_t length, std::uint64_t size) {
  auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &pack.error);
  if (stat == nullptr) return -1;
  zip_stat_init(stat);
  stat->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
  stat->size = stat->comp_size = size;
  stat->mtime = pack.made;
  stat->comp_method = ZIP_CM_STORE;
  stat->encryption_method = ZIP_EM_NONE;
  return sizeof(zip_stat_t);
}

zip_int64_t Cancelled(PackEntries& pack) {
  zip_error_set(&pack.error, ZIP_ER_CANCELLED, 0);
  return -1;
}

// Gives pack.json's text as libzip reads it, made row by row.
zip_int64_t ReadManifest(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& pack = *static_cast<PackEntries*>(state);
  try {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS: return Supported();
      case ZIP_SOURCE_STAT: return Stat(pack, data, length, pack.manifest.Size());
      case ZIP_SOURCE_OPEN: pack.manifest.Rewind(); return 0;
      case ZIP_SOURCE_READ:
        return static_cast<zip_int64_t>(pack.manifest.Read(static_cast<std::uint8_t*>(data), length));
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&pack.error, data, length);
      default: zip_error_set(&pack.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  } catch (...) {
    if (!pack.failure) pack.failure = std::current_exception();
  }
  return Cancelled(pack);
}

zip_int64_t ReadPng(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& entry = *static_cast<PngEntry*>(state);
  PackEntries& pack = *entry.pack;
  try {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS: return Supported();
      case ZIP_SOURCE_STAT: {
        const ByteArray* png = pack.Png(entry.index);
        return png == nullptr ? Cancelled(pack) : Stat(pack, data, length, png->size());
      }
      case ZIP_SOURCE_OPEN: pack.read = 0; return 0;
      case ZIP_SOURCE_READ: {
        const ByteArray* png = pack.Png(entry.index);
        if (png == nullptr) return Cancelled(pack);
        const std::size_t count = std::min<std::size_t>(length, png->size() - pack.read);
        std::memcpy(data, png->data() + pack.read, count);
        pack.read += count;
        return static_cast<zip_int64_t>(count);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;  // the entries are let go together, after the zip
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&pack.error, data, length);
      default: zip_error_set(&pack.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
  } catch (...) {
    if (!pack.failure) pack.failure = std::current_exception();
  }
  return Cancelled(pack);
}

void SetCompression(zip_t* zip, zip_int64_t index, const std::string& name, bool deflate) {
  if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) !=
      0) {
    Fail("cannot compress " + name, zip_get_error(zip));
  }
}

void Add(zip_t* zip, const std::string& name, zip_source_t* source, bool deflate) {
  if (source == nullptr) Fail("cannot add " + name, zip_get_error(zip));
  const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    Fail("cannot add " + name, zip_get_error(zip));
  }
  SetCompression(zip, index, name, deflate);
}

struct Discard {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

ByteArray ReadAll(zip_source_t* source) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_open(source) != 0) {
    Fail("cannot read the zip file back", zip_source_error(source));
  }
  ByteArray bytes;
  if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) bytes.resize(stat.size);
  const zip_int64_t read = zip_source_read(source, bytes.data(), bytes.size());
  zip_source_close(source);
  if (read < 0 || static_cast<zip_uint64_t>(read) != bytes.size()) {
    Fail("cannot read the zip file back", zip_source_error(source));
  }
  return bytes;
}

// The zip file that `fill` makes of `start` (empty for a new one) in
// memory.
ByteArray ZipInMemory(const ByteArray& start, const std::function<void(zip_t*)>& fill) {
  zip_error_t error;
  zip_error_init(&error);
  Source buffer(zip_source_buffer_create(start.empty() ? nullptr : start.data(), start.size(), 0, &error));
  if (!buffer) Fail("cannot start the zip file", &error);
  zip_t* zip = zip_open_from_source(buffer.get(), start.empty() ? ZIP_TRUNCATE : 0, &error);
  if (zip == nullptr) Fail("cannot start the zip file", &error);
  // The zip keeps the buffer for writing into; we keep it for reading back.
  zip_source_keep(buffer.get());
  try {
    fill(zip);
  } catch (const FailureError&) {
    zip_discard(zip);
    throw;
  }
  if (zip_close(zip) != 0) {
    const std::string reason = zip_strerror(zip);
    zip_discard(zip);
    throw FailureError({"the texture pack", std::nullopt, "cannot write the zip file: " + reason});
  }
  return ReadAll(buffer.get());
}

}  // namespace

struct PackZipWriter::Zip {
  Zip(const std::string& path, const ManifestRows& rows, PngOfRow png, std::time_t made)
      : path(path), rows(rows), pack(this->rows, std::move(png), made) {}

  std::string path;
  ManifestRows rows;
  PackEntries pack;
  std::vector<PngEntry> pngs;
  Output output;
  std::unique_ptr<zip_t, Discard> zip;  // let go first: its sources point into the above
};

PackZipWriter::PackZipWriter(const std::string& path, const ManifestRows& rows, PngOfRow png, std::time_t made)
    : zip_(std::make_unique<Zip>(path, rows, std::move(png), made)) {
  Zip& z = *zip_;
  z.pngs.reserve(rows.count);
  for (std::size_t k = 0; k < rows.count; ++k) z.pngs.push_back({&z.pack, k});
  z.output.path = path;
  zip_error_init(&z.output.error);
  zip_error_init(&z.pack.error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_function_create(WriteOutput, &z.output, &error);
  if (target == nullptr) Fail("cannot start the zip file", &error);
  z.zip.reset(zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!z.zip) {
    zip_source_free(target);
    if (z.output.failure) std::rethrow_exception(z.output.failure);
    Fail("cannot start the zip file", &error);
  }
  Add(z.zip.get(), kManifestEntry, zip_source_function(z.zip.get(), ReadManifest, &z.pack), true);
  for (std::size_t k = 0; k < rows.count; ++k) {
    Add(z.zip.get(), rows.row(k).file, zip_source_function(z.zip.get(), ReadPng, &z.pngs[k]), false);
  }
}

PackZipWriter::~PackZipWriter() = default;

bool PackZipWriter::Write() {
  Zip& z = *zip_;
  if (zip_close(z.zip.get()) == 0) {
    z.zip.release();
    return true;
  }
  if (z.pack.failure) std::rethrow_exception(z.pack.failure);
  if (z.output.failure) std::rethrow_exception(z.output.failure);
  if (z.pack.stopped) return false;
  throw FailureError({z.path, std::nullopt, std::string("cannot write the zip file: ") + zip_strerror(z.zip.get())});
}

ByteArray WithManifest(const ByteArray& zipBytes, const std::string& entry, const PackManifest& manifest) {
  const std::string json = ManifestJson(manifest);
  return ZipInMemory(zipBytes, [&](zip_t* zip) {
    const zip_int64_t index = zip_name_locate(zip, entry.c_str(), ZIP_FL_ENC_RAW);
    zip_source_t* source = index < 0 ? nullptr : zip_source_buffer(zip, json.data(), json.size(), 0);
    if (source == nullptr) Fail("cannot replace " + entry, zip_get_error(zip));
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_file_replace(zip, at, source, ZIP_FL_ENC_UTF_8) != 0) {
      zip_source_free(source);
      Fail("cannot replace " + entry, zip_get_error(zip));
    }
    if (zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 0) != 0) {
      Fail("cannot compress " + entry, zip_get_error(zip));
    }
  });
}

}  // namespace pluckor
