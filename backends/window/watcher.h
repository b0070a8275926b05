// SDL waits on the desktop's connection alone. A thread of its own watches
// what else may end that wait: the signals' wake-up pipe, and standard input
// while the program waits for a byte of it. Each becomes an event of the
// window's queue, so that the wait needs no timer.
#pragma once

#include <SDL.h>

#include <atomic>
#include <string>
#include <thread>

namespace platform::window {

class Watcher {
 public:
  Watcher() = default;
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Its pipe, made before the window opens, so that a process out of
  // descriptors is told so before anything shows.
  bool prepare(std::string& error);

  // Starts watching, the desktop's connection among the rest.
  bool start(int connection, std::string& error);

  bool running() const { return m_thread.joinable(); }

  // Readable once the watcher has queued an event for the program's thread.
  int wake_fd() const { return m_wake[0]; }

  // One input event once standard input has a byte or has ended.
  void watch_input();

 private:
  void poke();
  void push(Uint32 type);
  void watch();

  int m_control[2] = {-1, -1};
  int m_wake[2] = {-1, -1};  // the program's thread woken, non-blocking
  int m_connection = -1;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_input_wanted{false};
  std::thread m_thread;
};

}  // namespace platform::window
