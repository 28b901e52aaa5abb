// The watched folder through ReadDirectoryChangesW, and Ctrl+C, Ctrl+Break
// and the console's closing through a console control handler, waited for
// together by WaitForMultipleObjects.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/folder_notifications.h"
#include "archive/native_path.h"
#include "archive/platform/win32_errors.h"

namespace pluckor {
namespace {

[[noreturn]] void FailWithReason() {
  win32::SetErrnoFromLastError();
  throw std::runtime_error(std::strerror(errno));
}

// Set by the console's control handler, which runs on a thread of its own:
// the wait sees it between events.
HANDLE StopEvent() {
  static const HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return stop;
}

BOOL WINAPI OnConsoleControl(DWORD control) {
  if (control != CTRL_C_EVENT && control != CTRL_BREAK_EVENT && control != CTRL_CLOSE_EVENT) return FALSE;
  SetEvent(StopEvent());
  return TRUE;
}

std::optional<FileChange> ChangeOf(DWORD action) {
  switch (action) {
    case FILE_ACTION_RENAMED_NEW_NAME: return FileChange::kRenamedOnto;
    // Windows says nothing when a writer closes the file: every write may
    // be the last, and the settle time decides.
    case FILE_ACTION_ADDED:
    case FILE_ACTION_MODIFIED: return FileChange::kWritten;
    case FILE_ACTION_REMOVED:
    case FILE_ACTION_RENAMED_OLD_NAME: return FileChange::kGone;
    default: return std::nullopt;
  }
}

DWORD TimeoutUntil(std::optional<WatchClock::time_point> deadline) {
  if (!deadline) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - WatchClock::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(left, 0, 60'000));
}

constexpr DWORD kNotices = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;

}  // namespace

class FolderNotifications::Waiter {
 public:
  explicit Waiter(const std::string& folder) {
    if (StopEvent() == nullptr || !SetConsoleCtrlHandler(&OnConsoleControl, TRUE)) FailWithReason();
    folder_ = CreateFileW(NativePath(folder.empty() ? "." : folder).c_str(), FILE_LIST_DIRECTORY,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder_ == INVALID_HANDLE_VALUE) FailWithReason();
    read_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (read_.hEvent == nullptr || !StartReading()) {
      const DWORD error = GetLastError();
      Release();
      SetLastError(error);
      FailWithReason();
    }
  }

  ~Waiter() { Release(); }

  Wake Wait(std::optional<WatchClock::time_point> deadline, FileWatch& watch) {
    const std::array<HANDLE, 2> waits = {StopEvent(), read_.hEvent};
    const DWORD woken = WaitForMultipleObjects(waits.size(), waits.data(), FALSE, TimeoutUntil(deadline));
    if (woken == WAIT_OBJECT_0) return Wake::kStopped;
    if (woken == WAIT_TIMEOUT) return Wake::kTimedOut;
    if (woken != WAIT_OBJECT_0 + 1) FailWithReason();
    DWORD length = 0;
    reading_ = false;
    if (!GetOverlappedResult(folder_, &read_, &length, FALSE)) return Wake::kFolderGone;
    const WatchClock::time_point now = WatchClock::now();
    // No notices at all: more came than the buffer holds, and were lost.
    if (length == 0) watch.NoteAllWritten(now);
    for (DWORD at = 0; length > 0;) {
      const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_.data() + at);
      const std::wstring name(notice->FileName, notice->FileNameLength / sizeof(WCHAR));
      if (const std::optional<FileChange> change = ChangeOf(notice->Action)) {
        watch.Note(Utf8Path(std::filesystem::path(name)), *change, now);
      }
      if (notice->NextEntryOffset == 0) break;
      at += notice->NextEntryOffset;
    }
    // The folder was removed or moved when it can no longer be read.
    return StartReading() ? Wake::kNoticed : Wake::kFolderGone;
  }

 private:
  bool StartReading() {
    ResetEvent(read_.hEvent);
    reading_ = ReadDirectoryChangesW(folder_, buffer_.data(), buffer_.size(), FALSE, kNotices, nullptr, &read_, nullptr);
    return reading_;
  }

  void Release() {
    if (reading_) {
      // The read must end before its buffer does.
      CancelIoEx(folder_, &read_);
      DWORD ignored = 0;
      GetOverlappedResult(folder_, &read_, &ignored, TRUE);
      reading_ = false;
    }
    if (folder_ != INVALID_HANDLE_VALUE) {
      CloseHandle(folder_);
      folder_ = INVALID_HANDLE_VALUE;
    }
    if (read_.hEvent != nullptr) CloseHandle(read_.hEvent);
    read_.hEvent = nullptr;
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  }

  HANDLE folder_ = INVALID_HANDLE_VALUE;
  OVERLAPPED read_{};
  bool reading_ = false;
  // ReadDirectoryChangesW needs DWORD-aligned notices.
  alignas(DWORD) std::array<std::uint8_t, 64 * 1024> buffer_{};
};

FolderNotifications::FolderNotifications(const std::string& folder) : waiter_(std::make_unique<Waiter>(folder)) {}
FolderNotifications::~FolderNotifications() = default;

Wake FolderNotifications::Wait(std::optional<WatchClock::time_point> deadline, FileWatch& watch) {
  return waiter_->Wait(deadline, watch);
}

}  // namespace pluckor
