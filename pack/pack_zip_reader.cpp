#include "pack/pack_zip_reader.h"

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include <zip.h>

#include "archive/failure.h"
#include "archive/file_stream.h"
#include "archive/regular_file.h"
#include "pack/pack_manifest.h"

namespace pluckor {
namespace {

// "Not a zip archive", "CRC error"
std::string Reason(zip_error_t* error) { return zip_error_strerror(error); }

[[noreturn]] void RefuseOpen(const std::string& name, zip_error_t* error) {
  const std::string reason = "its zip file cannot be read (" + Reason(error) + ")";
  zip_error_fini(error);
  throw FailureError({name, std::nullopt, "not a texture pack: " + reason});
}

zip_t* OpenSource(zip_source_t* source, const std::string& name, zip_error_t* error) {
  // No ZIP_CHECKCONS: it refuses what ordinary zip tools write (entries
  // with data descriptors, as zip -fd makes them). The pack's own checks
  // serve instead: plain names, sizes within bounds, each entry's CRC-32
  // and length as it is read, and the CRC-32 of every record it gives.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, error);
  if (archive == nullptr) {
    zip_source_free(source);
    RefuseOpen(name, error);
  }
  zip_error_fini(error);
  return archive;
}

}  // namespace

PackZipReader::PackZipReader(zip_t* archive, std::string name) : zip_(archive), name_(std::move(name)) {}

PackZipReader::PackZipReader(PackZipReader&& other) noexcept
    : zip_(other.zip_), name_(std::move(other.name_)), root_(std::move(other.root_)),
      reading_(std::move(other.reading_)) {
  other.zip_ = nullptr;
}

PackZipReader::~PackZipReader() {
  if (zip_ != nullptr) zip_discard(zip_);
}

PackZipReader PackZipReader::Open(const std::string& path) {
  file_access::RegularFile file = file_access::OpenRegularFile(path, {}, "cannot open the texture pack");
  FILE* stream = DuplicateAsStream(file.file.get());
  if (stream == nullptr) FailWithErrno(path, "cannot open the texture pack");
  zip_error_t error;
  zip_error_init(&error);
  // The source closes the stream when it is freed.
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(stream);
    RefuseOpen(path, &error);
  }
  PackZipReader reader(OpenSource(source, path, &error), path);
  reader.RequirePlainNames();
  return reader;
}

void PackZipReader::Refuse(const std::string& reason) const { throw FailureError({name_, std::nullopt, reason}); }

void PackZipReader::RequirePlainNames() {
  const zip_int64_t count = zip_get_num_entries(zip_, 0);
  std::vector<std::string> manifestFolders;
  std::set<std::string> names;
  for (zip_int64_t k = 0; k < count; ++k) {
    const auto index = static_cast<zip_uint64_t>(k);
    const char* raw = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
    if (raw == nullptr) Refuse("entry " + std::to_string(k + 1) + " of the zip file has no name");
    const std::string name = raw;
    // Which of two entries of one name a reader takes is for it to choose.
    if (!names.insert(name).second) Refuse("not a texture pack: two of its entries have the same name");
    if (name.ends_with('/') && IsPlainEntryName(std::string_view(name).substr(0, name.size() - 1))) {
      // A folder entry, as zip -r writes one, holds nothing.
      zip_stat_t stat;
      zip_stat_init(&stat);
      if (zip_stat_index(zip_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size != 0) {
        Refuse("the folder entry \"" + name + "\" holds data");
      }
      continue;
    }
    if (!IsPackEntryName(name)) {
      Refuse("the entry \"" + name +
             "\" is not a plain file name, nor one inside one folder (no deeper folders, \"..\" or absolute paths)");
    }
    if (name.ends_with("/" + kManifestEntry)) manifestFolders.push_back(name.substr(0, name.size() - kManifestEntry.size()));
  }
  // A folder zipped whole keeps the pack inside it.
  if (!Holds(kManifestEntry) && manifestFolders.size() == 1) root_ = manifestFolders.front();
}

bool PackZipReader::Holds(const std::string& entry) const {
  return zip_name_locate(zip_, ZipName(entry).c_str(), ZIP_FL_ENC_RAW) >= 0;
}

ByteArray PackZipReader::ReadEntry(const std::string& entry, std::int64_t mostBytes, const std::string& what) const {
  const std::lock_guard lock(*reading_);
  const zip_int64_t index = zip_name_locate(zip_, ZipName(entry).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) Refuse("the zip file holds no " + entry + " (" + what + ")");
  const auto at = static_cast<zip_uint64_t>(index);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip_, at, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    Refuse(entry + ": " + Reason(zip_get_error(zip_)));
  }
  const std::string tooLong = entry + " unpacks to more than the " + std::to_string(mostBytes) + " bytes that " +
                              what + " can need; it was not read";
  if (stat.size > static_cast<zip_uint64_t>(mostBytes)) Refuse(tooLong);

  zip_file_t* file = zip_fopen_index(zip_, at, 0);
  if (file == nullptr) Refuse(entry + ": " + Reason(zip_get_error(zip_)));
  // One byte more than allowed shows an entry that gives more than it
  // declares; reading to the end lets libzip check its CRC-32.
  ByteArray bytes(static_cast<std::size_t>(stat.size) + 1);
  std::size_t filled = 0;
  zip_int64_t got = 0;
  while (filled < bytes.size() &&
         (got = zip_fread(file, bytes.data() + filled, bytes.size() - filled)) > 0) {
    filled += static_cast<std::size_t>(got);
  }
  const std::string failure = got < 0 ? Reason(zip_file_get_error(file)) : std::string();
  zip_fclose(file);
  if (!failure.empty()) Refuse(entry + ": " + failure);
  if (filled > stat.size) Refuse(entry + " unpacks to more bytes than its zip entry declares; it was not read");
  if (filled < stat.size) Refuse(entry + " unpacks to fewer bytes than its zip entry declares");
  bytes.resize(filled);
  return bytes;
}

}  // namespace pluckor
