#pragma once
// The benchmark's windows: an empty one, and the same with the shell folder
// tree in it as the picker places it; and the texts its rows show.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "framework/form.h"
#include "picker/shell_tree.h"

namespace snapvik::bench {

// An empty top-level window, shown; the tree's window is the same with the tree in it.
class Blank : public TForm {
 public:
  explicit Blank(bool shown = true) {
    CreateForm({L"TTreeBench", L"Tree", WS_OVERLAPPEDWINDOW, WS_EX_CONTROLPARENT, 337, 380, nullptr});
    if (shown) ::ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  }
};

class Host : public Blank {
 public:
  explicit Host(bool shown = true) : Blank(false) {
    tree.ShowRoot = false;
    tree.ObjectTypes = ObjectTypesOf({otFolders, otHidden});
    tree.Create(Handle(), {"sShellTreeView1", {}, L"", 0}, {8, 20, 321, 319}, 100,
                static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    if (shown) ::ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    ::ShowWindow(tree.Handle(), SW_SHOWNOACTIVATE);
  }
  TsShellTreeView tree;
};

inline std::wstring NodeText(HWND tree, HTREEITEM node) {
  wchar_t text[MAX_PATH] = {};
  TVITEMW shown{};
  shown.mask = TVIF_TEXT | TVIF_HANDLE;
  shown.hItem = node;
  shown.pszText = text;
  shown.cchTextMax = MAX_PATH;
  TreeView_GetItem(tree, &shown);
  return text;
}


inline HTREEITEM ChildNamed(HWND tree, HTREEITEM parent, const std::wstring& name) {
  for (HTREEITEM c = TreeView_GetChild(tree, parent); c; c = TreeView_GetNextSibling(tree, c))
    if (NodeText(tree, c) == name) return c;
  return nullptr;
}

}  // namespace snapvik::bench
