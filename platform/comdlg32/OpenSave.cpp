// GetOpenFileNameA, GetSaveFileNameA and CommDlgExtendedError: the checks of the
// OPENFILENAMEA a program passes, the dialog's first folder, the results written back
// (the path, its offsets, the title, the type and the flags) and the error of the last
// call on each thread. The folder of the last file chosen is kept for the process and
// opens the next dialog that names no folder of its own.
#include "platform/comdlg32/DialogPath.h"
#include "platform/comdlg32/FileDialog.h"
#include "platform/ntdll/Trace.h"

#include <commdlg.h>

#include <cstring>
#include <mutex>
#include <strings.h>

namespace platform {
namespace {

thread_local DWORD t_extendedError = 0;

std::mutex g_lastFolderLock;
std::string g_lastFolder;  // guarded by g_lastFolderLock

std::string LastFolder()
{
    std::lock_guard lock(g_lastFolderLock);
    return g_lastFolder;
}

void RememberFolder(const std::string& folder)
{
    std::lock_guard lock(g_lastFolderLock);
    g_lastFolder = folder;
}

BOOL Fail(DWORD error)
{
    t_extendedError = error;
    return FALSE;
}

// The error a request is refused with before any dialog shows, or 0. Hooks, custom
// templates and multiple selection are not offered: such a request fails at once
// rather than showing a dialog that would ignore them; a custom template fails as one
// that cannot be found does on Windows.
DWORD CheckRequest(const OPENFILENAMEA* ofn)
{
    if (ofn == nullptr)
        return CDERR_INITIALIZATION;
    if (ofn->lStructSize != sizeof(OPENFILENAMEA) &&
        ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)
        return CDERR_STRUCTSIZE;
    if (ofn->hwndOwner != nullptr && !IsWindow(ofn->hwndOwner))
        return CDERR_DIALOGFAILURE;
    if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook == nullptr)
        return CDERR_NOHOOK;
    if ((ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) && ofn->hInstance == nullptr)
        return CDERR_NOHINSTANCE;
    if ((ofn->Flags & OFN_ENABLETEMPLATE) && ofn->lpTemplateName == nullptr)
        return CDERR_NOTEMPLATE;
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return CDERR_INITIALIZATION;
    if (ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
        PLATFORM_TRACE(Msg, "comdlg32: custom templates are not offered\n");
        return CDERR_FINDRESFAILURE;
    }
    if (ofn->Flags & (OFN_ENABLEHOOK | OFN_ALLOWMULTISELECT)) {
        PLATFORM_TRACE(Msg, "comdlg32: flags 0x%x ask for what the dialog does not offer\n",
                       static_cast<unsigned>(ofn->Flags));
        return CDERR_INITIALIZATION;
    }
    return 0;
}

// The first folder: the one of a path in the file name, else lpstrInitialDir, else the
// folder of the last file chosen, else the current folder.
void ChooseStart(const OPENFILENAMEA* ofn, FileDialogRequest* request)
{
    std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    std::string current = CurrentFolder();
    request->initialName = initial;
    std::string name = LastName(CleanTyped(initial));
    if (!initial.empty() && name.size() != CleanTyped(initial).size()) {
        std::string path;
        if (ResolveTypedPath(current, initial, &path)) {
            std::string folder = HasWildcard(name) || !IsFolder(path) ? FolderPart(path) : path;
            if (IsFolder(folder)) {
                request->initialFolder = folder;
                request->initialName = folder == path ? std::string() : name;
                return;
            }
        }
    }
    std::string folder;
    if (ofn->lpstrInitialDir != nullptr && ofn->lpstrInitialDir[0] != '\0' &&
        ResolveTypedPath(current, ofn->lpstrInitialDir, &folder) && IsFolder(folder)) {
        request->initialFolder = folder;
        return;
    }
    std::string last = LastFolder();
    request->initialFolder = !last.empty() && IsFolder(last) ? last : current;
}

FileDialogRequest RequestOf(const OPENFILENAMEA* ofn, bool save)
{
    FileDialogRequest request;
    request.save = save;
    request.flags = ofn->Flags;
    request.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    request.filters = ParseFilter(ofn->lpstrFilter);
    if (!request.filters.empty()) {
        DWORD index = ofn->nFilterIndex;
        request.filterIndex =
            index >= 1 && index <= request.filters.size() ? static_cast<int>(index) - 1 : 0;
    }
    if (ofn->lpstrDefExt != nullptr)
        request.defaultExtension = ofn->lpstrDefExt;
    request.maxPath = ofn->nMaxFile;
    ChooseStart(ofn, &request);
    return request;
}

void CopyTruncated(const std::string& text, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return;
    size_t copied = std::min<size_t>(text.size(), size - 1);
    memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
}

void WriteResult(OPENFILENAMEA* ofn, const FileDialogResult& result)
{
    const std::string& path = result.path;
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    std::string name = LastName(path);
    size_t nameAt = path.size() - name.size();
    size_t extension = ExtensionStart(name);
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    if (extension == std::string::npos)
        ofn->nFileExtension = static_cast<WORD>(path.size());
    else
        ofn->nFileExtension = extension == name.size() ? 0 : static_cast<WORD>(nameAt + extension);
    CopyTruncated(name, ofn->lpstrFileTitle, ofn->nMaxFileTitle);
    if (result.filterIndex >= 0)
        ofn->nFilterIndex = static_cast<DWORD>(result.filterIndex) + 1;
    if (!(ofn->Flags & OFN_HIDEREADONLY)) {
        ofn->Flags &= ~OFN_READONLY;
        if (result.readOnly)
            ofn->Flags |= OFN_READONLY;
    }
    ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
    std::string typedExtension =
        extension == std::string::npos ? std::string() : name.substr(extension);
    if (ofn->lpstrDefExt != nullptr && strcasecmp(typedExtension.c_str(), ofn->lpstrDefExt) != 0)
        ofn->Flags |= OFN_EXTENSIONDIFFERENT;
}

// FNERR_BUFFERTOOSMALL: the buffer's first two bytes hold the size it needs, in
// characters with the terminating null.
void WriteNeededSize(OPENFILENAMEA* ofn, size_t needed)
{
    if (ofn->nMaxFile < sizeof(WORD))
        return;
    WORD size = static_cast<WORD>(std::min<size_t>(needed, 0xFFFF));
    memcpy(ofn->lpstrFile, &size, sizeof size);
}

BOOL RunRequest(LPOPENFILENAMEA ofn, bool save)
{
    t_extendedError = 0;
    if (DWORD error = CheckRequest(ofn))
        return Fail(error);
    FileDialogResult result = RunFileDialog(ofn->hwndOwner, RequestOf(ofn, save));
    switch (result.outcome) {
    case FileDialogOutcome::Chosen:
        WriteResult(ofn, result);
        RememberFolder(FolderPart(result.path));
        return TRUE;
    case FileDialogOutcome::Cancelled: return FALSE;
    case FileDialogOutcome::BufferTooSmall:
        WriteNeededSize(ofn, result.path.size() + 1);
        return Fail(FNERR_BUFFERTOOSMALL);
    case FileDialogOutcome::Failed: break;
    }
    return Fail(CDERR_DIALOGFAILURE);
}

}  // namespace
}  // namespace platform

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn)
{
    return platform::RunRequest(lpofn, false);
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn)
{
    return platform::RunRequest(lpofn, true);
}

DWORD WINAPI CommDlgExtendedError(void)
{
    return platform::t_extendedError;
}
