// A folder's small icon, however it is found, is the one the shell gives:
// on many random folders, with and without a desktop.ini of many kinds,
// asked in a random order so that any of them may be the first plain one.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/com.h"
#include "picker/folder_icon.h"
#include "picker/id_list.h"
#include "picker/shell_folder.h"
#include "picker/shell_module.h"
#include "test_support.h"

namespace snapvik {
namespace {

using testing::TestFolder;
using testing::WriteBytes;

// The items `holder` lists now, folders and files alike.
std::vector<std::unique_ptr<TacShellFolder>> Children(TacShellFolder& holder) {
  // Lists folders, files and hidden items. Each child identifier is adopted and wrapped with
  // BindLater. A holder with no shell folder, or an enumeration that does not return S_OK, gives
  // an empty list.
  std::vector<std::unique_ptr<TacShellFolder>> children;
  ComPtr<IEnumIDList> list;
  IShellFolder* folder = holder.ShellFolder();
  if (!folder || folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &list) != S_OK ||
      !list)
    return children;
  PITEMID_CHILD child = nullptr;
  ULONG fetched = 0;
  // Any result other than S_OK, including S_FALSE at the end, stops the loop.
  while (list->Next(1, &child, &fetched) == S_OK) {
    const UniqueRelativeID id = Adopt(reinterpret_cast<PIDLIST_RELATIVE>(child));
    children.push_back(std::make_unique<TacShellFolder>(holder, id.get(), TacShellFolder::BindLater{}));
  }
  return children;
}

// The path is parsed through the desktop folder into an absolute identifier. A failure gives an
// empty identifier, and the path is taken by value because the call needs a writable buffer.
UniqueAbsoluteID Parsed(std::wstring path) {
  PIDLIST_RELATIVE parsed = nullptr;
  if (FAILED(DesktopShellFolder()->ParseDisplayName(nullptr, nullptr, path.data(), nullptr, &parsed, nullptr)))
    return UniqueAbsoluteID();
  return Adopt(reinterpret_cast<PIDLIST_ABSOLUTE>(parsed));
}

TEST(FolderIcon, EveryFolderShowsTheIconTheShellGivesItOnManyRandomCases) {
  ::CoInitialize(nullptr);  // as the program's thread
  {
    ShellModule module;
    TestFolder base;
    // A fixed seed makes the folders, the order of the checks and the changes between rounds
    // repeat.
    std::mt19937 random(20261212);
    // The first stands for none; the last is an empty file.
    const std::vector<std::wstring> inis = {
        L"",
        L"[.ShellClassInfo]\r\nIconFile=C:\\windows\\system32\\shell32.dll\r\nIconIndex=12\r\n",
        L"[.ShellClassInfo]\r\nIconResource=C:\\windows\\system32\\shell32.dll,-8\r\n",
        L"[.ShellClassInfo]\r\nCLSID={20D04FE0-3AEA-1069-A2D8-08002B30309D}\r\n",
        L"[.ShellClassInfo]\r\nCLSID2={645FF040-5081-101B-9F08-00AA002F954E}\r\n",
        L"[.ShellClassInfo]\r\nInfoTip=nothing of icons\r\n",
        L"",
    };
    const std::vector<std::wstring> stems = {L"plain", L"Two Words", L"x.zip", L"dots.in.name", L"\x043F\x0430\x043F\x043A\x0430",
                                             L"UPPER", L"a.{20D04FE0-3AEA-1069-A2D8-08002B30309D}", L"tail."};
    const std::vector<DWORD> attributes = {0, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN,
                                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM};
    // Two holders: a small one, and one big enough that the shell's own look-up is slow.
    const std::wstring small = base / L"small", big = base / L"big";
    ::CreateDirectoryW(small.c_str(), nullptr);
    ::CreateDirectoryW(big.c_str(), nullptr);
    // 300 filler subfolders make the big holder slow to look through.
    for (int i = 0; i < 300; ++i) ::CreateDirectoryW((big + L"\\filler" + std::to_wstring(i)).c_str(), nullptr);
    std::vector<std::wstring> made;
    for (int i = 0; i < 60; ++i) {
      // Odd indexes go to the small holder and even ones to the big; the index keeps names
      // distinct. A folder that cannot be made is skipped.
      const std::wstring folder = (i % 2 ? small : big) + L"\\" + stems[random() % stems.size()] + std::to_wstring(i);
      if (!::CreateDirectoryW(folder.c_str(), nullptr)) continue;
      made.push_back(folder);
      const size_t which = random() % inis.size();
      const std::wstring& ini = inis[which];
      const int kind = static_cast<int>(random() % 4);
      // Index 0 gets no desktop.ini. Otherwise kind 1 makes a folder of that name, kind 2 writes
      // an upper-case file name, and other kinds write a lower-case one. The bytes are UTF-16
      // behind an FF FE mark.
      if (which == 0) {
        // none
      } else if (kind == 1) {
        ::CreateDirectoryW((folder + L"\\desktop.ini").c_str(), nullptr);  // a folder of that name
      } else {
        const std::string bytes(reinterpret_cast<const char*>(ini.c_str()), ini.size() * sizeof(wchar_t));
        WriteBytes(folder + (kind == 2 ? L"\\DESKTOP.INI" : L"\\desktop.ini"), "\xFF\xFE" + bytes);
      }
      // Some folders get a subfolder, and some a file of the same name plus ".txt" beside them.
      if (random() % 3 == 0) ::CreateDirectoryW((folder + L"\\inner").c_str(), nullptr);
      if (random() % 4 == 0) WriteBytes(folder + L".txt", "a file beside");
      ::SetFileAttributesW(folder.c_str(), attributes[random() % attributes.size()]);
    }
    // At least 50 of the 60 folders must exist, or the comparisons mean little.
    ASSERT_GE(made.size(), 50u);

    std::unique_ptr<TacShellFolder> smallItem = FolderFromAbsoluteID(Parsed(small).get());
    std::unique_ptr<TacShellFolder> bigItem = FolderFromAbsoluteID(Parsed(big).get());
    wchar_t profile[MAX_PATH] = {};
    ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, profile), S_OK);
    std::unique_ptr<TacShellFolder> profileItem = FolderFromAbsoluteID(Parsed(profile).get());
    int compared = 0, plain = 0;
    for (int round = 0; round < 3; ++round) {
      // Listed afresh each round: each item looks its icons up anew.
      std::vector<std::unique_ptr<TacShellFolder>> items;
      // The small and big holders, the user's profile and the desktop are listed. Only one filler
      // folder in twenty is kept, so the big holder still takes part without dominating.
      for (TacShellFolder* holder : {smallItem.get(), bigItem.get(), profileItem.get(), DesktopFolder})
        for (auto& child : Children(*holder))
          if (holder != bigItem.get() || child->DisplayName(seSystem).rfind(L"filler", 0) != 0 || random() % 20 == 0)
            items.push_back(std::move(child));
      std::shuffle(items.begin(), items.end(), random);
      for (const auto& item : items) {
        const bool open = random() % 2;
        const std::wstring path = item->PathInParent();
        // The item's own small icon, open or closed at random, must equal the index the shell
        // gives for its absolute identifier.
        EXPECT_EQ(item->SmallIcon(open), SmallIconIndexFromShell(item->AbsoluteID(), open))
            << "round " << round << (open ? ", open: " : ": ") << std::string(path.begin(), path.end());
        ++compared;
        const DWORD on = ::GetFileAttributesW((path + L"\\desktop.ini").c_str());
        // Counts directories with no desktop.ini, so the plain case is surely covered.
        plain += on == INVALID_FILE_ATTRIBUTES && (::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
      }
      // Between rounds some folders get a desktop.ini, and some lose theirs.
      for (const std::wstring& folder : made) {
        if (random() % 3) continue;
        const std::wstring ini = folder + L"\\desktop.ini";
        // About one folder in three is changed. The lower-case file, a folder of that name, or the
        // upper-case file is removed if present; only when none of them goes is a new desktop.ini
        // written.
        if (!::DeleteFileW(ini.c_str()) && !::RemoveDirectoryW(ini.c_str()) && !::DeleteFileW((folder + L"\\DESKTOP.INI").c_str()))
          WriteBytes(ini, "[.ShellClassInfo]\r\nIconResource=C:\\windows\\system32\\shell32.dll,-4\r\n");
      }
    }
    // Three rounds of at least 60 items each.
    EXPECT_GE(compared, 3 * 60);
    EXPECT_GE(plain, 60);
    // Clearing the attributes lets read-only and system folders be removed with the test folder.
    for (const std::wstring& folder : made) ::SetFileAttributesW(folder.c_str(), 0);  // removable
  }
  ::CoUninitialize();
}

}  // namespace
}  // namespace snapvik
