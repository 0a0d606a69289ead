// Joining, splitting and resolving the Windows paths of the open and save dialogs; the
// normalising of "." and ".." and of separators is GetFullPathName's (FullDosPathName).
#include "platform/comdlg32/DialogPath.h"

#include "platform/ntdll/DosPath.h"

#include <windows.h>

#include <cctype>

namespace platform {
namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool HasDriveLetter(const std::string& path)
{
    return path.size() >= 2 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool IsUnc(const std::string& path)
{
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// The length of the root: "C:\" is 3; "\\server\share\" runs to the separator after the
// share (or the end).
size_t RootLength(const std::string& path)
{
    if (HasDriveLetter(path))
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    if (IsUnc(path)) {
        size_t server = path.find_first_of("\\/", 2);
        if (server == std::string::npos)
            return path.size();
        size_t share = path.find_first_of("\\/", server + 1);
        return share == std::string::npos ? path.size() : share + 1;
    }
    return 0;
}

bool Normalised(const std::string& path, std::string* full)
{
    std::string out;
    if (!NT_SUCCESS(FullDosPathName(path.c_str(), &out)))
        return false;
    // A root keeps its separator; nothing else ends in one.
    if (out.size() > RootLength(out) && IsSeparator(out.back()))
        out.pop_back();
    if (IsUnc(out) && RootLength(out) == out.size() && !IsSeparator(out.back()))
        out += '\\';
    *full = out;
    return true;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || IsSeparator(folder.back()))
        return folder + name;
    return folder + "\\" + name;
}

std::string FolderPart(const std::string& path)
{
    size_t last = path.find_last_of("\\/");
    size_t root = RootLength(path);
    if (last == std::string::npos)
        return root == 2 ? path.substr(0, 2) : std::string();
    if (last + 1 <= root)
        return path.substr(0, root);
    return path.substr(0, last);
}

std::string LastName(const std::string& path)
{
    size_t root = RootLength(path);
    size_t last = path.find_last_of("\\/");
    size_t start = last == std::string::npos ? 0 : last + 1;
    return path.substr(std::max(start, root));
}

std::string ParentFolder(const std::string& path)
{
    if (path.size() <= RootLength(path))
        return std::string();
    return FolderPart(path);
}

size_t ExtensionStart(const std::string& name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string::npos : dot + 1;
}

std::string CleanTyped(const std::string& typed)
{
    size_t first = typed.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    std::string text = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

bool ResolveTypedPath(const std::string& folder, const std::string& typed, std::string* full)
{
    std::string text = CleanTyped(typed);
    if (text.empty())
        return false;
    std::string path;
    if (text[0] == '/' && !IsUnc(text)) {
        // An absolute Unix path stands for the file it names, written through the map.
        if (!UnixPathToDos(text, &path))
            return false;
    } else if (HasDriveLetter(text)) {
        path = text.size() == 2 || IsSeparator(text[2]) ? text
                                                        : text.substr(0, 2) + "\\" + text.substr(2);
    } else if (IsUnc(text)) {
        path = text;
    } else if (IsSeparator(text[0])) {
        path = folder.substr(0, RootLength(folder)) + text.substr(1);
    } else {
        path = JoinPath(folder, text);
    }
    if (path.size() == 2 && HasDriveLetter(path))
        path += '\\';
    return Normalised(path, full);
}

std::string CurrentFolder()
{
    std::string full;
    return Normalised(".", &full) ? full : std::string();
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
