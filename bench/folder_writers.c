/*
 * Writes, compares or PNG-encodes a batch of files on several threads, with names resolved against
 * one folder descriptor. Each public function fills a job with its items and the function that
 * handles one of them, and run starts the threads on it. The threads draw item numbers from a
 * shared counter until the items run out or one fails. The first error recorded is the one
 * returned, with the number of its item.
 */
#include "bench/folder_writers.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxThreads = 64 };

/* Shared by the threads of one call. It lives on the stack of the public function, which is sound
   because run joins its threads before it returns. */
struct job {
  int folder;
  size_t count;
  atomic_size_t next;
  atomic_int error;
  /* Not atomic: only the one thread that set `error` from 0 writes it, and run reads it after the
     joins. */
  size_t failed;
  /* Does item `index`; returns 0 or an errno. */
  int (*one)(struct job* job, size_t index, void* scratch);
  /* An array of pb_file or pb_picture; `one` must be the function that casts it to the matching
     type. */
  const void* items;
  size_t scratch_size;
};

static int write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    /* A write that makes no progress is turned into EIO, as the loop would otherwise never end. */
    if (put <= 0) return put < 0 ? errno : EIO;
    data += put;
    size -= (size_t)put;
  }
  return 0;
}

static int create_with(int folder, const char* name, const uint8_t* data, size_t size) {
  const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const int error = write_all(fd, data, size);
  /* A failed close counts too, since some file systems report a write error only there, but it
     does not replace an earlier error. */
  if (close(fd) != 0 && error == 0) return errno;
  return error;
}

static int write_one(struct job* job, size_t index, void* scratch) {
  (void)scratch;
  const struct pb_file* file = (const struct pb_file*)job->items + index;
  return create_with(job->folder, file->name, file->data, file->size);
}

static int compare_one(struct job* job, size_t index, void* scratch) {
  const struct pb_file* file = (const struct pb_file*)job->items + index;
  const int fd = openat(job->folder, file->name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  size_t got = 0;
  int error = 0;
  while (got < file->size) {
    const ssize_t read_now = read(fd, (uint8_t*)scratch + got, file->size - got);
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) {
      /* The file ended before file->size bytes were read. */
      error = read_now < 0 ? errno : EIO;
      break;
    }
    got += (size_t)read_now;
  }
  close(fd);
  /* -1 cannot be confused with an errno, which is positive. */
  if (error == 0 && memcmp(scratch, file->data, file->size) != 0) error = -1;
  return error;
}

/* libpng's output into a growing buffer of the thread's own. */
struct png_out {
  uint8_t* bytes;
  size_t size;
  size_t capacity;
  int failed;
};

static void append(png_structp png, png_bytep data, png_size_t length) {
  struct png_out* out = png_get_io_ptr(png);
  if (out->size + length > out->capacity) {
    /* Doubles from 64 KiB until the data fits, so 200000 bytes in an empty buffer take 262144. */
    size_t capacity = out->capacity ? out->capacity : 65536;
    while (capacity < out->size + length) capacity *= 2;
    uint8_t* grown = realloc(out->bytes, capacity);
    /* png_error does not return but jumps to the setjmp in encode. The old buffer is still valid
       and is freed when the thread ends. */
    if (!grown) png_error(png, "out of memory");
    out->bytes = grown;
    out->capacity = capacity;
  }
  memcpy(out->bytes + out->size, data, length);
  out->size += length;
}

static void flush(png_structp png) { (void)png; }

static int encode(const struct pb_picture* picture, struct png_out* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  if (!png) return ENOMEM;
  png_infop info = png_create_info_struct(png);
  png_bytep rows[4096];
  /* The row pointers are a fixed array on the stack, so pictures of more than 4096 rows are
     refused. */
  if (!info || picture->height > sizeof rows / sizeof rows[0]) {
    png_destroy_write_struct(&png, info ? &info : NULL);
    return EINVAL;
  }
  /* Must stand before the libpng calls that can fail: their errors land here with a nonzero value. */
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return EIO;
  }
  /* Only the length is reset; the memory is reused for the thread's next picture. */
  out->size = 0;
  png_set_write_fn(png, out, append, flush);
  png_set_IHDR(png, info, picture->width, picture->height, picture->bit_depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, picture->palette, picture->palette_count);
  if (picture->trans_count > 0) png_set_tRNS(png, info, picture->trans, picture->trans_count, NULL);
  png_write_info(png, info);
  for (uint32_t y = 0; y < picture->height; ++y) rows[y] = (png_bytep)picture->rows + y * picture->row_bytes;
  png_write_image(png, rows);
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  return 0;
}

static int png_one(struct job* job, size_t index, void* scratch) {
  const struct pb_picture* picture = (const struct pb_picture*)job->items + index;
  struct png_out* out = scratch;
  const int error = encode(picture, out);
  /* The file is created only after the whole picture was encoded. */
  return error ? error : create_with(job->folder, picture->name, out->bytes, out->size);
}

static void* work(void* argument) {
  struct job* job = argument;
  /* Zeroed memory is needed for png_out, whose null pointer and zero capacity mean an empty
     buffer. */
  void* scratch = job->scratch_size ? calloc(1, job->scratch_size) : NULL;
  if (job->scratch_size && !scratch) {
    atomic_store(&job->error, ENOMEM);
    return NULL;
  }
  for (;;) {
    /* Hands each index to exactly one thread. The counter runs past `count`, as each thread needs
       one number too many to stop. */
    const size_t index = atomic_fetch_add(&job->next, 1);
    if (index >= job->count || atomic_load(&job->error) != 0) break;
    const int error = job->one(job, index, scratch);
    /* Reset for each item because a failed exchange stores the current error in it. */
    int none = 0;
    if (error != 0 && atomic_compare_exchange_strong(&job->error, &none, error)) job->failed = index;
  }
  if (job->one == png_one && scratch) free(((struct png_out*)scratch)->bytes);
  free(scratch);
  return NULL;
}

static int run(struct job* job, int threads, size_t* failed) {
  pthread_t workers[kMaxThreads];
  if (threads < 1) threads = 1;
  if (threads > kMaxThreads) threads = kMaxThreads;
  atomic_init(&job->next, 0);
  atomic_init(&job->error, 0);
  int started = 0;
  for (; started < threads; ++started) {
    if (pthread_create(&workers[started], NULL, work, job) != 0) break;
  }
  /* If no thread could be started, the calling thread does the work itself; with fewer than asked
     for, those that started share it. */
  if (started == 0) work(job);
  for (int i = 0; i < started; ++i) pthread_join(workers[i], NULL);
  *failed = job->failed;
  return atomic_load(&job->error);
}

int pb_write_files(int folder, const struct pb_file* files, size_t count, int threads, size_t* failed) {
  struct job job = {.folder = folder, .count = count, .one = write_one, .items = files};
  return run(&job, threads, failed);
}

int pb_write_pngs(int folder, const struct pb_picture* pictures, size_t count, int threads, size_t* failed) {
  struct job job = {.folder = folder, .count = count, .one = png_one, .items = pictures,
                    .scratch_size = sizeof(struct png_out)};
  return run(&job, threads, failed);
}

int pb_compare_files(int folder, const struct pb_file* files, size_t count, int threads, size_t* failed) {
  /* Starts at 1 because a scratch size of 0 means no buffer, and empty files would then give
     memcmp a null pointer. */
  size_t largest = 1;
  for (size_t i = 0; i < count; ++i) largest = files[i].size > largest ? files[i].size : largest;
  struct job job = {.folder = folder, .count = count, .one = compare_one, .items = files, .scratch_size = largest};
  return run(&job, threads, failed);
}
