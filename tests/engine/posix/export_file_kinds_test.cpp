// Export refuses, by name, output names that POSIX systems let stand for
// other kinds of file.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commands/export_command.h"
#include "tests/engine/test_support.h"
#include "tests/fixture/pictures.h"

namespace pluckor {
namespace {

using fixture::Layout;
using fixture::Pattern;
using test_support::RecordingMessages;
using test_support::ScratchFolder;
using test_support::Shown;

// The archive sits in section 3, so row 1 exports to 3_one.bmp, and each round puts something
// other than a regular file under that name first. The export must fail with the kind in its
// message and leave the name as it found it.
TEST(Export, OutputNamesThatAreNotFilesAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* kind;
    std::function<bool(const char* name)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"FIFO", [](const char* name) { return ::mkfifo(name, 0666) == 0; }, "is a FIFO, not a regular file"},
      {"directory", [](const char* name) { return ::mkdir(name, 0777) == 0; }, "is a directory, not a regular file"},
      {"device", [](const char* name) { return ::mknod(name, S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "is a character device, not a regular file"},
      {"socket",
       [](const char* name) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The address starts zeroed and the copy stops one byte short of the array, so the path
         // always ends in a null.
         std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
         // Binding is what makes the name in the folder. Closing the descriptor does not remove
         // it, so the socket file is still there for the export to meet.
         const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       },
       "is a socket, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ScratchFolder folder;
    test_support::Scanned scanned = test_support::WriteAndScan(
        fixture::Build(test_support::OneSection(Layout::kCh2, 3,
                                                {fixture::Picture(Pattern::kChecker, "one", 8, 8, 16),
                                                 fixture::Picture(Pattern::kRings, "two", 8, 8, 256)})),
        Layout::kCh2);
    // A kind the system will not make counts as a failure, but the remaining kinds are still
    // tried.
    if (!c.make("3_one.bmp")) {
      ADD_FAILURE() << "cannot make a " << c.kind << ": " << std::strerror(errno);
      continue;
    }
    const auto kindOfFile = [] {
      // lstat looks at the name itself and follows no link. A name that has gone gives 0, which
      // differs from the type bits taken before the export.
      struct stat info {};
      return ::lstat("3_one.bmp", &info) == 0 ? info.st_mode & S_IFMT : 0;
    };
    const mode_t kind = kindOfFile();
    RecordingMessages messages;
    const Outcome outcome = Shown(messages, ExportSelected(scanned.list, {1}, scanned.archive, messages));
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.message, std::string("3_one.bmp: ") + c.reason + "; nothing was written");
    EXPECT_EQ(kindOfFile(), kind);
    // The exact list also rules out a temporary file left beside the archive.
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"3_one.bmp", "CH2.PAC"}));
  }
}

}  // namespace
}  // namespace pluckor
