#include "texture/png_codec.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "archive/failure.h"
#include "archive/journal_format.h"
#include "texture/packed_pixels.h"

// libpng reports errors by longjmp. Every function below that calls setjmp
// holds only plain data and pointers, and the callbacks that libpng calls
// hold no object with a destructor when they raise an error, so a longjmp
// never skips a destructor. C++ objects (the buffers) belong to the callers.
namespace pluckor {
namespace {

constexpr std::size_t kMaxChunkBytes = 8 << 20;  // text and profile chunks beyond this are refused
constexpr std::size_t kPngSignatureSize = 8;
// How much compressed image data a file may hold: this much, plus this many
// times the bytes its picture inflates to.
constexpr std::int64_t kCompressedAllowance = std::int64_t{1} << 20;
constexpr std::int64_t kCompressedPerInflated = 64;

struct ErrorText {
  char message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// What writing and reading both hold: the picture's size and depth, and its
// palette with the alpha of tRNS.
struct PictureFields {
  ErrorText error;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  png_color palette[256] = {};
  int paletteCount = 0;
  png_byte trans[256] = {};
  int transCount = 0;
};

// --- Writing -------------------------------------------------------------

struct WriteJob : PictureFields {
  const png_byte* chunk = nullptr;
  std::size_t chunkLength = 0;
  const std::uint8_t* rows = nullptr;
  std::size_t stride = 0;
  // A row as PNG packs it, for the rows that cannot be handed over as they
  // are: those shorter than PNG's, and those with bits past the last pixel.
  png_bytep scratch = nullptr;
  std::size_t rowBytes = 0;
  ByteArray* out = nullptr;
};

// Row `y` of the picture as PNG packs it: the bits past the last pixel, and
// a row shorter than PNG's, written as zero.
png_const_bytep PngRow(const WriteJob& job, png_uint_32 y) {
  const std::uint8_t* row = job.rows + std::size_t{y} * job.stride;
  const unsigned spare = (8 - job.width * static_cast<unsigned>(job.bitDepth) % 8) % 8;
  if (job.stride >= job.rowBytes && spare == 0) return row;
  const std::size_t kept = std::min(job.stride, job.rowBytes);
  std::memcpy(job.scratch, row, kept);
  std::memset(job.scratch + kept, 0, job.rowBytes - kept);
  job.scratch[job.rowBytes - 1] &= static_cast<png_byte>(0xFF << spare);
  return job.scratch;
}

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    job->out->insert(job->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

void Flush(png_structp) {}

bool RunWrite(WriteJob* job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job->error, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job, Append, Flush);
  png_set_IHDR(png, info, job->width, job->height, job->bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, job->palette, job->paletteCount);
  if (job->transCount > 0) png_set_tRNS(png, info, job->trans, job->transCount, nullptr);
  png_write_info(png, info);
  if (job->chunkLength > 0) {
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(kArchiveAlphaChunk), job->chunk, job->chunkLength);
  }
  for (png_uint_32 y = 0; y < job->height; ++y) png_write_row(png, PngRow(*job, y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// --- Reading -------------------------------------------------------------

// libpng's progressive reader is given the file up to the end of its image
// data and calls back with each row. Once the last row of the last pass is
// in, it inflates no more than one row further (what it calls extra data),
// though it still checks the CRC of the chunks it was given; no chunk after
// the image data is read, so the private chunk counts only before it, where
// the export writes it.
struct ReadJob : PictureFields {
  int colourType = 0;
  int lastPass = 0;
  png_byte chunk[256] = {};
  std::size_t chunkLength = 0;
  bool chunkSeen = false;

  png_bytep pixels = nullptr;  // room for the picture as the transforms make it
  std::size_t capacity = 0;
  png_bytepp rows = nullptr;  // room for `height` row pointers
  bool complete = false;      // every row of the picture is in

  // Reading packed rows instead: each row goes to `sink` as the file packs
  // it, and the picture is not kept.
  PackedRowSink* sink = nullptr;
  bool stopped = false;  // the sink stopped the reading
  // Every chunk given to libpng was found to hold its CRC beforehand, so
  // libpng need not compute them again.
  bool crcsChecked = false;
};

// The palette with the alpha of tRNS, and the private chunk's bytes when
// there are as many as palette entries.
void TakePalette(const ReadJob& job, DecodedPicture* picture) {
  for (int i = 0; i < job.paletteCount; ++i) {
    const png_color& entry = job.palette[i];
    const png_byte alpha = i < job.transCount ? job.trans[i] : png_byte{255};
    picture->palette.push_back({entry.red, entry.green, entry.blue, alpha});
  }
  if (job.chunkSeen && job.chunkLength == static_cast<std::size_t>(job.paletteCount)) {
    picture->archiveAlpha = ByteArray(job.chunk, job.chunk + job.chunkLength);
  }
}

// Whether the sink takes the file's palette; the picture handed to it is
// gone before the caller can raise an error.
bool SinkTakesPalette(ReadJob& job) {
  DecodedPicture palette;
  palette.width = job.width;
  palette.height = job.height;
  palette.kind = std::to_string(job.bitDepth) + "-bit indexed PNG";
  palette.indexed = true;
  TakePalette(job, &palette);
  return job.sink->Palette(palette);
}

[[noreturn]] void Stop(png_structp png, ReadJob& job) {
  job.stopped = true;
  png_error(png, "stopped");
}

int OnUnknownChunk(png_structp png, png_unknown_chunkp chunk) {
  auto* job = static_cast<ReadJob*>(png_get_user_chunk_ptr(png));
  if (std::memcmp(chunk->name, kArchiveAlphaChunk, 4) != 0) return 0;  // libpng's usual handling
  if (!job->chunkSeen && chunk->size <= sizeof job->chunk) {
    // An empty chunk comes with no data at all.
    std::copy_n(chunk->data, chunk->size, job->chunk);
    job->chunkLength = chunk->size;
  }
  job->chunkSeen = true;
  return 1;
}

void OnInfo(png_structp png, png_infop info) {
  auto* job = static_cast<ReadJob*>(png_get_progressive_ptr(png));
  if (png_get_image_width(png, info) != job->width || png_get_image_height(png, info) != job->height) {
    png_error(png, "the picture's size changed while it was read");
  }
  job->colourType = png_get_color_type(png, info);
  job->bitDepth = png_get_bit_depth(png, info);
  if (job->colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    if (png_get_PLTE(png, info, &palette, &job->paletteCount) == 0) job->paletteCount = 0;
    job->paletteCount = std::min(job->paletteCount, 256);
    std::copy_n(palette, job->paletteCount, job->palette);
    png_bytep trans = nullptr;
    if (png_get_tRNS(png, info, &trans, &job->transCount, nullptr) == 0 || trans == nullptr) job->transCount = 0;
    job->transCount = std::min(job->transCount, 256);
    std::copy_n(trans, job->transCount, job->trans);
    if (job->sink == nullptr) png_set_packing(png);
  } else {
    const bool alpha = (job->colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  job->lastPass = png_set_interlace_handling(png) - 1;
  png_read_update_info(png, info);
  if (job->sink != nullptr) {
    if (!SinkTakesPalette(*job)) Stop(png, *job);
    return;
  }
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes > job->capacity / job->height) png_error(png, "a pixel row is longer than expected");
  for (png_uint_32 y = 0; y < job->height; ++y) job->rows[y] = job->pixels + y * rowBytes;
}

// Called for every row of every pass, with no data for a row that the pass
// does not hold; the last call is the last row of the last pass.
void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  auto* job = static_cast<ReadJob*>(png_get_progressive_ptr(png));
  if (number >= job->height) return;
  if (job->sink != nullptr) {
    // Only files without interlacing are read this way: each row comes once, whole.
    if (row == nullptr || !job->sink->Row(number, row)) Stop(png, *job);
  } else if (row != nullptr) {
    png_progressive_combine_row(png, job->rows[number], row);
  }
  if (number == job->height - 1 && pass == job->lastPass) job->complete = true;
}

bool RunRead(ReadJob* job, std::span<const std::uint8_t> file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job->error, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_progressive_read_fn(png, job, OnInfo, OnRow, nullptr);
  if (job->crcsChecked) png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_read_user_chunk_fn(png, job, OnUnknownChunk);
  png_set_user_limits(png, job->width, job->height);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // libpng takes the buffer as writable but only reads it.
  png_process_data(png, info, const_cast<png_bytep>(file.data()), file.size());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The bytes that the image data of a picture as IHDR describes it inflates
// to: for each row of each pass, a filter byte and the row's packed pixels.
std::int64_t InflatedImageBytes(std::int64_t width, std::int64_t height, int bitDepth, int colourType,
                                bool interlaced) {
  int channels = 4;
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE: channels = 1; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    default: break;
  }
  const std::int64_t bits = channels * std::clamp(bitDepth, 1, 16);
  const auto passBytes = [&](std::int64_t columns, std::int64_t rows) {
    return columns > 0 && rows > 0 ? rows * (1 + (columns * bits + 7) / 8) : 0;
  };
  if (!interlaced) return passBytes(width, height);
  std::int64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const std::int64_t columnStep = std::int64_t{1} << PNG_PASS_COL_SHIFT(pass);
    const std::int64_t rowStep = std::int64_t{1} << PNG_PASS_ROW_SHIFT(pass);
    total += passBytes((width - PNG_PASS_START_COL(pass) + columnStep - 1) / columnStep,
                       (height - PNG_PASS_START_ROW(pass) + rowStep - 1) / rowStep);
  }
  return total;
}

// Where the image data lies: the run of IDAT chunks.
struct ImageData {
  std::int64_t compressed = 0;  // the length of all of its chunks' data
  std::int64_t end = 0;         // where its last chunk ends, or the file's end
  bool whole = true;            // whether its last chunk ends inside the file
};

ImageData FindImageData(std::span<const std::uint8_t> file) {
  constexpr std::int64_t kChunkFrame = 12;  // length, type and CRC
  const auto size = static_cast<std::int64_t>(file.size());
  ImageData data{0, size, true};
  bool inside = false;
  for (std::int64_t at = kPngSignatureSize; at + 8 <= size;) {
    const std::int64_t chunkEnd = at + kChunkFrame + png_get_uint_32(file.data() + at);
    const bool imageData = std::memcmp(file.data() + at + 4, "IDAT", 4) == 0;
    if (!imageData && inside) break;
    if (imageData) {
      inside = true;
      data.compressed += chunkEnd - at - kChunkFrame;
      data.end = std::min(chunkEnd, size);
      data.whole = chunkEnd <= size;
    }
    at = chunkEnd;
  }
  return data;
}

// Whether every chunk that ends before `end` holds the CRC of its type and
// data, computed at the speed of the journal's CRC rather than zlib's.
bool ChunksHoldTheirCrcs(std::span<const std::uint8_t> file, std::int64_t end) {
  for (std::int64_t at = kPngSignatureSize; at + 8 <= end;) {
    const std::int64_t crcAt = at + 8 + png_get_uint_32(file.data() + at);
    if (crcAt + 4 > end) break;  // cut short: the reading refuses it
    if (journal::Crc32(0, file.data() + at + 4, crcAt - at - 4) != png_get_uint_32(file.data() + crcAt)) return false;
    at = crcAt + 4;
  }
  return true;
}

std::string Kind(int colourType, int bitDepth) {
  switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE: return std::to_string(bitDepth) + "-bit indexed PNG";
    case PNG_COLOR_TYPE_GRAY: return "greyscale PNG";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "greyscale and alpha PNG";
    case PNG_COLOR_TYPE_RGB: return "RGB PNG";
    default: return "RGBA PNG";
  }
}

}  // namespace

ByteArray EncodePackedPng(const PackedPng& picture) {
  WriteJob job;
  job.width = static_cast<png_uint_32>(picture.width);
  job.height = static_cast<png_uint_32>(picture.height);
  job.bitDepth = picture.bitDepth;
  job.paletteCount = static_cast<int>(std::min<std::size_t>(picture.palette.size(), 256));
  for (int i = 0; i < job.paletteCount; ++i) {
    const Rgba& entry = picture.palette[static_cast<std::size_t>(i)];
    job.palette[i] = {entry.red, entry.green, entry.blue};
    job.trans[i] = entry.alpha;
    if (entry.alpha != 255) job.transCount = i + 1;
  }
  job.chunk = picture.archiveAlpha.data();
  job.chunkLength = picture.archiveAlpha.size();
  job.rows = picture.rows.data();
  job.stride = static_cast<std::size_t>(picture.stride);
  job.rowBytes = PackedRowBytes(picture.width, picture.bitDepth);
  ByteArray scratch(job.rowBytes);
  job.scratch = scratch.data();

  ByteArray out;
  job.out = &out;
  if (!RunWrite(&job)) {
    throw FailureError({"", std::nullopt, std::string("the PNG file could not be made: ") + job.error.message});
  }
  return out;
}

ByteArray EncodeIndexedPng(const IndexedPng& picture) {
  const auto width = static_cast<std::size_t>(picture.width);
  const std::size_t rowBytes = PackedRowBytes(picture.width, picture.bitDepth);
  ByteArray packed(rowBytes * static_cast<std::size_t>(picture.height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    std::uint8_t* row = packed.data() + y * rowBytes;
    const std::uint8_t* index = picture.indices.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      if (picture.bitDepth == 4) {
        SetPackedIndex(row, static_cast<std::int64_t>(x), LowNibble(index[x]));
      } else {
        row[x] = index[x];
      }
    }
  }
  return EncodePackedPng({picture.width, picture.height, picture.bitDepth, packed,
                          static_cast<std::int64_t>(rowBytes), picture.palette, picture.archiveAlpha});
}

namespace {

// The checks made before any pixel is read: the signature, IHDR's size and
// how much compressed image data the file holds. Gives where the image data
// ends.
ImageData CheckBeforeReading(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height) {
  // The signature and IHDR come first in every PNG file; their size is
  // checked here so that nothing is allocated for a picture of another size.
  static constexpr std::uint8_t kSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < kPngSignatureSize || !std::equal(kSignature, kSignature + kPngSignatureSize, file.begin())) {
    throw Refusal("is not a PNG file: it does not begin with the PNG signature");
  }
  if (file.size() < 33 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
    throw Refusal("is not a PNG file that can be read: its header chunk is missing or cut short");
  }
  const std::int64_t fileWidth = png_get_uint_32(file.data() + 16);
  const std::int64_t fileHeight = png_get_uint_32(file.data() + 20);
  if (fileWidth != width || fileHeight != height) {
    throw Refusal(SizeMismatch(fileWidth, fileHeight, width, height));
  }
  if (width <= 0 || height <= 0 || width > (std::int64_t{1} << 32) / height) {
    throw Refusal(SizeMismatch(fileWidth, fileHeight, width, height) + ", too large to import");
  }
  // Image data far beyond what the picture can inflate from is a zlib bomb,
  // or at best a file not worth the time to inflate.
  const ImageData data = FindImageData(file);
  const std::int64_t compressed = data.compressed;
  const std::int64_t allowed =
      kCompressedAllowance +
      kCompressedPerInflated * InflatedImageBytes(width, height, file[24], file[25], file[28] != 0);
  if (compressed > allowed) {
    throw Refusal("holds " + std::to_string(compressed) + " bytes of compressed pixels, far more than a " +
                  std::to_string(width) + " × " + std::to_string(height) + " picture can need (at most " +
                  std::to_string(allowed) + "): save it again");
  }
  return data;
}

// Runs the reading of `job` over the image data up to `data` and refuses a
// file that could not be read to its last row, or not past that row's
// checksum. False when the job's sink stopped it.
bool ReadToLastRow(ReadJob& job, std::span<const std::uint8_t> file, const ImageData& data) {
  if (!RunRead(&job, file.first(static_cast<std::size_t>(data.end)))) {
    if (job.stopped) return false;
    throw Refusal(std::string("is not a PNG file that can be read: ") + job.error.message);
  }
  // Rows complete in a chunk cut short have not passed its CRC.
  if (!data.whole || (!job.complete && data.end == static_cast<std::int64_t>(file.size()))) {
    throw Refusal("is not a PNG file that can be read: the file ends early", FailureKind::kLength);
  }
  if (!job.complete) throw Refusal("is not a PNG file that can be read: its image data ends before its last row");
  return true;
}

}  // namespace

DecodedPicture ReadPng(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height) {
  const ImageData data = CheckBeforeReading(file, width, height);
  const bool palette = file[25] == PNG_COLOR_TYPE_PALETTE;
  const auto pixelCount = static_cast<std::size_t>(width * height);

  ByteArray pixels(palette ? pixelCount : 4 * pixelCount);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  ReadJob job;
  job.width = static_cast<png_uint_32>(width);
  job.height = static_cast<png_uint_32>(height);
  job.pixels = pixels.data();
  job.capacity = pixels.size();
  job.rows = rows.data();
  ReadToLastRow(job, file, data);

  DecodedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = Kind(job.colourType, job.bitDepth);
  if (job.colourType == PNG_COLOR_TYPE_PALETTE) {
    picture.indexed = true;
    picture.indices = std::move(pixels);
    TakePalette(job, &picture);
  } else {
    picture.colours.resize(pixelCount);
    std::memcpy(picture.colours.data(), pixels.data(), pixels.size());
  }
  return picture;
}

bool IsPackedPng(std::span<const std::uint8_t> file, int bitDepth) {
  return file.size() >= 33 && file[24] == bitDepth && file[25] == PNG_COLOR_TYPE_PALETTE && file[28] == 0;
}

bool ReadPackedRows(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height, PackedRowSink& sink) {
  const ImageData data = CheckBeforeReading(file, width, height);
  if (file[25] != PNG_COLOR_TYPE_PALETTE || file[28] != 0) {
    throw Refusal("is not a PNG file that can be read row by row: it is not an indexed file without interlacing");
  }
  if (!ChunksHoldTheirCrcs(file, data.end)) throw Refusal("is not a PNG file that can be read: a chunk's CRC is wrong");
  ReadJob job;
  job.width = static_cast<png_uint_32>(width);
  job.height = static_cast<png_uint_32>(height);
  job.sink = &sink;
  job.crcsChecked = true;
  return ReadToLastRow(job, file, data);
}

}  // namespace pluckor
