// Menu templates parsed into menu objects, and their handles.
#include "Menu.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

constexpr WORD kPopup = 0x0010;
constexpr WORD kEnd = 0x0080;

std::mutex g_menuLock;
std::set<MenuObject*> g_menus;  // guarded by g_menuLock

void AppendUtf8(std::string* out, unsigned code)
{
    if (code < 0x80) {
        out->push_back((char)code);
    } else if (code < 0x800) {
        out->push_back((char)(0xC0 | (code >> 6)));
        out->push_back((char)(0x80 | (code & 0x3F)));
    } else {
        out->push_back((char)(0xE0 | (code >> 12)));
        out->push_back((char)(0x80 | ((code >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (code & 0x3F)));
    }
}

// Reads items until one carries the end flag; false when the data runs out.
bool ReadItems(const BYTE*& at, const BYTE* end, MenuObject* menu)
{
    for (;;) {
        if (end - at < 2)
            return false;
        WORD flags;
        memcpy(&flags, at, 2);
        at += 2;
        MenuItem item;
        item.flags = flags & ~kEnd;
        if (!(flags & kPopup)) {
            if (end - at < 2)
                return false;
            WORD id;
            memcpy(&id, at, 2);
            at += 2;
            item.id = id;
        }
        for (;;) {
            if (end - at < 2)
                return false;
            WORD code;
            memcpy(&code, at, 2);
            at += 2;
            if (code == 0)
                break;
            AppendUtf8(&item.text, code);
        }
        if (flags & kPopup) {
            item.popup = std::make_unique<MenuObject>();
            if (!ReadItems(at, end, item.popup.get()))
                return false;
        }
        menu->items.push_back(std::move(item));
        if (flags & kEnd)
            return true;
    }
}

}  // namespace

MenuObject* LookupMenu(HMENU menu)
{
    std::lock_guard lock(g_menuLock);
    auto* object = reinterpret_cast<MenuObject*>(menu);
    return g_menus.count(object) ? object : nullptr;
}

HMENU LoadMenuFromTemplate(const void* data, DWORD size)
{
    const BYTE* at = static_cast<const BYTE*>(data);
    const BYTE* end = at + size;
    if (size < 4)
        return nullptr;
    WORD version, headerSize;
    memcpy(&version, at, 2);
    memcpy(&headerSize, at + 2, 2);
    if (version != 0 || 4u + headerSize > size)
        return nullptr;
    at += 4 + headerSize;
    auto menu = std::make_unique<MenuObject>();
    if (at < end && !ReadItems(at, end, menu.get()))
        return nullptr;
    std::lock_guard lock(g_menuLock);
    g_menus.insert(menu.get());
    return reinterpret_cast<HMENU>(menu.release());
}

BOOL WINAPI DestroyMenu(HMENU hMenu)
{
    std::unique_ptr<MenuObject> menu;
    {
        std::lock_guard lock(g_menuLock);
        auto* object = reinterpret_cast<MenuObject*>(hMenu);
        if (!g_menus.erase(object)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        menu.reset(object);
    }
    return TRUE;
}
