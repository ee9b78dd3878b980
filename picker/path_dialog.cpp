/*
 * Builds and runs a directory picker: TPathDialogForm holds a shell tree, OK, Cancel and Create
 * buttons, and an optional strip of buttons for special folders, and TsPathDialog::Execute sets up
 * a form, shows it modally and writes the chosen folder back to Path. Texts come from the
 * program's string resources, with English fallbacks. The tree's change handler enables OK and
 * Create only while the selected path is an existing directory. OK checks the path again when
 * pressed; if the folder has vanished, it reads the folder's parent again and shows an error
 * instead of closing. Create makes a new folder under the selection, selects it and opens its
 * label for editing.
 */
#include "picker/path_dialog.h"

#include <shellapi.h>
#include <shlobj.h>

#include "common/paths.h"
#include "framework/application.h"
#include "framework/font.h"
#include "picker/existing_dir.h"
#include "picker/id_list.h"
#include "picker/picker_strings.h"

namespace snapvik {

namespace {

// Identifiers of the form's children. Root buttons take consecutive identifiers from 200 upward,
// one for each row of RootButtonRows.
constexpr int kTreeId = 100;
constexpr int kCreateId = 101;
constexpr int kStripId = 102;
constexpr int kRootLabelId = 103;
constexpr int kFirstRootButtonId = 200;

// Falls back when the resource is missing (length 0) or no pointer came back. It copies exactly
// `length` characters, since the resource text carries no terminator.
std::wstring LoadText(UINT id, const wchar_t* fallback) {
  const wchar_t* text = nullptr;
  // With 0 for the length the platform hands out the resource's own text, unterminated.
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring(fallback);
}

ControlSpec SpecOf(PickerControl control, const wchar_t* text = L"") {
  const PickerControlDesign& design = PickerDesign(control);
  return {design.name, design.bounds, text, 0};
}

// The system's large image list, once it has been had; asked again after a failure.
HIMAGELIST LargeSystemImages() {
  // SHGFI_SYSICONINDEX makes SHGetFileInfoW return the system image list itself. Without
  // SHGFI_SMALLICON it is the large one, and the drive path serves only to get that list.
  static HIMAGELIST images = nullptr;
  if (!images) {
    SHFILEINFOW info{};
    images = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX));
  }
  return images;
}

// A special folder's display name and large icon.
struct SpecialFolder {
  std::wstring name;
  int image = -1;
};
// Gives an empty name and image -1 when either shell call fails, so that button shows no picture.
// The identifier is freed when `id` goes out of scope.
SpecialFolder DescribeSpecialFolder(int csidl) {
  PIDLIST_ABSOLUTE raw = nullptr;
  if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, &raw))) return {};
  const UniqueAbsoluteID id = Adopt(raw);
  SHFILEINFOW info{};
  if (!::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(id.get()), 0, &info, sizeof info,
                        SHGFI_PIDL | SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX))
    return {};
  return {info.szDisplayName, info.iIcon};
}

}  // namespace

// A function-local static, so the resources are read once, on the first call; every later call
// returns the same texts.
const PickerTexts& PickerTextsOfProgram() {
  static const PickerTexts texts{LoadText(IDS_PICKER_TITLE, L"Select directory"), LoadText(IDS_PICKER_ROOT, L"Root :"),
                                 LoadText(IDS_PICKER_OK, L"OK"), LoadText(IDS_PICKER_CANCEL, L"Cancel"),
                                 LoadText(IDS_PICKER_CREATE, L"Create")};
  return texts;
}

// ---- TPathDialogForm ----

