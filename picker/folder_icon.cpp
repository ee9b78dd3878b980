#include "picker/folder_icon.h"

#include <shellapi.h>

#include <atomic>
#include <limits>

#include "common/wine.h"
#include "picker/shell_item_logic.h"

namespace snapvik {
namespace {

constexpr int kUnknown = std::numeric_limits<int>::min();
std::atomic<int> g_plainIcons[2] = {kUnknown, kUnknown};  // normal, open

bool AskShell(PCIDLIST_ABSOLUTE ID, bool Open, int& index) {
  UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
  if (Open) flags |= SHGFI_OPENICON;
  SHFILEINFOW info{};
  const bool answered = ::SHGetFileInfoW(reinterpret_cast<const wchar_t*>(ID), 0, &info, sizeof info, flags) != 0;
  index = info.iIcon;
  return answered;
}

// A directory, not a link, holding no desktop.ini (in any letter case: the
// file system's lookup ignores it as the shell's does).
bool IsPlainFolderOnDisk(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  if (::GetFileAttributesW((path + L"\\desktop.ini").c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  return ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

int SmallIconIndexFromShell(PCIDLIST_ABSOLUTE ID, bool Open) {
  int index = 0;
  AskShell(ID, Open, index);
  return index;
}

int SmallIconIndex(PCIDLIST_ABSOLUTE ID, const std::wstring& path, bool Open) {
  if (!RunningUnderWine() || !IsFolderBelowDriveRoot(path) || !IsPlainFolderOnDisk(path))
    return SmallIconIndexFromShell(ID, Open);
  std::atomic<int>& plain = g_plainIcons[Open ? 1 : 0];
  if (const int known = plain.load(std::memory_order_relaxed); known != kUnknown) return known;
  int index = 0;
  // Kept only when the folder was still plain after the shell answered for it.
  if (AskShell(ID, Open, index) && IsPlainFolderOnDisk(path)) plain.store(index, std::memory_order_relaxed);
  return index;
}

}  // namespace snapvik
