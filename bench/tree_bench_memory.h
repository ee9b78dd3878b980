#pragma once
// The memory of many opens and closes of the tree at a deep folder, beside
// the same path with plain platform calls; and the peak memory of one expansion.
#include <windows.h>

#include <string>

namespace snapvik::bench {

inline constexpr int kCycles = 300, kWarmCycles = 20, kDepth = 12;

// The process's private bytes. Wine leaves PrivateUsage at 0 and counts the
// same commit in PagefileUsage (its anonymous resident memory): that one then.
struct Private {
  SIZE_T bytes = 0;
  bool fromPagefile = false;
};

struct Cycles {
  Private warm, last;         // private bytes after the warm-up and after the last cycle
  int reached = 0;            // cycles that selected the deep folder
  int leaked = 0;             // cycles after which items of the program were still alive
  long long lookups = 0;      // icons looked up, all cycles
  double ms = 0;              // a cycle, mean
  double growth() const {
    return (static_cast<double>(last.bytes) - static_cast<double>(warm.bytes)) / (kCycles - kWarmCycles);
  }
};

// The picker's tree rooted at the Desktop, the deep folder selected through
// its path (every ancestor expanded), drawn, then the window destroyed.
Cycles TreeCycles(const std::wstring& deepest);
// The same path with plain platform calls and no tree: parsed; every
// ancestor and the folder bound, its children enumerated (as the tree's
// expansions do) and its small icon looked up.
Cycles PlatformCycles(const std::wstring& deepest);
std::string CyclesJson(const Cycles& c);

// The tree with the folder of `count` subfolders expanded (or not): prints its peak memory.
int Memory(const std::wstring& base, int count, bool expand);

}  // namespace snapvik::bench