TPathDialogForm::TPathDialogForm(HWND owner) : font_(MakeFont(FontDescription{})) {
  CreateForm({L"TPathDialogForm", L"PathDialogForm", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT,
              kPickerOuterSize.width, kPickerOuterSize.height, owner, FormSize::Outer, FormCentre::WorkArea});
  SetMinimumSize(kPickerMinimumSize);
  ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
  const HFONT font = font_.get();

  // In tab order.
  sShellTreeView1.ShowRoot = false;
  sShellTreeView1.Indent = 19;
  sShellTreeView1.ObjectTypes = ObjectTypesOf({otFolders, otHidden});
  sShellTreeView1.ShowExt = seSystem;
  sShellTreeView1.BoundLabel = {true, L" ", 4, sclTopLeft, 0};
  sShellTreeView1.OnChange = [this](HTREEITEM node) { sShellTreeView1Change(node); };
  sShellTreeView1.Create(Handle(), SpecOf(PickerControl::Tree), PickerDesign(PickerControl::Tree).bounds, kTreeId,
                         font);
  sShellTreeView1.SetAutoRefresh(false);

  sBitBtn1.Default = true;
  sBitBtn1.ModalResult = mrOk;
  sBitBtn1.OnClick = [this] { sBitBtn1Click(); };
  sBitBtn1.Create(Handle(), SpecOf(PickerControl::Ok, L"OK"), PickerDesign(PickerControl::Ok).bounds, IDOK, font);
  sBitBtn2.ModalResult = mrCancel;
  sBitBtn2.OnClick = [this] { sBitBtn2Click(); };
  sBitBtn2.Create(Handle(), SpecOf(PickerControl::Cancel, L"Cancel"), PickerDesign(PickerControl::Cancel).bounds,
                  IDCANCEL, font);
  sBitBtn3.OnClick = [this] { sBitBtn3Click(); };
  sBitBtn3.Create(Handle(), SpecOf(PickerControl::Create, L"Create"), PickerDesign(PickerControl::Create).bounds,
                  kCreateId, font);
  // Create stays disabled until sShellTreeView1Change finds the selection to be an existing
  // directory.
  sBitBtn3.SetEnabled(false);
  sScrollBox1.Create(Handle(), SpecOf(PickerControl::Strip), PickerDesign(PickerControl::Strip).bounds, kStripId, font);
  // Hidden by default; Execute shows the strip and the root label only when ShowRootBtns is set.
  sScrollBox1.SetVisible(false);
  sLabel1.Create(Handle(), SpecOf(PickerControl::RootLabel), PickerDesign(PickerControl::RootLabel).bounds,
                 kRootLabelId, font);

  sShellTreeView1.Loaded();
  // Runs after every child exists, so the resource texts replace the design texts given to Create.
  InitLngCaptions();
}

void TPathDialogForm::InitLngCaptions() {
  const PickerTexts& texts = PickerTextsOfProgram();
  ::SetWindowTextW(Handle(), texts.title.c_str());
  sLabel1.SetText(texts.root);
  sBitBtn1.SetText(texts.ok);
  sBitBtn2.SetText(texts.cancel);
  sBitBtn3.SetText(texts.create);
  // The label follows its text.
  LayoutRect bounds = sLabel1.Bounds();
  const SIZE size = TextExtent(font_.get(), texts.root.c_str());
  bounds.width = size.cx;
  bounds.height = size.cy;
  sLabel1.SetBounds(bounds);
}

// Maps each design row to its control. Execute calls this after it has shifted the controls for
// the root strip.
void TPathDialogForm::UpdateAnchors() {
  for (const PickerControlDesign& design : PickerControls()) {
    switch (design.control) {
      case PickerControl::Tree: SetAnchors(sShellTreeView1, design.anchors); break;
      case PickerControl::Ok: SetAnchors(sBitBtn1, design.anchors); break;
      case PickerControl::Cancel: SetAnchors(sBitBtn2, design.anchors); break;
      case PickerControl::Create: SetAnchors(sBitBtn3, design.anchors); break;
      case PickerControl::Strip: SetAnchors(sScrollBox1, design.anchors); break;
      case PickerControl::RootLabel: SetAnchors(sLabel1, design.anchors); break;
    }
  }
}

