#include "pack/pack_png_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace pluckor {
namespace {

using namespace std::chrono_literals;

ByteArray FileOf(std::uint8_t row) { return ByteArray(3, row); }

// Rows of 4 record bytes and a budget of 8: two rows past the writer's may
// be made, a third waits until the writer moves on.
TEST(PngStream, HandsTheFilesOverInRowOrderWithTheMakersKeptWithinTheBudget) {
  PngStream stream({4, 4, 4, 4}, 8);
  EXPECT_TRUE(stream.AwaitRoom(0));
  EXPECT_TRUE(stream.AwaitRoom(1));
  std::future<bool> third = std::async(std::launch::async, [&] { return stream.AwaitRoom(2); });
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);

  stream.Put(1, FileOf(1));  // made out of order
  std::future<const ByteArray*> first = std::async(std::launch::async, [&] { return stream.Take(0); });
  EXPECT_EQ(first.wait_for(50ms), std::future_status::timeout);
  stream.Put(0, FileOf(0));
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(*first.get(), FileOf(0));
  EXPECT_EQ(*stream.Take(0), FileOf(0));  // asked again, still held
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);

  EXPECT_EQ(*stream.Take(1), FileOf(1));
  ASSERT_EQ(third.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(third.get());
  // The row the writer waits for always has room, however big.
  PngStream big({100, 100}, 8);
  EXPECT_TRUE(big.AwaitRoom(0));
}

TEST(PngStream, AClosedStreamGivesNoMoreFilesAndAnEndedWriterWantsNoMore) {
  PngStream stream({4, 4, 4, 4}, 8);
  stream.Put(0, FileOf(0));
  std::future<const ByteArray*> second = std::async(std::launch::async, [&] {
    stream.Take(0);
    return stream.Take(1);
  });
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  stream.Close();
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(second.get(), nullptr);

  PngStream ended({4, 4, 4, 4}, 4);
  std::future<bool> waiting = std::async(std::launch::async, [&] { return ended.AwaitRoom(3); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  ended.EndWriting();
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(ended.AwaitRoom(0));
  EXPECT_TRUE(ended.writingEnded());
}

}  // namespace
}  // namespace pluckor
