// The namespace as one map from upper-cased full path to object, with the standard
// directories "\", "\Device", "\Driver" and "\??" present from the start.
#include "platform/ntoskrnl/ObjectNamespace.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::kernel {
namespace {

struct SymbolicLinkBody {
    std::u16string* target;
};

constexpr size_t kMaxNameLength = 32767;  // characters a UNICODE_STRING can hold
constexpr int kMaxReparse = 32;           // links followed in one lookup

std::mutex gNamespaceLock;
std::map<std::u16string, void*>* gNames;  // guarded by gNamespaceLock; key: upper-cased path

std::u16string UpperKey(const std::u16string& path)
{
    std::u16string key = path;
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return key;
}

std::u16string ParentOf(const std::u16string& path)
{
    size_t slash = path.find_last_of(u'\\');
    return slash == 0 ? u"\\" : path.substr(0, slash);
}

std::u16string LastComponent(const std::u16string& path)
{
    return path.substr(path.find_last_of(u'\\') + 1);
}

// Creates the root directories once; called with gNamespaceLock held.
std::map<std::u16string, void*>& Names()
{
    if (!gNames) {
        gNames = new std::map<std::u16string, void*>();
        for (const char16_t* name : {u"\\", u"\\Device", u"\\Driver", u"\\??"}) {
            void* body = CreateObject(ObjectKind::Directory, DirectoryType, 16, nullptr);
            HeaderOf(body)->name = name;
            (*gNames)[UpperKey(name)] = body;
        }
    }
    return *gNames;
}

void* FindKeyLocked(const std::u16string& key)
{
    auto& names = Names();
    auto found = names.find(key);
    return found == names.end() ? nullptr : found->second;
}

void* FindLocked(const std::u16string& path)
{
    return FindKeyLocked(UpperKey(path));
}

// The form every name must have before it is walked: absolute, and no component empty
// (no "\\" inside, no "\" at the end, except the root "\" itself).
NTSTATUS CheckNameSyntax(const std::u16string& path)
{
    if (path.empty())
        return STATUS_OBJECT_NAME_INVALID;
    if (path[0] != u'\\')
        return STATUS_OBJECT_PATH_SYNTAX_BAD;  // a relative name, and no root directory given
    if (path.size() > 1 && (path.back() == u'\\' || path.find(u"\\\\") != std::u16string::npos))
        return STATUS_OBJECT_NAME_INVALID;
    return STATUS_SUCCESS;
}

// Replaces the part of path that named a link (its first linkEnd characters) by the
// link's target.
NTSTATUS ReparseLocked(void* link, size_t linkEnd, std::u16string* path)
{
    const std::u16string& target = *static_cast<SymbolicLinkBody*>(link)->target;
    if (target.size() + (path->size() - linkEnd) > kMaxNameLength)
        return STATUS_NAME_TOO_LONG;
    *path = target + path->substr(linkEnd);
    return STATUS_SUCCESS;
}

// Walks an upper-cased name from the root, one component at a time: the object it
// names, or the first symbolic link met on the way (also as the last component) with the
// length of the part that named it.
NTSTATUS WalkOnceLocked(const std::u16string& key, void** object, void** link, size_t* linkEnd)
{
    void* current = FindKeyLocked(u"\\");
    // Each turn takes one more component, so the walk ends.
    for (size_t start = 1; start < key.size();) {
        size_t end = std::min(key.find(u'\\', start), key.size());
        if (HeaderOf(current)->kind != ObjectKind::Directory)
            return STATUS_OBJECT_NAME_NOT_FOUND;  // nothing is named below a device
        current = FindKeyLocked(key.substr(0, end));
        if (!current)
            return STATUS_OBJECT_NAME_NOT_FOUND;
        if (HeaderOf(current)->kind == ObjectKind::SymbolicLink) {
            *link = current;
            *linkEnd = end;
            return STATUS_SUCCESS;
        }
        start = end + 1;
    }
    *object = current;
    return STATUS_SUCCESS;
}

// Walks a name, following each link met by walking its target (with the rest of the name
// after it) from the root again, at most kMaxReparse times, so links that lead to each
// other end the lookup too.
NTSTATUS WalkLocked(std::u16string path, void** object)
{
    *object = nullptr;
    for (int reparse = 0;; ++reparse) {
        NTSTATUS status = CheckNameSyntax(path);
        if (!NT_SUCCESS(status))
            return status;
        void* link = nullptr;
        size_t linkEnd = 0;
        status = WalkOnceLocked(UpperKey(path), object, &link, &linkEnd);
        if (!NT_SUCCESS(status) || !link)
            return status;
        if (reparse == kMaxReparse)
            return STATUS_OBJECT_NAME_NOT_FOUND;
        status = ReparseLocked(link, linkEnd, &path);
        if (!NT_SUCCESS(status))
            return status;
    }
}

void RemoveNameLocked(void* body)
{
    ObjectHeader* header = HeaderOf(body);
    if (header->name.empty())
        return;
    Names().erase(UpperKey(header->name));
    header->name.clear();
}

}  // namespace

std::u16string ToU16(const UNICODE_STRING* name)
{
    if (!name || !name->Buffer)
        return {};
    return std::u16string(name->Buffer, name->Length / sizeof(WCHAR));
}

std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t extra = lead < 0x80         ? 0
                       : (lead >> 5) == 6  ? 1
                       : (lead >> 4) == 14 ? 2
                       : (lead >> 3) == 30 ? 3
                                           : 9;
        char32_t c = extra == 0   ? lead
                     : extra == 1 ? lead & 0x1F
                     : extra == 2 ? lead & 0x0F
                                  : lead & 0x07;
        bool valid = extra <= 3;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!valid || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out += u'\uFFFD';  // Windows maps an invalid sequence to the replacement character
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += extra + 1;
    }
    return out;
}

