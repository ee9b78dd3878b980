/*
 * Maps attribute bits from the holding folder into capability and property sets by table, and
 * applies text rules to names without calling the platform. The text rules cover repairing "?"
 * names, spotting class-identifier names, finding extensions, showing or hiding extensions, taking
 * a path's last component and checking the shape of a folder path below a drive root.
 */
#include "picker/shell_item_logic.h"

#include <algorithm>

#include "common/ascii_case.h"

namespace snapvik {

namespace {

struct CapabilityBit {
  TacShellFolderCapability member;
  uint32_t bit;
};
constexpr CapabilityBit kCapabilityBits[] = {
    {fcCanCopy, 0x1},     {fcCanDelete, 0x20},   {fcCanLink, 0x4},        {fcCanMove, 0x2},
    {fcCanRename, 0x10},  {fcDropTarget, 0x100}, {fcHasPropSheet, 0x40},
};

struct PropertyBit {
  TacShellFolderProperty member;
  uint32_t bit;
  bool firstQuery;
};
// firstQuery tells PropertiesFromAttributes which of the two attribute queries carries the bit.
constexpr PropertyBit kPropertyBits[] = {
    {fpCut, 0x8000, true},           {fpIsLink, 0x10000, true},
    {fpReadOnly, 0x40000, true},     {fpShared, 0x20000, true},
    {fpFileSystem, 0x40000000, false}, {fpFileSystemAncestor, 0x10000000, false},
    {fpRemovable, 0x2000000, false}, {fpValidate, 0x1000000, false},
};

}  // namespace

std::wstring RepairQuestionMarks(std::wstring text) {
  // Only a leading "?" and digit triggers the repair: "?1?2" becomes "12", while "a?b" is left as
  // it is.
  if (text.size() >= 2 && text[0] == L'?' && text[1] >= L'0' && text[1] <= L'9')
    text.erase(std::remove(text.begin(), text.end(), L'?'), text.end());
  return text;
}

bool IsClassIdName(std::wstring_view name) { return name.substr(0, 3) == L"::{"; }

std::wstring ExtensionOf(std::wstring_view path) {
  // Separators stop the search, so a dot in a folder name never counts: "C:\a.b\file" gives empty,
  // and "x.tar.gz" gives ".gz".
  const size_t at = path.find_last_of(L".\\:");
  if (at == std::wstring_view::npos || path[at] != L'.') return std::wstring();
  return std::wstring(path.substr(at));
}

bool IsZipName(std::wstring_view name) { return SameIgnoringAsciiCase(ExtensionOf(name), L".zip"); }

std::wstring ApplyShowExtension(std::wstring name, TacShowExtension mode, std::wstring_view shownExtension,
                                std::wstring_view fileExtension) {
  // "report" shown for "report.txt" under seShow becomes "report.txt"; seHide trims the shown
  // extension's length, never more than the name holds.
  if (mode == seShow && shownExtension != fileExtension) name.append(fileExtension);
  if (mode == seHide && !shownExtension.empty())
    name.erase(name.size() - std::min(name.size(), shownExtension.size()));
  return name;
}

std::wstring LastPathComponent(std::wstring_view path) {
  // "C:\data\" gives "data"; "C:\" gives "C:".
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  const size_t slash = path.rfind(L'\\');
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

bool IsFolderBelowDriveRoot(std::wstring_view path) {
  constexpr size_t kRoomInside = 16;  // "\\desktop.ini" and its end
  // A path of 244 characters passes and one of 245 fails, since 245 + 16 exceeds 260.
  if (path.size() < 4 || path.size() + kRoomInside > 260) return false;
  // OR-ing 0x20 folds ASCII capitals, so "C:" and "c:" both pass.
  const wchar_t drive = static_cast<wchar_t>(path[0] | 0x20);
  if (drive < L'a' || drive > L'z' || path[1] != L':' || path[2] != L'\\' || path.back() == L'\\') return false;
  // Skipping the drive's colon makes any later ":" a rejection.
  if (path.substr(2).find_first_of(L":*?\"<>|{") != std::wstring_view::npos) return false;
  return path.find(L"\\\\") == std::wstring_view::npos;
}

TacShellFolderCapabilities CapabilitiesFromAttributes(uint32_t attributes) {
  TacShellFolderCapabilities set;
  for (const CapabilityBit& c : kCapabilityBits)
    if (attributes & c.bit) set.Add(c.member);
  return set;
}

TacShellFolderProperties PropertiesFromAttributes(uint32_t first, uint32_t second) {
  TacShellFolderProperties set;
  for (const PropertyBit& p : kPropertyBits)
    if ((p.firstQuery ? first : second) & p.bit) set.Add(p.member);
  return set;
}

}  // namespace snapvik
