// Menus as loaded from menu resources: a tree of items (text, command, flags, pop-ups).
// Showing and tracking menus comes with the menu support; this holds what they read.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct MenuObject;

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;  // MF_* of the template (MF_POPUP, MF_SEPARATOR, MF_GRAYED...)
    std::unique_ptr<MenuObject> popup;
};

struct MenuObject {
    std::vector<MenuItem> items;
};

// The menu behind a handle, or null.
MenuObject* LookupMenu(HMENU menu);
// Parses a menu template (the classic MENUITEMTEMPLATE layout); null when malformed.
HMENU LoadMenuFromTemplate(const void* data, DWORD size);
