#include "tree_bench_memory.h"

#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_clock.h"
#include "picker/shell_module.h"
#include "tree_bench_host.h"

namespace snapvik::bench {
namespace {

Private PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  if (counters.PrivateUsage) return {counters.PrivateUsage, false};
  return {counters.PagefileUsage, true};
}

void Drain() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// What the tree draws, into memory: the window is never shown, so that no
// hide waits for a window manager.
void DrawUnshown(HWND window) {
  RECT r{};
  ::GetClientRect(window, &r);
  const HDC screen = ::GetDC(nullptr);
  const HDC dc = ::CreateCompatibleDC(screen);
  const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, r.right, r.bottom);
  ::ReleaseDC(nullptr, screen);
  if (dc && bitmap) {
    const HGDIOBJ old = ::SelectObject(dc, bitmap);
    ::SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    ::SelectObject(dc, old);
  }
  if (bitmap) ::DeleteObject(bitmap);
  if (dc) ::DeleteDC(dc);
}


// Every child of `folder` enumerated with its name and attributes, as an expansion asks.
void Enumerate(IShellFolder* folder) {
  ComPtr<IEnumIDList> items;
  if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &items) != S_OK || !items) return;
  PITEMID_CHILD id = nullptr;
  ULONG fetched = 0;
  while (items->Next(1, &id, &fetched) == S_OK) {
    const UniqueRelativeID child = Adopt(reinterpret_cast<PIDLIST_RELATIVE>(id));
    STRRET name{};
    if (SUCCEEDED(folder->GetDisplayNameOf(id, SHGDN_INFOLDER, &name)) && name.uType == STRRET_WSTR)
      ::CoTaskMemFree(name.pOleStr);
    PCUITEMID_CHILD one = id;
    SFGAOF asked = SFGAO_HASSUBFOLDER | SFGAO_FOLDER;
    folder->GetAttributesOf(1, &one, &asked);
  }
}

// The same path with plain platform calls and no tree: parsed; every
// ancestor and the folder bound, its children enumerated (as the tree's

SIZE_T PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}


}  // namespace

Cycles TreeCycles(const std::wstring& deepest) {
  Cycles cycles;
  const long long lookups = TacShellFolder::IconLookups();
  const double t = Now();
  for (int c = 1; c <= kCycles; ++c) {
    const long live = TacShellFolder::LiveCount();
    {
      Host host(false);
      host.tree.Loaded();
      try {
        host.tree.SetPath(deepest);
      } catch (...) {
      }
      DrawUnshown(host.tree.Handle());
      if (host.tree.Path() == deepest) ++cycles.reached;
    }
    Drain();
    if (TacShellFolder::LiveCount() != live) ++cycles.leaked;
    if (c == kWarmCycles) cycles.warm = PrivateBytes();
  }
  cycles.last = PrivateBytes();
  cycles.ms = (Now() - t) / kCycles;
  cycles.lookups = TacShellFolder::IconLookups() - lookups;
  return cycles;
}
Cycles PlatformCycles(const std::wstring& deepest) {
  Cycles cycles;
  const double t = Now();
  for (int c = 1; c <= kCycles; ++c) {
    PIDLIST_ABSOLUTE parsed = nullptr;
    ::SHParseDisplayName(deepest.c_str(), nullptr, &parsed, 0, nullptr);
    const UniqueAbsoluteID id = Adopt(parsed);
    if (id) {
      const ComPtr<IShellFolder> desktop = DesktopShellFolder();
      std::vector<UniqueAbsoluteID> chain = Ancestors(id.get());
      chain.push_back(AbsoluteCopy(id.get()));
      for (const UniqueAbsoluteID& each : chain) {
        ComPtr<IShellFolder> folder = desktop;
        if (each.get()->mkid.cb && FAILED(desktop->BindToObject(each.get(), nullptr, IID_IShellFolder, &folder))) folder.Reset();
        if (folder) Enumerate(folder.Get());
        SHFILEINFOW info{};
        ::SHGetFileInfoW(reinterpret_cast<const wchar_t*>(each.get()), 0, &info, sizeof info,
                         SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
      }
      ++cycles.reached;
    }
    Drain();
    if (c == kWarmCycles) cycles.warm = PrivateBytes();
  }
  cycles.last = PrivateBytes();
  cycles.ms = (Now() - t) / kCycles;
  return cycles;
}

std::string CyclesJson(const Cycles& c) {
  char text[256];
  std::snprintf(text, sizeof text,
                "{\"warm\":%llu,\"last\":%llu,\"growth\":%.1f,\"pagefile\":%s,\"reached\":%d,\"leaked\":%d,"
                "\"lookups\":%lld,\"ms\":%.1f}",
                static_cast<unsigned long long>(c.warm.bytes), static_cast<unsigned long long>(c.last.bytes), c.growth(),
                c.last.fromPagefile ? "true" : "false", c.reached,
                c.leaked, c.lookups, c.ms);
  return text;
}

int Memory(const std::wstring& base, int count, bool expand) {
  const SIZE_T before = PeakWorkingSet();
  {
    Host host;
    host.tree.SetRoot(base);
    host.tree.Loaded();
    ::UpdateWindow(host.Handle());
    if (expand) {
      TreeView_Expand(host.tree.Handle(), ChildNamed(host.tree.Handle(), host.tree.FirstNode(), L"n" + std::to_wstring(count)),
                      TVE_EXPAND);
      ::UpdateWindow(host.tree.Handle());
    }
    std::printf("{\"peak_working_set_added\":%llu}\n", static_cast<unsigned long long>(PeakWorkingSet() - before));
  }
  return 0;
}

}  // namespace snapvik::bench
