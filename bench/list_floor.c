/* pluckor-list-floor: the least a program can do to print what
 * `pluckor-cli list` prints for a generated benchmark archive. It is given
 * where each texture table lies and makes the reads the list makes: per
 * table one pread of its count and entries, then one pread of the 32 header
 * bytes that hold the listed fields of each record, joined into one read for
 * records whose headers lie less than 16 KiB apart, up to 1 MiB a read (as
 * the scan joins them). Each row is formatted by hand into one buffer, which
 * is written at once.
 *
 * usage: pluckor-list-floor ARCHIVE SECTION:POSITION...
 */

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int32_t le32(const unsigned char* p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static int32_t le16(const unsigned char* p) { return (int32_t)(p[0] | p[1] << 8); }

static char* put_number(char* out, int64_t value) {
  char digits[24];
  int count = 0;
  uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
  if (value < 0) *out++ = '-';
  do {
    digits[count++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

static void read_exactly(int fd, unsigned char* out, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t got = pread(fd, out, size, offset);
    if (got <= 0) {
      perror("pluckor-list-floor: pread");
      exit(1);
    }
    out += got;
    size -= (size_t)got;
    offset += got;
  }
}

enum { kJoinGap = 16 * 1024, kLongestRead = 1 << 20 };

/* The header bytes of record `k`, of `count` records lying in table order at
 * `offsets`: the read that holds them is made when it is not the last one. */
static const unsigned char* header_of(int fd, const int64_t* offsets, int32_t count, int32_t k, unsigned char* buffer,
                                      int64_t* read_first, int64_t* read_end) {
  const int64_t first = offsets[k] + 32;
  if (first < *read_first || first + 32 > *read_end) {
    int64_t end = first + 32;
    for (int32_t next = k + 1; next < count && offsets[next] + 32 <= end + kJoinGap &&
                               offsets[next] + 64 - first <= kLongestRead;
         ++next) {
      end = offsets[next] + 64;
    }
    read_exactly(fd, buffer, (size_t)(end - first), first);
    *read_first = first;
    *read_end = end;
  }
  return buffer + (first - *read_first);
}

int main(int argc, char** argv) {
  static const char captions[] = "FileName\tFilesize\tOffset\tWidth\tLength\tCLUT Offset\tColors\n";
  if (argc < 2) {
    fprintf(stderr, "usage: pluckor-list-floor ARCHIVE SECTION:POSITION...\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    perror("pluckor-list-floor: open");
    return 1;
  }
  size_t capacity = 1 << 16, used = 0;
  char* text = malloc(capacity);
  unsigned char* entries = NULL;
  int64_t* offsets = NULL;
  size_t entriesCapacity = 0;
  unsigned char* headers = malloc(kLongestRead);
  if (!text || !headers) return 1;
  memcpy(text, captions, sizeof captions - 1);
  used = sizeof captions - 1;

  for (int arg = 2; arg < argc; ++arg) {
    char* colon = NULL;
    const long section = strtol(argv[arg], &colon, 10);
    const int64_t table = strtoll(colon + 1, NULL, 10);
    unsigned char count_bytes[4];
    read_exactly(fd, count_bytes, 4, table);
    const int32_t count = le32(count_bytes);
    const size_t size = 16 + 32 * (size_t)count;
    if (size > entriesCapacity) {
      entriesCapacity = size;
      entries = realloc(entries, entriesCapacity);
      offsets = realloc(offsets, sizeof *offsets * (size_t)count);
      if (!entries || !offsets) return 1;
    }
    read_exactly(fd, entries, size, table);
    for (int32_t k = 0; k < count; ++k) offsets[k] = table + le32(entries + 16 + 32 * (size_t)k + 24);
    int64_t read_first = 0, read_end = 0;
    for (int32_t k = 0; k < count; ++k) {
      const unsigned char* entry = entries + 16 + 32 * (size_t)k;
      const int64_t offset = offsets[k];
      const unsigned char* header = header_of(fd, offsets, count, k, headers, &read_first, &read_end);
      if (capacity - used < 128) {
        capacity *= 2;
        text = realloc(text, capacity);
        if (!text) return 1;
      }
      char* out = put_number(text + used, section);
      *out++ = '_';
      for (int i = 0; i < 16; ++i) {
        if (entry[i] >= 33 && entry[i] <= 126) *out++ = (char)entry[i];
      }
      *out++ = '\t';
      out = put_number(out, le32(entry + 20));
      *out++ = '\t';
      out = put_number(out, offset);
      *out++ = '\t';
      out = put_number(out, le16(header + 0));
      *out++ = '\t';
      out = put_number(out, le16(header + 2));
      *out++ = '\t';
      out = put_number(out, le32(header + 28));
      *out++ = '\t';
      out = put_number(out, le16(header + 26));
      *out++ = '\n';
      used = (size_t)(out - text);
    }
  }
  for (size_t done = 0; done < used;) {
    const ssize_t put = write(STDOUT_FILENO, text + done, used - done);
    if (put <= 0) return 1;
    done += (size_t)put;
  }
  return 0;
}
