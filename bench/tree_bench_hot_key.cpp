#include "tree_bench_hot_key.h"

#include "bench_clock.h"

namespace snapvik::bench {
namespace {

constexpr UINT kHotKey = WM_APP + 1;
double g_keyHandled = -1;
bool g_inStep = false, g_keyInStep = false;

LRESULT CALLBACK KeyWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kHotKey) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  g_keyHandled = Now();
  g_keyInStep = g_inStep;
  return 0;
}

}  // namespace

HWND MakeKeyWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &KeyWindowProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TTreeBenchKey";
  ::RegisterClassW(&wc);
  return ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

HotKeyDuring::HotKeyDuring(HWND target) : target_(target) {
  started_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (started_) thread_ = ::CreateThread(nullptr, 0, &HotKeyDuring::Post, this, 0, nullptr);
}

HotKeyDuring::~HotKeyDuring() {
  if (thread_) {
    ::SetEvent(started_);
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
  }
  if (started_) ::CloseHandle(started_);
}

void HotKeyDuring::Start() {
  g_keyHandled = -1;
  g_inStep = true;
  start_ = Now();
  ::SetEvent(started_);
}

KeyLateness HotKeyDuring::Lateness() {
  g_inStep = false;
  const double ended = Now();
  KeyLateness late;
  if (!thread_) return late;
  MSG msg;
  while (g_keyHandled < 0 && Now() - ended < kHotKeyWait) {
    if (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  ::WaitForSingleObject(thread_, INFINITE);
  if (g_keyHandled < 0) return late;
  late.ms = g_keyHandled - posted_.load();
  late.inStep = g_keyInStep;
  late.afterStep = posted_.load() >= ended;
  return late;
}

DWORD WINAPI HotKeyDuring::Post(void* self) {
  auto& probe = *static_cast<HotKeyDuring*>(self);
  ::WaitForSingleObject(probe.started_, INFINITE);
  while (Now() - probe.start_ < kHotKeyDelay) ::Sleep(1);
  probe.posted_ = Now();
  ::PostMessageW(probe.target_, kHotKey, 0, 0);
  return 0;
}


}  // namespace snapvik::bench
