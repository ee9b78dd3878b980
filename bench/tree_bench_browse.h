#pragma once
// The same folder selected and expanded in the platform's own folder dialog
// (SHBrowseForFolderW), timed from outside through its messages.
#include <string>

namespace snapvik::bench {

struct BrowseRun {
  std::wstring target, name;
  std::wstring selected;  // the dialog's text of the node it selected
  int selectedByTree = 0;
  double ms = -1;
  int children = 0;
  bool loadedBySelection = false;
};

// The dialog rooted at `base`, its child `name` selected and expanded.
BrowseRun TimeBrowse(const std::wstring& base, const std::wstring& name);

}  // namespace snapvik::bench