NTSTATUS InsertName(void* body, const std::u16string& path, bool temporary)
{
    NTSTATUS syntax = CheckNameSyntax(path);
    if (!NT_SUCCESS(syntax))
        return syntax;
    if (path.size() > kMaxNameLength)
        return STATUS_NAME_TOO_LONG;
    std::lock_guard<std::mutex> guard(gNamespaceLock);
    void* parent = FindLocked(ParentOf(path));
    if (!parent || HeaderOf(parent)->kind != ObjectKind::Directory)
        return STATUS_OBJECT_PATH_NOT_FOUND;
    if (FindLocked(path))
        return STATUS_OBJECT_NAME_COLLISION;
    ReferenceObject(body);
    ObjectHeader* header = HeaderOf(body);
    header->name = path;
    header->temporary = temporary;
    Names()[UpperKey(path)] = body;
    return STATUS_SUCCESS;
}

void RemoveName(void* body)
{
    bool named;
    {
        std::lock_guard<std::mutex> guard(gNamespaceLock);
        named = !HeaderOf(body)->name.empty();
        RemoveNameLocked(body);
    }
    if (named)
        DereferenceObject(body);
}

void RemoveTemporaryName(void* body)
{
    bool removed = false;
    {
        std::lock_guard<std::mutex> guard(gNamespaceLock);
        ObjectHeader* header = HeaderOf(body);
        if (header->temporary && !header->name.empty()) {
            RemoveNameLocked(body);
            removed = true;
        }
    }
    if (removed)
        DereferenceObject(body);
}

NTSTATUS LookupName(const std::u16string& path, void** object)
{
    std::lock_guard<std::mutex> guard(gNamespaceLock);
    NTSTATUS status = WalkLocked(path, object);
    if (NT_SUCCESS(status))
        ReferenceObject(*object);
    return status;
}

bool NameExists(const std::u16string& path)
{
    std::lock_guard<std::mutex> guard(gNamespaceLock);
    return FindLocked(path) != nullptr;
}

std::vector<NamespaceEntry> ListDirectory(const std::u16string& path)
{
    std::vector<NamespaceEntry> entries;
    std::lock_guard<std::mutex> guard(gNamespaceLock);
    void* directory = FindLocked(path);
    if (!directory || HeaderOf(directory)->kind != ObjectKind::Directory)
        return entries;
    std::u16string key = UpperKey(HeaderOf(directory)->name);
    for (const auto& [name, body] : Names()) {
        if (name == key || name == u"\\" || UpperKey(ParentOf(HeaderOf(body)->name)) != key)
            continue;
        entries.push_back({LastComponent(HeaderOf(body)->name), HeaderOf(body)->type->Name});
    }
    std::sort(entries.begin(), entries.end(),
              [](const NamespaceEntry& a, const NamespaceEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace platform::kernel

using namespace platform::kernel;

namespace {

void DestroySymbolicLink(void* body)
{
    delete static_cast<SymbolicLinkBody*>(body)->target;
}

}  // namespace

extern "C" {

NTSTATUS NTAPI ZwCreateDirectoryObject(PHANDLE DirectoryHandle, ACCESS_MASK DesiredAccess,
                                       POBJECT_ATTRIBUTES ObjectAttributes)
{
    (void)DesiredAccess;
    *DirectoryHandle = nullptr;
    if (!ObjectAttributes || !ObjectAttributes->ObjectName || ObjectAttributes->RootDirectory)
        return STATUS_INVALID_PARAMETER;
    void* body = CreateObject(ObjectKind::Directory, DirectoryType, 16, nullptr);
    if (!body)
        return STATUS_INSUFFICIENT_RESOURCES;
    bool temporary = !(ObjectAttributes->Attributes & OBJ_PERMANENT);
    NTSTATUS status = InsertName(body, ToU16(ObjectAttributes->ObjectName), temporary);
    if (NT_SUCCESS(status))
        *DirectoryHandle = InsertHandle(body);
    DereferenceObject(body);
    return status;
}

NTSTATUS NTAPI ZwMakeTemporaryObject(HANDLE Handle)
{
    void* body;
    NTSTATUS status = ReferenceByHandle(Handle, nullptr, &body);
    if (!NT_SUCCESS(status))
        return status;
    {
        std::lock_guard<std::mutex> guard(gNamespaceLock);
        HeaderOf(body)->temporary = true;
    }
    if (HeaderOf(body)->handleCount.load() == 0)
        RemoveTemporaryName(body);
    DereferenceObject(body);
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI IoCreateSymbolicLink(PUNICODE_STRING SymbolicLinkName, PUNICODE_STRING DeviceName)
{
    void* body = CreateObject(ObjectKind::SymbolicLink, SymbolicLinkType, sizeof(SymbolicLinkBody),
                              DestroySymbolicLink);
    if (!body)
        return STATUS_INSUFFICIENT_RESOURCES;
    static_cast<SymbolicLinkBody*>(body)->target = new std::u16string(ToU16(DeviceName));
    NTSTATUS status = InsertName(body, ToU16(SymbolicLinkName), false);
    DereferenceObject(body);
    return status;
}

NTSTATUS NTAPI IoDeleteSymbolicLink(PUNICODE_STRING SymbolicLinkName)
{
    void* body = nullptr;
    {
        std::lock_guard<std::mutex> guard(gNamespaceLock);
        body = FindLocked(ToU16(SymbolicLinkName));
        if (!body || HeaderOf(body)->kind != ObjectKind::SymbolicLink)
            return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    RemoveName(body);
    return STATUS_SUCCESS;
}

}  // extern "C"
