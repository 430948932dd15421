// A client on a thread of its own while this thread's event loop serves: the servers under test
// run on the event loop of the thread that owns them, as in the program.
#pragma once

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A client's way to wait for the server's state: the condition is checked on the serving thread,
// where the server lives, between its events.
class ServerCheck {
public:
  // Client side: blocks until `condition` holds on the serving thread, or `ms` have passed.
  bool waitFor(std::function<bool()> condition, int ms = 5000) {
    std::unique_lock lock(mutex_);
    pending_ = std::move(condition);
    met_ = false;
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return met_; });
    pending_ = nullptr;
    return met_;
  }
  // Serving side: checks a pending condition.
  void poll() {
    std::lock_guard lock(mutex_);
    if (pending_ && !met_ && pending_()) {
      met_ = true;
      cv_.notify_all();
    }
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::function<bool()> pending_;
  bool met_ = false;
};

// Runs `client` on its own thread and serves events until it ends; rethrows what it threw. With
// `check`, the client may wait for the server's state.
inline void whileServing(const std::function<void()> &client, ServerCheck *check = nullptr) {
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread t([&] {
    try {
      client();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
  });
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (check) check->poll();
  }
  t.join();
  QCoreApplication::processEvents();
  if (failure) std::rethrow_exception(failure);
}

// Serves events until `condition` holds or `ms` have passed; whether it held.
inline bool serveUntil(const std::function<bool()> &condition, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return condition();
}
