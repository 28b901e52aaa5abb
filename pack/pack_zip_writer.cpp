#include "pack/pack_zip_writer.h"

#include <functional>
#include <memory>
#include <stdexcept>

#include <zip.h>

#include "archive/failure.h"

namespace pluckor {
namespace {

// libzip fails here only for want of memory or for a name it cannot take,
// which the pack's own names never are.
[[noreturn]] void Fail(const std::string& what, zip_error_t* error) {
  const std::string reason = what + ": " + zip_error_strerror(error);
  throw FailureError({"the texture pack", std::nullopt, reason});
}

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

void AddEntry(zip_t* zip, const std::string& name, const void* data, std::size_t size, bool deflate) {
  zip_source_t* source = zip_source_buffer(zip, data, size, 0);
  if (source == nullptr) Fail("cannot add " + name, zip_get_error(zip));
  const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    Fail("cannot add " + name, zip_get_error(zip));
  }
  const zip_int32_t method = deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0) != 0) {
    Fail("cannot compress " + name, zip_get_error(zip));
  }
}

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

ByteArray BuildPackZip(const PackManifest& manifest, const std::vector<ByteArray>& pngs) {
  if (pngs.size() != manifest.rows.size()) throw std::logic_error("one PNG per manifest row");
  const std::string json = ManifestJson(manifest);
  return ZipInMemory({}, [&](zip_t* zip) {
    AddEntry(zip, kManifestEntry, json.data(), json.size(), true);
    for (std::size_t k = 0; k < pngs.size(); ++k) {
      AddEntry(zip, manifest.rows[k].file, pngs[k].data(), pngs[k].size(), false);
    }
  });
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
