#pragma once

// What a stand-in that stalls on purpose needs: waits that end when the
// stand-in stops, so that its handlers let the server shut down.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace standins {

class Stall {
 public:
  // Waits for the duration; false once the stand-in stops, at once.
  bool Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !stop_.wait_for(lock, duration, [this] { return stopping_; });
  }
  // Waits until the stand-in stops.
  void Forever() {
    while (Pause(std::chrono::seconds(1))) {
    }
  }
  // Ends every wait, now and later.
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
};

}  // namespace standins
