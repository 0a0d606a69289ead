// Menus: a tree of items (text, command, MF_* state, pop-ups) behind menu handles, as
// loaded from menu resources or built with CreateMenu/AppendMenu. Every menu of a tree,
// pop-ups included, has a handle of its own; destroying a menu destroys its pop-ups.
// Showing and tracking them is in MenuTracking.cpp and MenuBar.cpp.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct MenuObject;

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_DEFAULT...
    std::unique_ptr<MenuObject> popup;

    bool IsSeparator() const
    {
        return (flags & MF_SEPARATOR) || (popup == nullptr && id == 0 && text.empty());
    }
    bool IsEnabled() const { return !(flags & (MF_GRAYED | MF_DISABLED)); }
};

struct MenuObject {
    std::vector<MenuItem> items;
    MenuObject* parent = nullptr;  // the menu whose item opens this one
    bool bar = false;              // made by CreateMenu or loaded as a window's menu bar

    HMENU Handle() { return reinterpret_cast<HMENU>(this); }
};

// The menu behind a handle, or null.
MenuObject* LookupMenu(HMENU menu);
// Parses a menu template (the classic MENUITEMTEMPLATE layout); null when malformed.
HMENU LoadMenuFromTemplate(const void* data, DWORD size);
// The item of a menu by position or by command (searching pop-ups too, as Windows does);
// *owner receives the menu that holds it. Null when there is none.
MenuItem* FindMenuItem(HMENU menu, UINT item, UINT flags, MenuObject** owner);
// The mnemonic of an item's text (the character after a single '&'), lower case; 0 if none.
char MenuMnemonic(const std::string& text);

}  // namespace platform

// Named unqualified by tests outside user32's own until they name the namespace.
using platform::LoadMenuFromTemplate;
using platform::LookupMenu;
using platform::MenuObject;
