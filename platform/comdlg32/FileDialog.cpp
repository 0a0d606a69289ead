// The open and save dialog's template, its procedure and the checks of a chosen name.
// The list shows the folder's subfolders (with a trailing backslash) and then its files of
// the chosen type; a double click or Enter opens a folder, Backspace in the list and the
// Up button go to the parent. The file name field takes a name, a relative or full path,
// a folder to open or a wildcard pattern that replaces the type's patterns. With
// OFN_ENABLESIZING the dialog has a sizing frame and its controls follow its size.
#include "platform/comdlg32/FileDialog.h"

#include "platform/comdlg32/DialogPath.h"
#include "platform/comdlg32/FolderListing.h"
#include "platform/comdlg32/TemplateWriter.h"

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

namespace platform {
namespace {

// The dialog's texts, as Windows words them.
const char kFileNotFound[] = "%s\nFile not found.\nCheck the file name and try again.";
const char kPathNotFound[] = "%s\nPath does not exist.\nCheck the path and try again.";
const char kInvalidName[] = "%s\nThe file name is not valid.";
const char kReplace[] = "%s already exists.\nDo you want to replace it?";
const char kCreate[] = "%s\nThis file does not exist.\nDo you want to create it?";
const char kReadOnlyFile[] =
    "%s\nThis file is set to read-only.\nTry again with a different file name.";

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083,
               kComboBox = 0x0085;

// How a control follows the dialog's size: moved with the right or bottom edge, or
// stretched to it.
struct Anchor {
    int id;
    bool moveX, moveY, growX, growY;
};
const Anchor kAnchors[] = {
    {stc1, false, false, true, false},    {psh1, true, false, false, false},
    {lst1, false, false, true, true},     {stc3, false, true, false, false},
    {edt1, false, true, true, false},     {IDOK, true, true, false, false},
    {stc2, false, true, false, false},    {cmb1, false, true, true, false},
    {IDCANCEL, true, true, false, false}, {chx1, false, true, false, false},
};

TemplateWriter BuildTemplate(const FileDialogRequest& request)
{
    bool readOnlyBox = !(request.flags & OFN_HIDEREADONLY);
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK;
    if (request.flags & OFN_ENABLESIZING)
        style |= WS_THICKFRAME;
    TemplateWriter t(style, WS_EX_CONTROLPARENT, 280, readOnlyBox ? 178 : 165, request.title,
                     "MS Shell Dlg", 8);
    t.Control(kStatic, request.save ? "Save &in:" : "Look &in:", stc4, SS_LEFT, 7, 9, 40, 8);
    t.Control(kComboBox, "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 7, 56, 120);
    t.Control(kStatic, "", stc1, SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX, 112, 9, 120, 8);
    t.Control(kButton, "&Up", psh1, BS_PUSHBUTTON | WS_TABSTOP, 238, 6, 35, 14);
    t.Control(kListBox, "", lst1, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP, 7, 25, 266, 96,
              WS_EX_CLIENTEDGE);
    t.Control(kStatic, "File &name:", stc3, SS_LEFT, 7, 131, 50, 8);
    t.Control(kEdit, "", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 129, 156, 12);
    t.Control(kStatic, request.save ? "Save as &type:" : "Files of &type:", stc2, SS_LEFT, 7, 148,
              52, 8);
    t.Control(kComboBox, "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 146, 156, 100);
    if (readOnlyBox)
        t.Control(kButton, "Open as &read-only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 163, 100,
                  10);
    t.Control(kButton, request.save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 223,
              128, 50, 14);
    t.Control(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 223, 145, 50, 14);
    return t;
}

std::string Formatted(const char* format, const std::string& name)
{
    int length = snprintf(nullptr, 0, format, name.c_str());
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    snprintf(text.data(), text.size(), format, name.c_str());
    text.resize(text.size() - 1);
    return text;
}

std::string ControlText(HWND control)
{
    int length = GetWindowTextLengthA(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

class FileDialog {
public:
    explicit FileDialog(const FileDialogRequest& request) : request_(request)
    {
        filterIndex_ = request.filterIndex;
        result_.outcome = FileDialogOutcome::Cancelled;  // until a name is taken
    }

    FileDialogResult& Result() { return result_; }

    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    void Init(HWND dialog);
    void Command(int id, int code);
    void Ok();
    void Accept(const std::string& typed);
    void UsePattern(const std::string& typed);
    bool OpenIfFolder(const std::string& path);
    bool CheckExisting(const std::string& shown, DWORD attributes);
    bool CheckMissing(const std::string& shown, DWORD error);
    void Finish(const std::string& path);
    bool Navigate(const std::string& folder, bool tellFailure);
    void Refresh();
    void GoUp();
    void OpenEntry(int index);
    void DriveChosen();
    void TypeChosen();
    void ListSelectionChanged();
    void Place();
    void Layout();
    void MinimumSize(MINMAXINFO* info) const;
    int Ask(const char* format, const std::string& name, UINT type) const;
    std::string Patterns() const;
    void ShowDrive();

    static LRESULT CALLBACK ListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam);

    FileDialogRequest request_;
    FileDialogResult result_;
    HWND dialog_ = nullptr;
    std::string folder_;        // the folder shown
    std::string typedPattern_;  // a pattern typed into the name field, until a type is chosen
    int filterIndex_ = -1;
    std::vector<FolderEntry> entries_;  // the list's items, in its order
    std::vector<char> drives_;          // the drive box's items, in its order
    SIZE initialClient_{0, 0};
    SIZE initialWindow_{0, 0};
    std::vector<RECT> initialRects_;  // of kAnchors' controls, in the dialog's client area
};

FileDialog* DialogOf(HWND dialog)
{
    return reinterpret_cast<FileDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR CALLBACK FileDialog::Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<FileDialog*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        self->Init(dialog);
        return FALSE;  // the focus is set: the file name field
    }
    FileDialog* self = DialogOf(dialog);
    if (self == nullptr)
        return FALSE;
    switch (msg) {
    case WM_COMMAND: self->Command(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_SIZE: self->Layout(); return TRUE;
    case WM_GETMINMAXINFO: self->MinimumSize(reinterpret_cast<MINMAXINFO*>(lParam)); return TRUE;
    default: return FALSE;
    }
}

// Backspace in the list goes to the parent folder, as it does in Windows' dialogs.
LRESULT CALLBACK FileDialog::ListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_USERDATA));
    FileDialog* self = DialogOf(GetParent(list));
    if (self != nullptr && msg == WM_KEYDOWN && wParam == VK_BACK) {
        self->GoUp();
        return 0;
    }
    if (msg == WM_CHAR && wParam == '\b')
        return 0;
    return CallWindowProcA(original, list, msg, wParam, lParam);
}

void FileDialog::Init(HWND dialog)
{
    dialog_ = dialog;
    HWND list = Item(lst1);
    SetWindowLongPtrA(list, GWLP_USERDATA, GetWindowLongPtrA(list, GWLP_WNDPROC));
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FileDialog::ListProc));

