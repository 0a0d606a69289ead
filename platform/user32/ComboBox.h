// The COMBOBOX class's shared record: the items, the selection and the drop-down state,
// read by the combo box window and by its pop-up list window (ComboList.cpp).
#pragma once

#include "platform/user32/ControlKit.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

struct ComboItem {
    std::string text;
    ULONG_PTR data = 0;
};

// The combo box's record in its control slot; the font is the one WM_SETFONT gave.
struct ComboState : ControlState {
    HWND combo = nullptr;
    HWND edit = nullptr;  // the edit part (CBS_DROPDOWN, CBS_SIMPLE); null for CBS_DROPDOWNLIST
    WNDPROC editProc = nullptr;  // the edit part's procedure before the combo box subclassed it
    HWND list = nullptr;         // the pop-up list window, hidden while closed
    std::vector<ComboItem> items;
    int selection = CB_ERR;
    int selectionAtDrop = CB_ERR;  // restored when the open list is cancelled
    int announced = CB_ERR;        // the selection last told with CBN_SELCHANGE while open
    int topIndex = 0;              // first item shown in the list
    int droppedHeight = 0;         // window height given at creation: the box and its open list
    int minimumWidth = 0;          // CB_SETDROPPEDWIDTH
    int itemHeight = 0;            // list items
    int fieldHeight = 0;           // the selection field
    bool dropped = false;
    bool focused = false;
    bool extendedUi = false;
    bool settingEditText = false;  // the combo box itself is changing the edit text
};

// The record of a combo box window, or null.
ComboState* ComboStateOf(HWND combo);
// Item rectangles and hit testing of the open list, in the list's client coordinates.
int ComboListVisibleItems(const ComboState* s);
int ComboListItemAt(const ComboState* s, HWND list, POINT client);  // CB_ERR when none
bool ComboListHasScrollBar(const ComboState* s);
// Places and shows the list below the box (again when its items or width change).
void ShowComboList(ComboState* s);
// Ends the open list: ok chooses the highlighted item, otherwise the selection before
// opening comes back.
void CloseComboList(ComboState* s, bool ok);
// Moves the selection as keyboard or mouse picks an item, with CBN_SELCHANGE.
void SelectComboItem(ComboState* s, int index, bool notify);

}  // namespace platform
