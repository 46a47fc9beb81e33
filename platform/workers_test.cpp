/*
 * Checks the task queue with real threads: results arrive, a full queue blocks the giver, and
 * destruction finishes queued work. Tasks report through strings or atomics that outlive the
 * workers. Short sleeps make tasks overlap, or give a blocked call time to show itself.
 */
#include "platform/workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(WorkersTest, EachTaskWritesItsOwnPlaceWhateverTheThreads) {
  for (const size_t threads : {0, 1, 3}) {
    // A deque keeps references to its elements valid while it grows at the end; a vector would
    // move strings that running tasks still write.
    std::deque<std::string> places;
    {
      Workers workers(threads, 2);
      for (int i = 0; i < 200; ++i) {
        std::string& place = places.emplace_back();
        workers.Run([&place, i] {
          if (i % 7 == 0) std::this_thread::sleep_for(100us);
          place = std::to_string(i);
        });
      }
      workers.Wait();
      for (int i = 0; i < 200; ++i) EXPECT_EQ(places[static_cast<size_t>(i)], std::to_string(i));
    }
  }
}

TEST(WorkersTest, HoldsBackTheGiverWhileTheQueueIsFull) {
  std::atomic<bool> release = false;
  std::atomic<int> given = 0;
  Workers workers(1, 2);
  std::jthread giver([&] {
    for (int i = 0; i < 10; ++i) {
      workers.Run([&] {
        while (!release) std::this_thread::sleep_for(1ms);
      });
      ++given;
    }
  });
  // One task runs, two wait; the fourth is held back.
  for (int i = 0; i < 5000 && given < 3; ++i) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(given.load(), 3);
  // Must come before the join: the giver is blocked in Run until a task ends, and tasks end only
  // once this is true.
  release = true;
  giver.join();
  workers.Wait();
  EXPECT_EQ(given.load(), 10);
}

TEST(WorkersTest, RunsQueuedTasksBeforeItEnds) {
  std::atomic<int> done = 0;
  {
    Workers workers(2, 8);
    for (int i = 0; i < 8; ++i) {
      workers.Run([&done] {
        std::this_thread::sleep_for(1ms);
        ++done;
      });
    }
  }
  EXPECT_EQ(done.load(), 8);
}

}  // namespace
}  // namespace platform
