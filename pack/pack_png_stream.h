#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "archive/byte_array.h"

namespace pluckor {

// The PNG files of a pack's rows, handed from the threads that make them to
// the zip writer that takes them in row order. A row is made only while the
// rows between it and the writer's hold at most `budget` bytes of records,
// so that the makers keep ahead of the writer without holding the pack.
class PngStream {
 public:
  // `recordBytes` holds each row's record size, in row order.
  PngStream(const std::vector<std::int64_t>& recordBytes, std::int64_t budget);

  // The makers' side. Waits until row `index` may be made; false when the
  // writer has ended and nothing more is wanted.
  bool AwaitRoom(std::size_t index);
  void Put(std::size_t index, ByteArray png);
  // No further row will come: the makers stopped or failed.
  void Close();

  // The writer's side. The PNG file of row `index` once it is made, held
  // until a later row is asked for; nullptr when the stream was closed
  // before it came. The rows before `index` are let go.
  const ByteArray* Take(std::size_t index);
  // The writer has ended: the makers need make nothing more.
  void EndWriting();
  bool writingEnded() const;

 private:
  std::vector<std::int64_t> before_;  // record bytes of the rows before each
  const std::int64_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable room_;   // for the makers
  std::condition_variable ready_;  // for the writer
  int makersWaiting_ = 0;
  std::size_t first_ = 0;  // the row at made_.front()
  std::deque<std::optional<ByteArray>> made_;
  bool closed_ = false;
  bool writingEnded_ = false;
};

}  // namespace pluckor
