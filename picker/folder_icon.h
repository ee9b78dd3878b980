#pragma once
// A shell item's small icon in the system image list. Under Wine the shell
// finds a folder's icon through the folder's path, which it rebuilds by
// listing every folder on the way in full: 9 ms a look-up beside 5,000
// others, 1 ms beside 100. There a folder on a drive without a desktop.ini
// can show nothing but the plain folder icon, so such a folder is given the
// icon the first one was given. Everywhere else, and on Windows always, the
// shell is asked.
#include <windows.h>

#include <shtypes.h>

#include <string>

namespace snapvik {

// The small icon of the item `ID`, normal or open. `path` is its parsing
// name as its holding folder gives it, or empty. Any thread.
int SmallIconIndex(PCIDLIST_ABSOLUTE ID, const std::wstring& path, bool Open);

// The same, always through the shell; for the checks that compare the two.
int SmallIconIndexFromShell(PCIDLIST_ABSOLUTE ID, bool Open);

}  // namespace snapvik