// Makes one speed button for each row, stacked at the top of the strip in row order, each
// kRootButtonHeight tall. Tag carries the row's root index, which BtnOnClick turns into a root
// name. rootButtons_ owns the buttons for the form's lifetime.
void TPathDialogForm::GenerateButtons() {
  sScrollBox1.SetColor(SystemColor(COLOR_APPWORKSPACE));
  if (HIMAGELIST images = LargeSystemImages()) ImageList1.SetHandle(images);
  int id = kFirstRootButtonId;
  for (const RootButtonRow& row : RootButtonRows()) {
    const SpecialFolder folder = DescribeSpecialFolder(row.csidl);
    auto button = std::make_unique<TsSpeedButton>();
    button->Images = &ImageList1;
    button->ImageIndex = folder.image;
    button->Tag = row.rootIndex;
    button->Color = SystemColor(COLOR_APPWORKSPACE);
    button->OnClick = [this](TsSpeedButton& sender) { BtnOnClick(sender); };
    // Given a width of 0 and no position; AlignTop then places the button in the strip.
    button->Create(sScrollBox1.Handle(), {"", {}, folder.name.c_str(), 0},
                   {0, 0, 0, kRootButtonHeight}, id++, font_.get());
    sScrollBox1.AlignTop(*button, kRootButtonHeight);
    rootButtons_.push_back(std::move(button));
  }
}

void TPathDialogForm::BtnOnClick(TsSpeedButton& sender) { sShellTreeView1.SetRoot(RootNameOfTag(sender.Tag)); }

// OK and Create both follow whether the selected node's path is an existing directory.
void TPathDialogForm::sShellTreeView1Change(HTREEITEM /*node*/) {
  const bool usable = IsExistingDir(sShellTreeView1.Path());
  sBitBtn1.SetEnabled(usable);
  sBitBtn3.SetEnabled(usable);
}

void TPathDialogForm::sBitBtn1Click() {
  // While the label editor is open, OK (the default button, reached by Enter) commits the edit and
  // keeps the dialog open through mrNone, instead of closing it.
  if (sShellTreeView1.IsEditing()) {
    SetModalResult(mrNone);
    sShellTreeView1.EndEdit(false);
    ::SetFocus(sShellTreeView1.Handle());
  } else if (const std::wstring path = sShellTreeView1.Path(); IsExistingDir(path)) {
    SetModalResult(mrOk);
  } else {
    SetModalResult(mrNone);
    ChooseAgain(path);
  }
}

void TPathDialogForm::ChooseAgain(const std::wstring& path) {
  // Removed or renamed from outside since it was selected: its folder is
  // selected and read again, so that the tree shows what there is now.
  // Selected first, the folder keeps the selection through the read again,
  // which then neither moves it off a node that goes nor looks for it.
  TsShellTreeView& tree = sShellTreeView1;
  // With nothing selected, only the error is shown.
  if (const HTREEITEM selected = tree.Selected()) {
    const HTREEITEM parent = tree.ParentOf(selected);
    if (const TacShellFolder* item = tree.FolderOf(parent ? parent : selected)) {
      // The identifier is copied before Refresh, which may replace the folder object that `item`
      // points to.
      const UniqueAbsoluteID id = AbsoluteCopy(item->AbsoluteID());
      if (parent) tree.Select(parent);
      tree.Refresh(parent ? parent : selected);
      // Read again from its own parent (its identifier renewed), it may sit in another node now.
      if (const HTREEITEM again = tree.FindNodeByID(id.get(), tree.FirstNode()); again && again != tree.Selected())
        tree.Select(again);
    }
  }
  ::SetFocus(tree.Handle());
  ShowErrorBox(VanishedFolderMessage(path));
}

// While a label is being edited, Cancel keeps the dialog open rather than closing it.
void TPathDialogForm::sBitBtn2Click() { SetModalResult(sShellTreeView1.IsEditing() ? mrNone : mrCancel); }

