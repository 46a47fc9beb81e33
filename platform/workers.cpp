#include "platform/workers.hpp"

#include <algorithm>

namespace platform {

Workers::Workers(size_t threads, size_t waiting) : waiting_(std::max<size_t>(waiting, 1)) {
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this](const std::stop_token& stop) { work(stop); });
  }
}

Workers::~Workers() {
  for (std::jthread& thread : threads_) thread.request_stop();
  changed_.notify_all();
  threads_.clear();
}

void Workers::Run(std::function<void()> task) {
  if (threads_.empty()) {
    task();
    return;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return tasks_.size() < waiting_; });
  tasks_.push_back(std::move(task));
  changed_.notify_all();
}

void Workers::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

void Workers::work(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    // Queued tasks are run before the thread stops.
    if (!changed_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    changed_.notify_all();
    lock.unlock();
    task();
    lock.lock();
    --running_;
    changed_.notify_all();
  }
}

size_t HelperThreads(size_t most) {
  const size_t processors = std::thread::hardware_concurrency();
  return processors <= 1 ? 0 : std::min(most, processors - 1);
}

}  // namespace platform
