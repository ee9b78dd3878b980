// Reading a folder again: unchanged children keep their nodes, the rest
// follow the plan, and what the kept rows show is read afresh.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/flag_scope.h"
#include "picker/read_again_logic.h"
#include "picker/shell_tree.h"
#include "picker/shell_tree_parts.h"

namespace snapvik {

UniqueAbsoluteID TacCustomShellTreeView::NodeID(HTREEITEM node) const {
  const TacShellFolder* item = FolderOf(node);
  return item ? AbsoluteCopy(item->AbsoluteID()) : UniqueAbsoluteID();
}

void TacCustomShellTreeView::Refresh(HTREEITEM node) {
  TacShellFolder* item = FolderOf(node);
  if (!item || !item->ShellFolder()) return;
  if (busy_) {
    // Inside a call that still holds nodes: once it has returned.
    Defer(Deferred::Kind::RefreshFolder, AbsoluteCopy(item->AbsoluteID()));
    return;
  }
  const BusyScope busy(*this);
  const HTREEITEM topNode = TopItem(), selectedNode = Selected();
  const UniqueAbsoluteID top = NodeID(topNode);
  const UniqueAbsoluteID selected = NodeID(selectedNode);
  {
    // The control may move the selection away from a node that goes, and
    // back: the watch stays, a change made meanwhile is seen.
    const FlagScope keepWatch(keepWatch_);
    const UpdateBracket bracket(*this);
    const WaitCursor wait;
    lookAhead_.Forget();  // icons found under identifiers that may show others now
    std::vector<HTREEITEM> gone;
    ReadAgain(node, &gone);
    // A node kept is still where it was; one renewed or gone is looked for,
    // among the folder's children only when it was not one of those gone.
    auto stillAt = [this](HTREEITEM now, const UniqueAbsoluteID& id) {
      const TacShellFolder* shown = FolderOf(now);
      return shown && IDBytes(shown->AbsoluteID()) == IDBytes(id.get());
    };
    auto find = [&](const UniqueAbsoluteID& id, HTREEITEM was) {
      const bool wentHere = std::find(gone.begin(), gone.end(), was) != gone.end();
      return FindNodeByID(id.get(), FirstNode(), wentHere ? node : nullptr);
    };
    if (selected && !stillAt(Selected(), selected)) TreeView_SelectItem(Handle(), find(selected, selectedNode));
    if (top && !stillAt(TopItem(), top))
      if (HTREEITEM found = find(top, topNode)) TreeView_SelectSetFirstVisible(Handle(), found);
  }
  // Where the selection is now (elsewhere when its folder is gone) is watched.
  if (FAutoRefresh && Selected()) WatchNode(Selected());
}

void TacCustomShellTreeView::ReadAgain(HTREEITEM node, std::vector<HTREEITEM>* wentAway) {
  TacShellFolder* parent = FolderOf(node);
  const ComPtr<IShellFolder> folder(parent ? parent->ShellFolder() : nullptr);
  if (!folder) return;
  if (!FirstChild(node)) {
    LoadChildren(node);
    SetHasChildren(node, FirstChild(node) != nullptr);
    return;
  }
  const UniqueAbsoluteID parentID = AbsoluteCopy(parent->AbsoluteID());
  unsigned long deletions = deletions_;
  std::vector<UniqueRelativeID> found = EnumerateChildren(*folder.Get(), EnumerationFlags(ObjectTypes));
  const HTREEITEM asked = node;
  node = Revalidated(node, deletions, parentID.get());
  if (!node) return;
  if (node != asked) wentAway = nullptr;  // the caller's handle is not this node
  parent = FolderOf(node);

  struct Held {
    HTREEITEM node;
    TacShellFolder* item;
  };
  std::vector<Held> held;
  std::vector<std::string_view> heldKeys, foundKeys;
  std::vector<bool> outOfPlace;
  for (HTREEITEM child = FirstChild(node); child; child = NextSibling(child)) {
    TacShellFolder* item = FolderOf(child);
    held.push_back({child, item});
    heldKeys.push_back(item ? IDBytes(item->RelativeID()) : std::string_view());
    outOfPlace.push_back(item && item->Renamed());
  }
  for (const UniqueRelativeID& id : found) foundKeys.push_back(IDBytes(id.get()));
  const ReadAgainPlan plan = PlanReadAgain(
      heldKeys, foundKeys,
      [&folder](std::string_view a, std::string_view b) {
        return ShellOrder(*folder.Get(), reinterpret_cast<PCUIDLIST_RELATIVE>(a.data()),
                          reinterpret_cast<PCUIDLIST_RELATIVE>(b.data()));
      },
      outOfPlace);

  // The same item under other bytes (a time stamp the shell keeps in the
  // identifier moves whenever the folder is read) keeps its node as long as
  // it shows the same name; only a folder with another name gets a new node.
  using Fate = ReadAgainPlan::Fate;
  std::vector<Fate> fates = plan.fates;
  for (size_t f = 0; f < found.size(); ++f) {
    const size_t i = plan.heldOf[f];
    if (i == ReadAgainPlan::kNone || fates[i] != Fate::Renewed || !held[i].item) continue;
    const TacShellFolder fresh(*parent, found[f].get(), TacShellFolder::BindLater{});
    if (fresh.DisplayName(ShowExt) == held[i].item->DisplayName(ShowExt)) fates[i] = Fate::Kept;
  }

  // New nodes first, each after the one before it in the shell's order; the
  // held ones all stay until then. A child the OnAddFolder handler refuses
  // deletes its own node; any other deletion meanwhile (the handler may run
  // a message loop) leaves the rest undone: nothing more on a guess.
  unsigned long expected = deletions_;
  struct Renewal {
    HTREEITEM old, renewed;
  };
  std::vector<Renewal> renewals;
  std::vector<HTREEITEM> gone;
  HTREEITEM after = TVI_FIRST;
  for (const size_t f : plan.order) {
    const size_t i = plan.heldOf[f];
    if (i != ReadAgainPlan::kNone && fates[i] == Fate::Kept) {
      after = held[i].node;
      continue;
    }
    const HTREEITEM added =
        AddFolderNode(node, after, std::make_unique<TacShellFolder>(*parent, found[f].get(), TacShellFolder::BindLater{}));
    if (!added) ++expected;
    if (deletions_ != expected) return;
    if (added) after = added;
    if (i == ReadAgainPlan::kNone) continue;
    if (added)
      renewals.push_back({held[i].node, added});
    else
      gone.push_back(held[i].node);  // refused in its new form
  }

  for (const Renewal& renewal : renewals) {
    ExpandLike(renewal.old, renewal.renewed);
    TreeView_DeleteItem(Handle(), renewal.old);
  }
  for (size_t i = 0; i < held.size(); ++i) {
    if (fates[i] != Fate::Gone) continue;
    gone.push_back(held[i].node);
    // Gone from a plan that held it in its place: no child listed now is it.
    if (wentAway && !outOfPlace[i]) wentAway->push_back(held[i].node);
  }
  for (const HTREEITEM child : gone) TreeView_DeleteItem(Handle(), child);
  // A kept row shows what a new one would: its name, mark and overlay may
  // have changed under the same identifier (a drive's label, a first
  // subfolder, a share), and so may its icons. They are read when the row
  // is first drawn or read (ResolveRow), not for every row now.
  std::vector<HTREEITEM> readAgain;
  for (size_t i = 0; i < held.size(); ++i) {
    const HTREEITEM child = held[i].node;
    if (fates[i] != Fate::Kept || !held[i].item) continue;
    const TacShellFolder& item = *held[i].item;
    item.ForgetIcons();
    const auto record = nodes_.find(child);
    const bool loaded = record != nodes_.end() && record->second.childAdded && FirstChild(child) != nullptr;
    const bool open = loaded && Expanded(child);
    if (open) {
      readAgain.push_back(child);  // its mark follows what it holds
    } else if (loaded) {
      // Loaded once and closed since: loaded afresh when opened again.
      TreeView_Expand(Handle(), child, TVE_COLLAPSE | TVE_COLLAPSERESET);
    }
    // No message per row now: each one makes the control go through all its nodes.
    if (!item.RowPending()) ++rowsPending_;
    item.SetRowPending(open ? TVIF_TEXT | TVIF_STATE : TVIF_TEXT | TVIF_CHILDREN | TVIF_STATE);
  }
  const bool holds = FirstChild(node) != nullptr;
  SetHasChildren(node, holds);
  // Emptied, it shows closed, as a fresh open would.
  if (!holds) TreeView_SetItemState(Handle(), node, 0, TVIS_EXPANDED);
  // Deletions wait while the tree is busy, so the kept nodes are still there.
  for (const HTREEITEM child : readAgain) ReadAgain(child);
}

void TacCustomShellTreeView::ResolveRow(HTREEITEM node) {
  const TacShellFolder* item = FolderOf(node);
  if (!item || !item->RowPending()) return;
  const unsigned pending = item->RowPending();
  item->SetRowPending(0);
  if (rowsPending_) --rowsPending_;
  wchar_t text[MAX_PATH * 2] = {};
  TVITEMW shown = ItemQuery(node, pending & (TVIF_TEXT | TVIF_CHILDREN | TVIF_STATE));
  shown.pszText = text;
  shown.cchTextMax = MAX_PATH * 2;
  shown.stateMask = TVIS_OVERLAYMASK;
  if (!TreeView_GetItem(Handle(), &shown)) return;
  // Only what differs is set: each change makes the control go through all its nodes.
  TVITEMW update = ItemQuery(node, 0);
  std::wstring name;
  if (pending & TVIF_TEXT) {
    name = item->DisplayName(ShowExt);
    if (name != text) {
      update.mask |= TVIF_TEXT;
      update.pszText = name.data();
    }
  }
  if (pending & TVIF_CHILDREN) {
    const int has = HasChildren(*item) ? 1 : 0;
    if (has != (shown.cChildren ? 1 : 0)) {
      update.mask |= TVIF_CHILDREN;
      update.cChildren = has;
    }
  }
  if (pending & TVIF_STATE) {
    const UINT overlay = item->Properties().Has(fpShared) ? kSharedOverlay : 0;
    if (overlay != (shown.state & TVIS_OVERLAYMASK)) {
      update.mask |= TVIF_STATE;
      update.state = overlay;
      update.stateMask = TVIS_OVERLAYMASK;
    }
  }
  if (update.mask != TVIF_HANDLE) TreeView_SetItem(Handle(), &update);
}

void TacCustomShellTreeView::ResolveShownRows() {
  if (!rowsPending_) return;
  const UINT rows = TreeView_GetVisibleCount(Handle()) + 1;
  HTREEITEM node = TopItem();
  for (UINT i = 0; node && i < rows; ++i, node = TreeView_GetNextVisible(Handle(), node)) ResolveRow(node);
}

void TacCustomShellTreeView::ResolveAllRows() {
  for (HTREEITEM node = FirstNode(); node && rowsPending_; node = NextInTreeOrder(node)) ResolveRow(node);
}

void TacCustomShellTreeView::BeforeRowMessage(UINT msg, LPARAM lParam) {
  if (!rowsPending_) return;
  switch (msg) {
    case TVM_GETITEMW:
    case TVM_GETITEMA: {
      // A reader of what a row shows: the row read afresh first.
      const auto* asked = reinterpret_cast<const TVITEMW*>(lParam);
      if (asked && (asked->mask & (TVIF_TEXT | TVIF_CHILDREN | TVIF_STATE))) ResolveRow(asked->hItem);
      break;
    }
    case TVM_EXPAND:
    case TVM_EDITLABELW:
    case TVM_EDITLABELA:
      ResolveRow(reinterpret_cast<HTREEITEM>(lParam));
      break;
    case TVM_GETITEMRECT:
      if (lParam) ResolveRow(*reinterpret_cast<const HTREEITEM*>(lParam));
      break;
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB:
    case WM_CHAR:
      // By the texts of many rows: the control's search by letters, a sort.
      ResolveAllRows();
      break;
    case WM_KEYDOWN:
      // The control may open or edit the selected row, drawn or not.
      ResolveRow(Selected());
      break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      ResolveShownRows();
      break;
    default:
      break;
  }
}

void TacCustomShellTreeView::ExpandLike(HTREEITEM old, HTREEITEM renewed) {
  // The old subtree's expansions, parents first, each loading its children afresh.
  const int level = LevelOf(old);
  for (HTREEITEM node = old; node; node = NextInTreeOrder(node)) {
    if (node != old && LevelOf(node) <= level) break;
    if (!Expanded(node)) continue;
    if (node == old) {
      TreeView_Expand(Handle(), renewed, TVE_EXPAND);
    } else if (const TacShellFolder* item = FolderOf(node)) {
      if (HTREEITEM found = FindNodeByID(item->AbsoluteID(), renewed)) TreeView_Expand(Handle(), found, TVE_EXPAND);
    }
  }
}

void TacCustomShellTreeView::RefreshSelected() {
  if (HTREEITEM node = Selected()) Refresh(node);
}

}  // namespace snapvik
