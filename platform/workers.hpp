#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A few threads that run the tasks given to them, at most `waiting` of them
// queued at a time, so that work handed over faster than it is done holds
// back the hand. Without threads, each task runs as it is given. Tasks must
// not throw; each writes its result where its giver can find it, which Wait
// makes safe to read.
class Workers {
 public:
  Workers(size_t threads, size_t waiting);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Run(std::function<void()> task);
  // Returns once every task given so far is done.
  void Wait();

 private:
  void work(const std::stop_token& stop);

  size_t waiting_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::function<void()>> tasks_;
  size_t running_ = 0;
  std::vector<std::jthread> threads_;  // last, so that they are stopped first
};

// The threads worth running beside this one: at most `most`, and none on a
// machine of one processor.
size_t HelperThreads(size_t most);

}  // namespace platform
