#include "texture/png_codec.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "archive/failure.h"

// libpng reports errors by longjmp. Every function below that calls setjmp
// holds only plain data and pointers, and the callbacks that libpng calls
// hold no object with a destructor when they raise an error, so a longjmp
// never skips a destructor. C++ objects (the buffers) belong to the callers.
namespace pluckor {
namespace {

constexpr std::size_t kMaxChunkBytes = 8 << 20;  // text and profile chunks beyond this are refused
constexpr std::size_t kPngSignatureSize = 8;

struct ErrorText {
  char message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// --- Writing -------------------------------------------------------------

struct WriteJob {
  ErrorText error;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 8;
  png_color palette[256] = {};
  int paletteCount = 0;
  png_byte trans[256] = {};
  int transCount = 0;
  const png_byte* chunk = nullptr;
  std::size_t chunkLength = 0;
  png_bytepp rows = nullptr;
  ByteArray* out = nullptr;
};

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
  png_write_image(png, job->rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// --- Reading -------------------------------------------------------------

struct ReadJob {
  ErrorText error;
  const png_byte* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  bool endedEarly = false;

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colourType = 0;
  int bitDepth = 0;
  png_color palette[256] = {};
  int paletteCount = 0;
  png_byte trans[256] = {};
  int transCount = 0;
  png_byte chunk[256] = {};
  std::size_t chunkLength = 0;
  bool chunkSeen = false;

  png_bytep pixels = nullptr;  // room for the picture as the transforms make it
  std::size_t capacity = 0;
  png_bytepp rows = nullptr;  // room for `height` row pointers
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
  if (length > job->size - job->at) {
    job->endedEarly = true;
    png_error(png, "the file ends early");
  }
  std::memcpy(out, job->data + job->at, length);
  job->at += length;
}

int OnUnknownChunk(png_structp png, png_unknown_chunkp chunk) {
  auto* job = static_cast<ReadJob*>(png_get_user_chunk_ptr(png));
  if (std::memcmp(chunk->name, kArchiveAlphaChunk, 4) != 0) return 0;  // libpng's usual handling
  if (!job->chunkSeen && chunk->size <= sizeof job->chunk) {
    std::memcpy(job->chunk, chunk->data, chunk->size);
    job->chunkLength = chunk->size;
  }
  job->chunkSeen = true;
  return 1;
}

bool RunRead(ReadJob* job) {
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
  png_set_read_fn(png, job, ReadFromMemory);
  png_set_read_user_chunk_fn(png, job, OnUnknownChunk);
  png_set_user_limits(png, job->width, job->height);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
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
    png_set_packing(png);
  } else {
    const bool alpha = (job->colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes > job->capacity / job->height) png_error(png, "a pixel row is longer than expected");
  for (png_uint_32 y = 0; y < job->height; ++y) job->rows[y] = job->pixels + y * rowBytes;
  png_read_image(png, job->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
         bytes[at + 3];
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

ByteArray EncodeIndexedPng(const IndexedPng& picture) {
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

  // Rows as PNG packs them: for four bits, the left pixel in the high nibble.
  const auto width = static_cast<std::size_t>(picture.width);
  const std::size_t rowBytes = picture.bitDepth == 4 ? (width + 1) / 2 : width;
  ByteArray packed(rowBytes * static_cast<std::size_t>(picture.height), 0);
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = packed.data() + y * rowBytes;
    const std::uint8_t* index = picture.indices.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      if (picture.bitDepth == 4) {
        rows[y][x / 2] |= static_cast<std::uint8_t>((index[x] & 0x0F) << (x % 2 == 0 ? 4 : 0));
      } else {
        rows[y][x] = index[x];
      }
    }
  }
  job.rows = rows.data();

  ByteArray out;
  job.out = &out;
  if (!RunWrite(&job)) {
    throw FailureError({"", std::nullopt, std::string("the PNG file could not be made: ") + job.error.message});
  }
  return out;
}

DecodedPicture ReadPng(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height) {
  // The signature and IHDR come first in every PNG file; their size is
  // checked here so that nothing is allocated for a picture of another size.
  static constexpr std::uint8_t kSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < kPngSignatureSize || !std::equal(kSignature, kSignature + kPngSignatureSize, file.begin())) {
    throw Refusal("is not a PNG file: it does not begin with the PNG signature");
  }
  if (file.size() < 33 || std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
    throw Refusal("is not a PNG file that can be read: its header chunk is missing or cut short");
  }
  const std::int64_t fileWidth = BigEndian32(file, 16);
  const std::int64_t fileHeight = BigEndian32(file, 20);
  if (fileWidth != width || fileHeight != height) {
    throw Refusal(SizeMismatch(fileWidth, fileHeight, width, height));
  }
  if (width <= 0 || height <= 0 || width > (std::int64_t{1} << 32) / height) {
    throw Refusal(SizeMismatch(fileWidth, fileHeight, width, height) + ", too large to import");
  }
  const bool palette = file[25] == PNG_COLOR_TYPE_PALETTE;
  const auto pixelCount = static_cast<std::size_t>(width * height);

  ByteArray pixels(palette ? pixelCount : 4 * pixelCount);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  ReadJob job;
  job.data = file.data();
  job.size = file.size();
  job.width = static_cast<png_uint_32>(width);
  job.height = static_cast<png_uint_32>(height);
  job.pixels = pixels.data();
  job.capacity = pixels.size();
  job.rows = rows.data();
  if (!RunRead(&job)) {
    throw Refusal(std::string("is not a PNG file that can be read: ") + job.error.message,
                  job.endedEarly ? FailureKind::kLength : FailureKind::kOther);
  }

  DecodedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.kind = Kind(job.colourType, job.bitDepth);
  if (job.colourType == PNG_COLOR_TYPE_PALETTE) {
    picture.indexed = true;
    picture.indices = std::move(pixels);
    for (int i = 0; i < job.paletteCount; ++i) {
      const png_color& entry = job.palette[i];
      const png_byte alpha = i < job.transCount ? job.trans[i] : png_byte{255};
      picture.palette.push_back({entry.red, entry.green, entry.blue, alpha});
    }
    if (job.chunkSeen && job.chunkLength == static_cast<std::size_t>(job.paletteCount)) {
      picture.archiveAlpha = ByteArray(job.chunk, job.chunk + job.chunkLength);
    }
  } else {
    picture.colours.resize(pixelCount);
    std::memcpy(picture.colours.data(), pixels.data(), pixels.size());
  }
  return picture;
}

}  // namespace pluckor