    HWND types = Item(cmb1);
    for (const FilterEntry& filter : request_.filters)
        SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.description.c_str()));
    SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(filterIndex_), 0);
    EnableWindow(types, !request_.filters.empty());

    HWND drives = Item(cmb2);
    drives_ = MappedDrives();
    for (char letter : drives_) {
        char name[3] = {letter, ':', '\0'};
        SendMessageA(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    if (HWND readOnly = Item(chx1))
        SendMessageA(readOnly, BM_SETCHECK, (request_.flags & OFN_READONLY) ? BST_CHECKED : 0, 0);

    if (HasWildcard(request_.initialName))
        typedPattern_ = request_.initialName;
    SetWindowTextA(Item(edt1), request_.initialName.c_str());
    if (!Navigate(request_.initialFolder, false)) {
        std::string current = CurrentFolder();
        if (current.empty() || !Navigate(current, false))
            for (char letter : drives_)
                if (Navigate(std::string(1, letter) + ":\\", false))
                    break;
    }

    Place();
    RECT client, window;
    GetClientRect(dialog, &client);
    GetWindowRect(dialog, &window);
    initialClient_ = SIZE{client.right, client.bottom};
    initialWindow_ = SIZE{window.right - window.left, window.bottom - window.top};
    for (const Anchor& anchor : kAnchors) {
        RECT r{0, 0, 0, 0};
        if (HWND control = Item(anchor.id)) {
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        }
        initialRects_.push_back(r);
    }
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(edt1)), TRUE);
}

void FileDialog::Command(int id, int code)
{
    switch (id) {
    case IDOK: Ok(); break;
    case IDCANCEL:
        result_.outcome = FileDialogOutcome::Cancelled;
        EndDialog(dialog_, IDCANCEL);
        break;
    case psh1:
        if (code == BN_CLICKED)
            GoUp();
        break;
    case lst1:
        if (code == LBN_SELCHANGE)
            ListSelectionChanged();
        else if (code == LBN_DBLCLK)
            OpenEntry(static_cast<int>(SendMessageA(Item(lst1), LB_GETCURSEL, 0, 0)));
        break;
    case cmb1:
        if (code == CBN_SELCHANGE)
            TypeChosen();
        break;
    case cmb2:
        if (code == CBN_SELCHANGE)
            DriveChosen();
        break;
    default: break;
    }
}

