#pragma once
// The hot key pressed during a step. Captures run on the thread of the
// windows, so a hot key pressed during a long step waits for it. Its
// stand-in is posted by another thread a fixed time after the step starts,
// to a window of this thread that outlives every step; the message is
// handled where the thread's loop picks it up.
#include <windows.h>

#include <atomic>

namespace snapvik::bench {

inline constexpr double kHotKeyDelay = 20;  // ms after a step's start
inline constexpr double kHotKeyWait = 30000;

// A message-only window: never on the screen.
HWND MakeKeyWindow();

struct KeyLateness {
  double ms = -1;        // handled - posted; -1: not handled within kHotKeyWait
  bool inStep = false;   // handled by a loop inside the step
  bool afterStep = false;  // posted after the step had ended
};

class HotKeyDuring {
 public:
  explicit HotKeyDuring(HWND target);
  ~HotKeyDuring();
  HotKeyDuring(const HotKeyDuring&) = delete;
  HotKeyDuring& operator=(const HotKeyDuring&) = delete;

  // Right before the step.
  void Start();
  // Right after the step: the thread's loop runs until the message is handled.
  KeyLateness Lateness();

 private:
  static DWORD WINAPI Post(void* self);

  HWND target_;
  HANDLE started_ = nullptr, thread_ = nullptr;
  double start_ = 0;  // written before the event is set, read after it
  std::atomic<double> posted_{0};
};

}  // namespace snapvik::bench
