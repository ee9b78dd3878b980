#include "tree_bench_browse.h"

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include "bench_clock.h"
#include "picker/id_list.h"
#include "picker/shell_folder.h"
#include "tree_bench_host.h"

namespace snapvik::bench {
namespace {

BrowseRun* g_browse = nullptr;

BOOL CALLBACK FindTree(HWND hwnd, LPARAM out) {
  wchar_t name[32] = {};
  ::GetClassNameW(hwnd, name, 32);
  if (std::wstring(name) != WC_TREEVIEWW) return TRUE;
  *reinterpret_cast<HWND*>(out) = hwnd;
  return FALSE;
}

// Once the dialog is on the screen: the folder selected through the dialog's own message, then expanded.
void CALLBACK SelectAndExpand(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(dialog, timer);
  HWND tree = nullptr;
  ::EnumChildWindows(dialog, &FindTree, reinterpret_cast<LPARAM>(&tree));
  if (tree && g_browse) {
    double t0 = Now();
    ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_browse->target.c_str()));
    double selected = Now();
    HTREEITEM node = TreeView_GetSelection(tree);
    g_browse->selected = NodeText(tree, node);
    if (g_browse->selected != g_browse->name) {
      // Wine's dialog now and then leaves its selection at the root: the folder's node selected as a click would.
      ++g_browse->selectedByTree;
      node = ChildNamed(tree, TreeView_GetRoot(tree), g_browse->name);
      TreeView_SelectItem(tree, node);
      g_browse->selected = node ? g_browse->name : L"";
      t0 = selected = Now();
    }
    g_browse->loadedBySelection = node && TreeView_GetChild(tree, node);
    TreeView_Expand(tree, node, TVE_EXPAND);
    ::UpdateWindow(tree);
    const double t1 = Now();
    // The selection's own cost counts only when it already loaded the children.
    g_browse->ms = t1 - (g_browse->loadedBySelection ? t0 : selected);
    for (HTREEITEM c = TreeView_GetChild(tree, node); c; c = TreeView_GetNextSibling(tree, c)) ++g_browse->children;
  }
  ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

int CALLBACK BrowseCallback(HWND dialog, UINT msg, LPARAM, LPARAM) {
  if (msg == BFFM_INITIALIZED) ::SetTimer(dialog, 1, 0, &SelectAndExpand);
  return 0;
}

}  // namespace

BrowseRun TimeBrowse(const std::wstring& base, const std::wstring& name) {
  BrowseRun run;
  run.target = base + name;
  run.name = name;
  std::wstring path = base;
  PIDLIST_RELATIVE parsed = nullptr;
  DesktopShellFolder()->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &parsed, nullptr);
  const UniqueAbsoluteID root = Adopt(reinterpret_cast<PIDLIST_ABSOLUTE>(parsed));
  wchar_t chosen[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.pidlRoot = root.get();
  info.pszDisplayName = chosen;
  info.lpszTitle = L"Folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = &BrowseCallback;
  g_browse = &run;
  Adopt(reinterpret_cast<PIDLIST_ABSOLUTE>(::SHBrowseForFolderW(&info)));  // cancelled: none
  g_browse = nullptr;
  return run;
}

}  // namespace snapvik::bench
