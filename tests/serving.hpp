// A client on a thread of its own while this thread's event loop serves: the servers under test
// run on the event loop of the thread that owns them, as in the program.
#pragma once

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

// Runs `client` on its own thread and serves events until it ends; rethrows what it threw.
inline void whileServing(const std::function<void()> &client) {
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
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
