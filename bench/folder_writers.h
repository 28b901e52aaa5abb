#pragma once

/* The export's baselines: files written, encoded and compared by eight
 * threads relative to one folder descriptor, the least that the export's
 * own work needs. Each function returns 0, or the errno of the first call
 * that failed (-1 for a file that differs), and sets *failed to the index of
 * its file. */

#include <png.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct pb_file {
  const char* name;
  const uint8_t* data;
  size_t size;
};

/* An indexed picture as libpng takes it: `height` rows of packed indices
 * (`row_bytes` apart), top first, its palette and the alpha of tRNS. */
struct pb_picture {
  const char* name;
  uint32_t width;
  uint32_t height;
  int bit_depth;
  const uint8_t* rows;
  size_t row_bytes;
  png_color palette[256];
  int palette_count;
  uint8_t trans[256];
  int trans_count;
};

/* Per file openat(O_CREAT | O_TRUNC), one write and close. */
int pb_write_files(int folder, const struct pb_file* files, size_t count, int threads, size_t* failed);

/* Per picture a PNG encoded into memory by libpng (its default compression
 * and filters, as the export's), then openat, one write and close. */
int pb_write_pngs(int folder, const struct pb_picture* pictures, size_t count, int threads, size_t* failed);

/* Per file openat, one read into a buffer of each thread's own, memcmp with
 * its data and close. */
int pb_compare_files(int folder, const struct pb_file* files, size_t count, int threads, size_t* failed);

#ifdef __cplusplus
}
#endif
