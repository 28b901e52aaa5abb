#include "pack/pack_zip_reader.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <streambuf>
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

// One entry open for reading, its declared size within bounds. Its bytes
// are read in order, at most one past the declared size, which shows an
// entry that gives more than it declares; reading to the end lets libzip
// check its CRC-32. As a stream buffer, it gives them a buffer at a time.
class PackZipReader::EntryFile : public std::streambuf {
 public:
  EntryFile(const PackZipReader& pack, const std::string& entry, std::int64_t mostBytes, const std::string& what)
      : pack_(pack), entry_(entry) {
    const zip_int64_t index = zip_name_locate(pack.zip_, pack.ZipName(entry).c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) pack.Refuse("the zip file holds no " + entry + " (" + what + ")");
    const auto at = static_cast<zip_uint64_t>(index);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(pack.zip_, at, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
      pack.Refuse(entry + ": " + Reason(zip_get_error(pack.zip_)));
    }
    if (stat.size > static_cast<zip_uint64_t>(mostBytes)) {
      pack.Refuse(entry + " unpacks to more than the " + std::to_string(mostBytes) + " bytes that " + what +
                  " can need; it was not read");
    }
    size_ = stat.size;
    file_ = zip_fopen_index(pack.zip_, at, 0);
    if (file_ == nullptr) pack.Refuse(entry + ": " + Reason(zip_get_error(pack.zip_)));
  }
  ~EntryFile() { zip_fclose(file_); }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  std::uint64_t size() const { return size_; }

  // Up to `length` bytes more; 0 at the end, after a failure or one byte
  // past the declared size.
  std::size_t Read(std::uint8_t* into, std::size_t length) {
    if (ended_) return 0;
    const zip_int64_t got = zip_fread(file_, into, std::min<std::uint64_t>(length, size_ + 1 - read_));
    if (got < 0) failure_ = Reason(zip_file_get_error(file_));
    ended_ = got <= 0;
    if (got <= 0) return 0;
    read_ += static_cast<std::uint64_t>(got);
    ended_ = read_ > size_;
    return static_cast<std::size_t>(got);
  }

  // Reads what is left and refuses an entry that failed to read or gave
  // other than its declared size.
  void RequireWhole() {
    std::uint8_t rest[4096];
    while (Read(rest, sizeof rest) > 0) {
    }
    if (!failure_.empty()) pack_.Refuse(entry_ + ": " + failure_);
    if (read_ > size_) pack_.Refuse(entry_ + " unpacks to more bytes than its zip entry declares; it was not read");
    if (read_ < size_) pack_.Refuse(entry_ + " unpacks to fewer bytes than its zip entry declares");
  }

 protected:
  int_type underflow() override {
    buffer_.resize(64 << 10);
    const std::size_t got = Read(reinterpret_cast<std::uint8_t*>(buffer_.data()), buffer_.size());
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  const PackZipReader& pack_;
  const std::string& entry_;
  zip_file_t* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t read_ = 0;
  bool ended_ = false;
  std::string failure_;
  std::vector<char> buffer_;
};

ByteArray PackZipReader::ReadEntry(const std::string& entry, std::int64_t mostBytes, const std::string& what) const {
  const std::lock_guard lock(*reading_);
  EntryFile file(*this, entry, mostBytes, what);
  ByteArray bytes(static_cast<std::size_t>(file.size()) + 1);
  std::size_t filled = 0;
  for (std::size_t got = 1; filled < bytes.size() && got > 0; filled += got) {
    got = file.Read(bytes.data() + filled, bytes.size() - filled);
  }
  file.RequireWhole();
  bytes.resize(filled);
  return bytes;
}

void PackZipReader::ReadEntryAsStream(const std::string& entry, std::int64_t mostBytes, const std::string& what,
                                      const std::function<void(std::istream&)>& read) const {
  const std::lock_guard lock(*reading_);
  EntryFile file(*this, entry, mostBytes, what);
  std::istream stream(&file);
  try {
    read(stream);
  } catch (...) {
    // What is wrong with the entry itself comes first, as ReadEntry
    // refuses it before its bytes are looked at.
    file.RequireWhole();
    throw;
  }
  file.RequireWhole();
}

}  // namespace pluckor