void TPathDialogForm::sBitBtn3Click() {
  const TacShellFolder* selected = sShellTreeView1.SelectedFolder();
  const std::wstring holder = selected ? selected->PathName() : std::wstring();
  // `holder` is empty when no folder is selected.
  NewFolderChoice choice = NewFolderName(holder, ProbeNewFolder);
  // A folder past the limit could be made here, but the tree could not show it.
  bool made = false;
  // At most 100 tries. The loop stops once a folder is made, the proposed name is not free, or the
  // path is too long. When CreateDirectoryW fails with ERROR_ALREADY_EXISTS, another name is asked
  // for and tried; any other failure ends the loop.
  for (int tries = 0; !made && tries < 100 && choice.free && FolderPathFits(choice.path); ++tries) {
    made = ::CreateDirectoryW(choice.path.c_str(), nullptr) != FALSE;
    // A name another program took since the test is not ours: on to the next number.
    if (!made && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    if (!made) choice = NewFolderName(holder, ProbeNewFolder);
  }
  if (!made) {
    // The message names the last path tried.
    ShowErrorBox(CannotCreateMessage(choice.path));
    return;
  }
  TsShellTreeView& tree = sShellTreeView1;
  // Read again so the new folder shows up as a child; the children are then matched by full path.
  // When none matches, the selection stays as it was and no error is shown.
  tree.Refresh(tree.Selected());
  for (HTREEITEM child = tree.FirstChild(tree.Selected()); child; child = tree.NextSibling(child)) {
    const TacShellFolder* item = tree.FolderOf(child);
    if (!item || item->PathName() != choice.path) continue;
    tree.Select(child);
    ::SetFocus(tree.Handle());
    tree.Expand(child);
    // Opens the in-place editor, so the new folder can be renamed at once.
    tree.EditText(child);
    tree.SetPath(choice.path);
    return;
  }
}

// ---- TsPathDialog ----

bool TsPathDialog::Execute() {
  std::wstring start = Path;
  // For "." or a directory that is not there, nothing is preselected by path, and the first node
  // is selected instead.
  if (start == L"." || !IsExistingDir(start)) start.clear();
  // Changes the process's current directory to the start folder unless NoChangeDir is set.
  if (!NoChangeDir && !start.empty()) ::SetCurrentDirectoryW(start.c_str());

  // The owner is the main form if there is one, else the active window, else the application's
  // window.
  HWND owner = Application().MainForm() ? Application().MainForm()->Handle() : ::GetActiveWindow();
  // Destroyed on every path, an error included.
  const auto form = std::make_unique<TPathDialogForm>(owner ? owner : Application().Handle());
  form->sBitBtn3.SetVisible(HasOption(DialogOptions, sdAllowCreate));
  if (ShowRootBtns) {
    // The tree and the OK and Cancel buttons move right by `shift`. The window widens by `shift`
    // plus one frame width: for example, with a shift of 80, each moved control's left edge goes
    // up by 80.
    const int shift = RootStripShift();
    const std::initializer_list<TControl*> moved = {&form->sShellTreeView1, &form->sBitBtn1, &form->sBitBtn2};
    for (TControl* control : moved) {
      LayoutRect bounds = control->Bounds();
      bounds.left += shift;
      control->SetBounds(bounds);
    }
    RECT window;
    ::GetWindowRect(form->Handle(), &window);
    ::SetWindowPos(form->Handle(), nullptr, 0, 0, window.right - window.left + shift + ::GetSystemMetrics(SM_CXFRAME),
                   window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    form->GenerateButtons();
    form->sScrollBox1.SetVisible(true);
    form->sLabel1.SetVisible(true);
  } else {
    form->sScrollBox1.SetVisible(false);
    form->sLabel1.SetVisible(false);
  }
  // Run after the shift, so the anchors act on the moved bounds.
  form->UpdateAnchors();

  TsShellTreeView& tree = form->sShellTreeView1;
  tree.BoundLabel.Caption = Caption;
  tree.UpdateLabel();
  // The root is set before a node is selected or a path is set, so both happen under the new root.
  tree.SetRoot(Root);
  if (start.empty()) {
    if (HTREEITEM first = tree.FirstNode()) tree.Select(first);
  } else {
    tree.SetPath(start);
  }

  // Any result but mrOk returns false and leaves Path unchanged.
  if (form->ShowModal() != mrOk) return false;
  // OK takes only a folder that is there; one gone meanwhile counts as Cancel.
  const std::wstring chosen = tree.Path();
  // An empty path also counts as Cancel.
  if (chosen.empty() || !IsExistingDir(chosen)) return false;
  Path = chosen;
  return true;
}

}  // namespace snapvik
