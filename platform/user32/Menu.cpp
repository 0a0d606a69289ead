// Menu templates parsed into menu objects, the menu handles, and the functions that build,
// change and query menus.
#include "platform/user32/Menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {
namespace {

constexpr WORD kPopup = 0x0010;
constexpr WORD kEnd = 0x0080;

std::recursive_mutex g_menuLock;
std::set<MenuObject*> g_menus;  // guarded by g_menuLock

void AppendUtf8(std::string* out, unsigned code)
{
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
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
            item.popup->parent = menu;
            if (!ReadItems(at, end, item.popup.get()))
                return false;
        }
        menu->items.push_back(std::move(item));
        if (flags & kEnd)
            return true;
    }
}

// Gives every menu of a tree its handle (caller holds g_menuLock).
void RegisterTree(MenuObject* menu)
{
    g_menus.insert(menu);
    for (MenuItem& item : menu->items)
        if (item.popup != nullptr)
            RegisterTree(item.popup.get());
}

void UnregisterTree(MenuObject* menu)
{
    g_menus.erase(menu);
    for (MenuItem& item : menu->items)
        if (item.popup != nullptr)
            UnregisterTree(item.popup.get());
}

MenuObject* Check(HMENU menu)
{
    MenuObject* object = LookupMenu(menu);
    if (object == nullptr)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return object;
}

MenuItem* FindIn(MenuObject* menu, UINT item, UINT flags, MenuObject** owner)
{
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return nullptr;
        *owner = menu;
        return &menu->items[item];
    }
    for (MenuItem& candidate : menu->items) {
        if (candidate.popup == nullptr && candidate.id == item && !candidate.IsSeparator()) {
            *owner = menu;
            return &candidate;
        }
    }
    for (MenuItem& candidate : menu->items) {
        if (candidate.popup != nullptr)
            if (MenuItem* found = FindIn(candidate.popup.get(), item, flags, owner))
                return found;
    }
    return nullptr;
}

std::unique_ptr<MenuObject> NewMenu(bool bar)
{
    auto menu = std::make_unique<MenuObject>();
    menu->bar = bar;
    return menu;
}

HMENU Publish(std::unique_ptr<MenuObject> menu)
{
    std::lock_guard lock(g_menuLock);
    RegisterTree(menu.get());
    return menu.release()->Handle();
}

// Builds an item from AppendMenu/InsertMenu arguments; a pop-up handed over becomes part
// of this menu.
bool MakeItem(MenuObject* menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text, MenuItem* item)
{
    item->flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                           MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP | MF_DEFAULT);
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text != nullptr)
        item->text = text;
    if (flags & MF_POPUP) {
        MenuObject* popup = LookupMenu(reinterpret_cast<HMENU>(idOrPopup));
        if (popup == nullptr || popup == menu || popup->parent != nullptr) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        popup->parent = menu;
        item->popup.reset(popup);
    } else {
        item->id = static_cast<UINT>(idOrPopup);
    }
    return true;
}

}  // namespace

MenuObject* LookupMenu(HMENU menu)
{
    std::lock_guard lock(g_menuLock);
    auto* object = reinterpret_cast<MenuObject*>(menu);
    return g_menus.count(object) ? object : nullptr;
}

MenuItem* FindMenuItem(HMENU menu, UINT item, UINT flags, MenuObject** owner)
{
    MenuObject* object = LookupMenu(menu);
    MenuObject* holder = nullptr;
    MenuItem* found = object != nullptr ? FindIn(object, item, flags, &holder) : nullptr;
    if (owner != nullptr)
        *owner = holder;
    return found;
}

char MenuMnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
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
    auto menu = NewMenu(true);
    if (at < end && !ReadItems(at, end, menu.get()))
        return nullptr;
    return Publish(std::move(menu));
}

namespace {

BOOL Remove(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroy)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* owner = nullptr;
    MenuItem* item = FindMenuItem(hMenu, uPosition, uFlags, &owner);
    if (item == nullptr) {
        SetLastError(LookupMenu(hMenu) == nullptr ? ERROR_INVALID_MENU_HANDLE
                                                  : ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    std::unique_ptr<MenuObject> popup = std::move(item->popup);
    owner->items.erase(owner->items.begin() + (item - owner->items.data()));
    if (popup != nullptr) {
        if (destroy) {
            UnregisterTree(popup.get());
        } else {
            popup->parent = nullptr;  // RemoveMenu hands the pop-up back to the caller
            popup.release();
        }
    }
    return TRUE;
}

}  // namespace
}  // namespace platform

using namespace platform;

HMENU WINAPI CreateMenu(void)
{
    return Publish(NewMenu(true));
}

HMENU WINAPI CreatePopupMenu(void)
{
    return Publish(NewMenu(false));
}

BOOL WINAPI IsMenu(HMENU hMenu)
{
    return LookupMenu(hMenu) != nullptr;
}

BOOL WINAPI DestroyMenu(HMENU hMenu)
{
    std::unique_ptr<MenuObject> menu;
    std::lock_guard lock(g_menuLock);
    MenuObject* object = LookupMenu(hMenu);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    UnregisterTree(object);
    if (MenuObject* parent = object->parent) {
        // A pop-up destroyed on its own leaves its item behind as a plain one.
        for (MenuItem& item : parent->items)
            if (item.popup.get() == object) {
                menu = std::move(item.popup);
                item.flags &= ~MF_POPUP;
            }
    } else {
        menu.reset(object);
    }
    return TRUE;
}

BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                        LPCSTR lpNewItem)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* menu = Check(hMenu);
    if (menu == nullptr)
        return FALSE;
    size_t at = menu->items.size();
    if (uFlags & MF_BYPOSITION) {
        if (uPosition < menu->items.size())
            at = uPosition;
    } else if (uPosition != static_cast<UINT>(-1)) {
        for (size_t i = 0; i < menu->items.size(); ++i)
            if (menu->items[i].popup == nullptr && menu->items[i].id == uPosition)
                at = i;
    }
    MenuItem item;
    if (!MakeItem(menu, uFlags, uIDNewItem, lpNewItem, &item))
        return FALSE;
    menu->items.insert(menu->items.begin() + static_cast<long>(at), std::move(item));
    return TRUE;
}

BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem)
{
    return InsertMenuA(hMenu, static_cast<UINT>(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return Remove(hMenu, uPosition, uFlags, true);
}

BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags)
{
    return Remove(hMenu, uPosition, uFlags, false);
}

// The item's content and state become what uFlags says (state bits not given are
// cleared); a pop-up the item opened is destroyed unless it is the one given again.
BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                        LPCSTR lpNewItem)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* owner = nullptr;
    MenuItem* item = FindMenuItem(hMnu, uPosition, uFlags, &owner);
    if (item == nullptr) {
        SetLastError(LookupMenu(hMnu) == nullptr ? ERROR_INVALID_MENU_HANDLE
                                                 : ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    std::unique_ptr<MenuObject> old = std::move(item->popup);
    bool samePopup = (uFlags & MF_POPUP) && old != nullptr &&
                     old->Handle() == reinterpret_cast<HMENU>(uIDNewItem);
    if (samePopup)
        old->parent = nullptr;
    MenuItem replacement;
    if (!MakeItem(owner, uFlags, uIDNewItem, lpNewItem, &replacement)) {
        if (old != nullptr)
            old->parent = owner;
        item->popup = std::move(old);
        return FALSE;
    }
    if (samePopup)
        old.release();  // the replacement owns it now
    else if (old != nullptr)
        UnregisterTree(old.get());
    *item = std::move(replacement);
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* menu = LookupMenu(hMenu);
    if (menu == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size() ||
        menu->items[nPos].popup == nullptr)
        return nullptr;
    return menu->items[nPos].popup->Handle();
}

int WINAPI GetMenuItemCount(HMENU hMenu)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* menu = Check(hMenu);
    return menu != nullptr ? static_cast<int>(menu->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* menu = LookupMenu(hMenu);
    if (menu == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= menu->items.size() ||
        menu->items[nPos].popup != nullptr)
        return static_cast<UINT>(-1);
    return menu->items[nPos].id;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags)
{
    std::lock_guard lock(g_menuLock);
    MenuItem* item = FindMenuItem(hMenu, uId, uFlags, nullptr);
    if (item == nullptr)
        return static_cast<UINT>(-1);
    UINT state = item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT |
                                MF_MENUBREAK | MF_MENUBARBREAK);
    if (item->IsSeparator())
        state |= MF_SEPARATOR;
    if (item->popup != nullptr)
        state |= MF_POPUP | (static_cast<UINT>(item->popup->items.size()) << 8);
    return state;
}

int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags)
{
    std::lock_guard lock(g_menuLock);
    MenuItem* item = FindMenuItem(hMenu, uIDItem, flags, nullptr);
    if (item == nullptr)
        return 0;
    if (lpString == nullptr || cchMax <= 0)
        return static_cast<int>(item->text.size());
    size_t copied = std::min(item->text.size(), static_cast<size_t>(cchMax) - 1);
    memcpy(lpString, item->text.data(), copied);
    lpString[copied] = '\0';
    return static_cast<int>(copied);
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    std::lock_guard lock(g_menuLock);
    MenuItem* item = FindMenuItem(hMenu, uIDEnableItem, uEnable, nullptr);
    if (item == nullptr)
        return -1;
    UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags =
        (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    std::lock_guard lock(g_menuLock);
    MenuItem* item = FindMenuItem(hMenu, uIDCheckItem, uCheck, nullptr);
    if (item == nullptr)
        return static_cast<DWORD>(-1);
    DWORD previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return previous;
}

BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* menu = Check(hMenu);
    if (menu == nullptr)
        return FALSE;
    MenuItem* chosen = nullptr;
    if (uItem != static_cast<UINT>(-1)) {
        for (size_t i = 0; i < menu->items.size() && chosen == nullptr; ++i) {
            MenuItem& item = menu->items[i];
            if (fByPos ? i == uItem
                       : (item.popup == nullptr && item.id == uItem && !item.IsSeparator()))
                chosen = &item;
        }
        if (chosen == nullptr) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    }
    for (MenuItem& item : menu->items)
        item.flags &= ~MF_DEFAULT;
    if (chosen != nullptr)
        chosen->flags |= MF_DEFAULT;
    return TRUE;
}

UINT WINAPI GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags)
{
    std::lock_guard lock(g_menuLock);
    MenuObject* menu = Check(hMenu);
    if (menu == nullptr)
        return static_cast<UINT>(-1);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& item = menu->items[i];
        if (!(item.flags & MF_DEFAULT))
            continue;
        if (!item.IsEnabled() && !(gmdiFlags & GMDI_USEDISABLED))
            return static_cast<UINT>(-1);
        if ((gmdiFlags & GMDI_GOINTOPOPUPS) && item.popup != nullptr) {
            UINT inner = GetMenuDefaultItem(item.popup->Handle(), fByPos, gmdiFlags);
            if (inner != static_cast<UINT>(-1))
                return inner;
        }
        if (fByPos)
            return static_cast<UINT>(i);
        return item.popup != nullptr ? static_cast<UINT>(-1) : item.id;
    }
    return static_cast<UINT>(-1);
}
