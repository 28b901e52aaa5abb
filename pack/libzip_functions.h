#pragma once

#include <zip.h>

namespace pluckor {

// The libzip functions that the pack's zip reader and writer call.
#define PLUCKOR_LIBZIP_FUNCTIONS(X)                                                                              \
  X(zip_close)                                                                                                   \
  X(zip_discard)                                                                                                 \
  X(zip_error_code_zip)                                                                                          \
  X(zip_error_fini)                                                                                              \
  X(zip_error_init)                                                                                              \
  X(zip_error_strerror)                                                                                          \
  X(zip_fclose)                                                                                                  \
  X(zip_file_add)                                                                                                \
  X(zip_file_get_error)                                                                                          \
  X(zip_fopen_index)                                                                                             \
  X(zip_fread)                                                                                                   \
  X(zip_get_error)                                                                                               \
  X(zip_get_name)                                                                                                \
  X(zip_get_num_entries)                                                                                         \
  X(zip_name_locate)                                                                                             \
  X(zip_open_from_source)                                                                                        \
  X(zip_set_file_compression)                                                                                    \
  X(zip_source_buffer)                                                                                           \
  X(zip_source_buffer_create)                                                                                    \
  X(zip_source_close)                                                                                            \
  X(zip_source_error)                                                                                            \
  X(zip_source_filep_create)                                                                                     \
  X(zip_source_free)                                                                                             \
  X(zip_source_keep)                                                                                             \
  X(zip_source_open)                                                                                             \
  X(zip_source_read)                                                                                             \
  X(zip_source_stat)                                                                                             \
  X(zip_stat_index)                                                                                              \
  X(zip_stat_init)                                                                                               \
  X(zip_strerror)

// libzip, loaded when a texture pack is first read or written rather than at
// every start of the programs: with the cryptography library it pulls in, it
// doubled the start of `pluckor-cli list`, which never needs it. Each member
// has the type that <zip.h> declares for the function of the same name.
struct LibZip {
#define PLUCKOR_LIBZIP_MEMBER(name) decltype(&::name) name = nullptr;
  PLUCKOR_LIBZIP_FUNCTIONS(PLUCKOR_LIBZIP_MEMBER)
#undef PLUCKOR_LIBZIP_MEMBER
};

// The loaded functions. The first call loads the library; when it or one of
// the functions is missing, this and every later call throw FailureError
// naming the library and the system's reason.
const LibZip& TheLibZip();

}  // namespace pluckor
