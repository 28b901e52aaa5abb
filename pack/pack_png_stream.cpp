#include "pack/pack_png_stream.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pluckor {

PngStream::PngStream(const std::vector<std::int64_t>& recordBytes, std::int64_t budget)
    : before_(recordBytes.size() + 1, 0), budget_(budget) {
  for (std::size_t k = 0; k < recordBytes.size(); ++k) before_[k + 1] = before_[k] + recordBytes[k];
}

bool PngStream::AwaitRoom(std::size_t index) {
  std::unique_lock lock(mutex_);
  // Only the rows between the writer's and this one count, so the row the
  // writer waits for always has room and the makers never all wait.
  ++makersWaiting_;
  room_.wait(lock, [&] { return writingEnded_ || before_[index] - before_[std::min(index, first_)] < budget_; });
  --makersWaiting_;
  return !writingEnded_;
}

void PngStream::Put(std::size_t index, ByteArray png) {
  const std::lock_guard lock(mutex_);
  if (index < first_) return;  // the writer has passed it: it ended early
  if (made_.size() <= index - first_) made_.resize(index - first_ + 1);
  made_[index - first_] = std::move(png);
  if (index == first_) ready_.notify_one();  // the row the writer waits for
}

void PngStream::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  ready_.notify_one();
}

const ByteArray* PngStream::Take(std::size_t index) {
  std::unique_lock lock(mutex_);
  if (index < first_) throw std::logic_error("the PNG file of a row let go was asked for again");
  if (index > first_) {
    for (; first_ < index; ++first_) {
      if (!made_.empty()) made_.pop_front();
    }
    if (makersWaiting_ > 0) room_.notify_all();
  }
  ready_.wait(lock, [&] { return closed_ || (!made_.empty() && made_.front()); });
  if (made_.empty() || !made_.front()) return nullptr;
  return &*made_.front();
}

void PngStream::EndWriting() {
  const std::lock_guard lock(mutex_);
  writingEnded_ = true;
  made_.clear();
  room_.notify_all();
}

bool PngStream::writingEnded() const {
  const std::lock_guard lock(mutex_);
  return writingEnded_;
}

}  // namespace pluckor
