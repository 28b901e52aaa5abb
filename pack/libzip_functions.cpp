/*
 * Opens libzip at run time and fills a table of function pointers by looking up the names in the
 * header's macro list. TheLibZip runs Load once and keeps its result, so a failed load is not
 * tried again.
 */
#include "pack/libzip_functions.h"

#include <dlfcn.h>

#include <optional>
#include <string>
#include <type_traits>

#include "archive/failure.h"

namespace pluckor {
namespace {

struct Loaded {
  LibZip functions;
  // Stored instead of thrown, because a static whose initializer throws would be initialized again
  // on the next call.
  std::optional<Failure> failure;
};

Loaded Load() {
  Loaded loaded;
  // Kept loaded until the program ends, as a linked library would be.
  void *library = ::dlopen(PLUCKOR_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    loaded.failure =
        Failure{PLUCKOR_LIBZIP_SONAME, std::nullopt,
                std::string("cannot be loaded, and texture packs need it (") +
                    ::dlerror() + ")"};
    return loaded;
  }
  const auto resolve = [&](auto &function, const char *name) {
    // The first missing function is the one reported; later lookups are skipped.
    if (loaded.failure)
      return;
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
        ::dlsym(library, name));
    if (function == nullptr) {
      loaded.failure =
          Failure{PLUCKOR_LIBZIP_SONAME, std::nullopt,
                  std::string("has no ") + name + ", which texture packs need"};
    }
  };
#define PLUCKOR_LIBZIP_RESOLVE(name) resolve(loaded.functions.name, #name);
  PLUCKOR_LIBZIP_FUNCTIONS(PLUCKOR_LIBZIP_RESOLVE)
#undef PLUCKOR_LIBZIP_RESOLVE
  return loaded;
}

} // namespace

const LibZip &TheLibZip() {
  static const Loaded loaded = Load();
  if (loaded.failure)
    throw FailureError(*loaded.failure);
  return loaded.functions;
}

} // namespace pluckor
