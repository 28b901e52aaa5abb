#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/console.h"
#include "archive/native_path.h"
#include "archive/platform/win32_errors.h"

namespace pluckor::console {

namespace {

UINT codePageBefore = 0;

// The console is the user's, and goes on after the program.
void RestoreCodePage() { SetConsoleOutputCP(codePageBefore); }

}  // namespace

void Prepare() {
  codePageBefore = GetConsoleOutputCP();
  if (codePageBefore != 0 && codePageBefore != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreCodePage);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The narrow argv holds the arguments in the system's code page, which
// cannot spell every name: the wide command line can.
std::vector<std::string> Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int k = 0; k < count; ++k) arguments.push_back(Utf8Path(std::filesystem::path(wide[k])));
  LocalFree(wide);
  return arguments;
}

bool WriteOut(const std::string& text) {
  std::fflush(stdout);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (std::size_t done = 0; done < text.size();) {
    DWORD put = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
    if (!WriteFile(out, text.data() + done, chunk, &put, nullptr) || put == 0) {
      win32::SetErrnoFromLastError();
      return false;
    }
    done += put;
  }
  return true;
}

int ChangeInto(const std::string& folder) {
  if (SetCurrentDirectoryW(NativePath(folder).c_str())) return 0;
  win32::SetErrnoFromLastError();
  return -1;
}

}  // namespace pluckor::console