// Enter or the Open button: the focused list opens its entry, otherwise the name field
// is taken.
void FileDialog::Ok()
{
    if (GetFocus() == Item(lst1)) {
        int selection = static_cast<int>(SendMessageA(Item(lst1), LB_GETCURSEL, 0, 0));
        if (selection != LB_ERR) {
            OpenEntry(selection);
            return;
        }
    }
    std::string typed = CleanTyped(ControlText(Item(edt1)));
    if (!typed.empty())
        Accept(typed);
}

void FileDialog::OpenEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return;
    const FolderEntry entry = entries_[static_cast<size_t>(index)];
    if (entry.folder) {
        Navigate(JoinPath(folder_, entry.name), true);
        return;
    }
    SetWindowTextA(Item(edt1), entry.name.c_str());
    Accept(entry.name);
}

void FileDialog::Accept(const std::string& typed)
{
    if (HasWildcard(LastName(typed))) {
        UsePattern(typed);
        return;
    }
    std::string path;
    if (!ResolveTypedPath(folder_, typed, &path)) {
        Ask(kInvalidName, typed, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (OpenIfFolder(path))
        return;
    std::string shown = typed;
    if (!request_.defaultExtension.empty() && ExtensionStart(LastName(path)) == std::string::npos) {
        path += "." + request_.defaultExtension;
        shown += "." + request_.defaultExtension;
        if (OpenIfFolder(path))
            return;
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    bool taken = attributes == INVALID_FILE_ATTRIBUTES ? CheckMissing(shown, GetLastError())
                                                       : CheckExisting(shown, attributes);
    if (taken)
        Finish(path);
}

// A pattern lists the matching files, in the folder it names if it names one.
void FileDialog::UsePattern(const std::string& typed)
{
    std::string pattern = LastName(typed);
    std::string folderPart = typed.substr(0, typed.size() - pattern.size());
    std::string folder = folder_;
    if (!folderPart.empty() &&
        (!ResolveTypedPath(folder_, folderPart, &folder) || !IsFolder(folder))) {
        Ask(kPathNotFound, folderPart, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    typedPattern_ = pattern;
    if (!Navigate(folder, true))
        Refresh();
    SetWindowTextA(Item(edt1), pattern.c_str());
}

bool FileDialog::OpenIfFolder(const std::string& path)
{
    if (!IsFolder(path))
        return false;
    if (Navigate(path, true))
        SetWindowTextA(Item(edt1), "");
    return true;
}

// A name that exists: the save dialog may ask before it is replaced, and a read-only
// file may be refused.
bool FileDialog::CheckExisting(const std::string& shown, DWORD attributes)
{
    if (request_.save && (request_.flags & OFN_OVERWRITEPROMPT) &&
        Ask(kReplace, shown, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    if ((request_.flags & OFN_NOREADONLYRETURN) && (attributes & FILE_ATTRIBUTE_READONLY)) {
        Ask(kReadOnlyFile, shown, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// A name that does not exist: refused as the flags ask, or offered for creation.
bool FileDialog::CheckMissing(const std::string& shown, DWORD error)
{
    if (error == ERROR_INVALID_NAME) {
        Ask(kInvalidName, shown, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    DWORD flags = request_.flags;
    if (flags & OFN_CREATEPROMPT)
        flags |= OFN_PATHMUSTEXIST;
    if (error != ERROR_FILE_NOT_FOUND && (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST))) {
        Ask(kPathNotFound, shown, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (flags & OFN_CREATEPROMPT)
        return Ask(kCreate, shown, MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (flags & OFN_FILEMUSTEXIST) {
        Ask(kFileNotFound, shown, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void FileDialog::Finish(const std::string& path)
{
    result_.path = path;
    result_.filterIndex = filterIndex_;
    if (HWND readOnly = Item(chx1))
        result_.readOnly = SendMessageA(readOnly, BM_GETCHECK, 0, 0) == BST_CHECKED;
    result_.outcome = path.size() + 1 > request_.maxPath ? FileDialogOutcome::BufferTooSmall
                                                         : FileDialogOutcome::Chosen;
    EndDialog(dialog_, IDOK);
}

std::string FileDialog::Patterns() const
{
    if (!typedPattern_.empty())
        return typedPattern_;
    if (filterIndex_ >= 0 && filterIndex_ < static_cast<int>(request_.filters.size()))
        return request_.filters[static_cast<size_t>(filterIndex_)].patterns;
    return "*.*";
}

bool FileDialog::Navigate(const std::string& folder, bool tellFailure)
{
    std::vector<FolderEntry> entries;
    if (folder.empty() ||
        !ListFolder(folder, Patterns(), request_.flags & OFN_FORCESHOWHIDDEN, &entries)) {
        if (tellFailure)
            Ask(kPathNotFound, folder, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    folder_ = folder;
    entries_ = std::move(entries);
    HWND list = Item(lst1);
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (const FolderEntry& entry : entries_) {
        std::string shown = entry.folder ? entry.name + "\\" : entry.name;
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    SetWindowTextA(Item(stc1), folder_.c_str());
    ShowDrive();
    return true;
}

void FileDialog::Refresh()
{
    Navigate(folder_, true);
}

void FileDialog::GoUp()
{
    std::string parent = ParentFolder(folder_);
    if (parent.empty())
        return;
    std::string child = LastName(folder_);
    if (!Navigate(parent, true))
        return;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].folder && strcasecmp(entries_[i].name.c_str(), child.c_str()) == 0)
            SendMessageA(Item(lst1), LB_SETCURSEL, i, 0);
}

void FileDialog::ShowDrive()
{
    int index = -1;
    if (folder_.size() >= 2 && folder_[1] == ':')
        for (size_t i = 0; i < drives_.size(); ++i)
            if (toupper(static_cast<unsigned char>(folder_[0])) == drives_[i])
                index = static_cast<int>(i);
    SendMessageA(Item(cmb2), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void FileDialog::DriveChosen()
{
    int index = static_cast<int>(SendMessageA(Item(cmb2), CB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(drives_.size()))
        return;
    std::string root = std::string(1, drives_[static_cast<size_t>(index)]) + ":\\";
    if (!Navigate(root, true))
        ShowDrive();  // the box shows the drive of the folder still shown
}

void FileDialog::TypeChosen()
{
    int index = static_cast<int>(SendMessageA(Item(cmb1), CB_GETCURSEL, 0, 0));
    if (index < 0)
        return;
    filterIndex_ = index;
    if (!typedPattern_.empty() && ControlText(Item(edt1)) == typedPattern_)
        SetWindowTextA(Item(edt1), "");
    typedPattern_.clear();
    Refresh();
}

// Picking a file shows its name in the name field; a folder leaves the field alone.
void FileDialog::ListSelectionChanged()
{
    int index = static_cast<int>(SendMessageA(Item(lst1), LB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return;
    if (!entries_[static_cast<size_t>(index)].folder)
        SetWindowTextA(Item(edt1), entries_[static_cast<size_t>(index)].name.c_str());
}

// Over the middle of the owner (of the work area without one), and wholly inside the
// work area.
void FileDialog::Place()
{
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT around = area;
    if (HWND owner = GetWindow(dialog_, GW_OWNER))
        GetWindowRect(owner, &around);
    RECT window;
    GetWindowRect(dialog_, &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    int x = (around.left + around.right - width) / 2;
    int y = (around.top + around.bottom - height) / 2;
    x = std::max(static_cast<int>(area.left), std::min(x, static_cast<int>(area.right) - width));
    y = std::max(static_cast<int>(area.top), std::min(y, static_cast<int>(area.bottom) - height));
    SetWindowPos(dialog_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FileDialog::Layout()
{
    if (initialRects_.empty())
        return;
    RECT client;
    GetClientRect(dialog_, &client);
    int dx = std::max(0, static_cast<int>(client.right - initialClient_.cx));
    int dy = std::max(0, static_cast<int>(client.bottom - initialClient_.cy));
    for (size_t i = 0; i < std::size(kAnchors); ++i) {
        const Anchor& anchor = kAnchors[i];
        HWND control = Item(anchor.id);
        if (control == nullptr)
            continue;
        RECT r = initialRects_[i];
        OffsetRect(&r, anchor.moveX ? dx : 0, anchor.moveY ? dy : 0);
        r.right += anchor.growX ? dx : 0;
        r.bottom += anchor.growY ? dy : 0;
        MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    InvalidateRect(dialog_, nullptr, TRUE);
}

void FileDialog::MinimumSize(MINMAXINFO* info) const
{
    if (info != nullptr && initialWindow_.cx > 0)
        info->ptMinTrackSize = POINT{initialWindow_.cx, initialWindow_.cy};
}

int FileDialog::Ask(const char* format, const std::string& name, UINT type) const
{
    return MessageBoxA(dialog_, Formatted(format, name).c_str(), request_.title.c_str(), type);
}

}  // namespace

FileDialogResult RunFileDialog(HWND owner, const FileDialogRequest& request)
{
    TemplateWriter dialogTemplate = BuildTemplate(request);
    FileDialog dialog(request);
    INT_PTR ended = DialogBoxIndirectParamA(nullptr, dialogTemplate.Get(), owner, &FileDialog::Proc,
                                            reinterpret_cast<LPARAM>(&dialog));
    if (ended == -1 || ended == 0)
        dialog.Result().outcome = FileDialogOutcome::Failed;
    return dialog.Result();
}

}  // namespace platform
