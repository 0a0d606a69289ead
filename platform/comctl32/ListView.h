// The list view's record and what its files share: items and columns
// (ListViewItems.cpp), the geometry of rows and cells and the scrolling
// (ListViewLayout.cpp), the vertical scroll bar it keeps in its non-client area
// (ListViewScrollBar.cpp), painting with custom draw (ListViewPaint.cpp), and mouse,
// keyboard and info tips (ListViewInput.cpp). Only report view is laid out; the record is
// used on the window's own thread.
#pragma once

#include "platform/user32/ControlKit.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace platform {

constexpr int kTextMargin = 6;   // either side of a sub-item's text
constexpr int kLabelMargin = 2;  // left of column 0's text, after the image

struct ListItem {
    std::vector<std::string> texts;  // by sub-item; a missing one is empty
    int image = 0;
    UINT state = 0;
    LPARAM param = 0;
    int indent = 0;

    const std::string& Text(int subItem) const;
};

struct ListColumn {
    int format = LVCFMT_LEFT;
    int subItem = 0;  // the sub-item whose texts the column shows
    int image = 0;
};

// A column as laid out: its index and its horizontal extent in client coordinates.
struct ColumnSpan {
    int column;
    int left;
    int right;
};

// The thumb of the scroll bar while the user drags it.
struct ThumbDrag {
    bool active = false;
    int grab = 0;      // pointer minus the thumb's top, in window coordinates
    int position = 0;  // the top row the thumb stands for
};

struct ListViewState : ControlState {
    HWND header = nullptr;
    HWND tooltip = nullptr;
    bool ownTooltip = false;     // the list created the tooltip and destroys it
    bool unicodeParent = false;  // the parent takes the wide notifications
    std::vector<ListItem> items;
    std::vector<ListColumn> columns;  // by column index, as the header's items
    DWORD exStyle = 0;
    HIMAGELIST images[3] = {};  // by LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
    COLORREF background = 0;
    COLORREF textColor = 0;
    COLORREF textBackground = 0;
    int top = 0;  // the first row shown
    int rowHeight = 16;
    int headerHeight = 0;
    bool focused = false;   // the control has the keyboard focus
    bool redraw = true;     // WM_SETREDRAW
    int anchor = -1;        // where a Shift range begins
    bool pressing = false;  // the left button went down in the list and is still down
    int pressItem = -1;
    int pressSubItem = -1;
    POINT pressPoint{};
    int wheelRemainder = 0;
    ThumbDrag thumb;
    RECT drawnThumb{};  // the thumb as last drawn, so an unchanged bar is not drawn again
    int tipItem = -1;   // the cell the info tip was last made for
    int tipSubItem = -1;
};

ListViewState* ListState(HWND hwnd);
LONG ListStyle(HWND hwnd);
bool ValidItem(const ListViewState* s, int item);
int ItemCount(const ListViewState* s);
// The small image list when the list draws images, else null.
HIMAGELIST SmallImages(const ListViewState* s);
// Invalidates the control unless WM_SETREDRAW switched drawing off.
void Invalidate(HWND hwnd, const ListViewState* s, const RECT* area);

// ---- ListViewItems.cpp ----

LRESULT InsertItem(HWND hwnd, ListViewState* s, const LVITEMA* item);
LRESULT DeleteItem(HWND hwnd, ListViewState* s, int item);
LRESULT DeleteAllItems(HWND hwnd, ListViewState* s);
LRESULT GetItem(const ListViewState* s, LVITEMA* item);
LRESULT SetItem(HWND hwnd, ListViewState* s, const LVITEMA* item);
LRESULT GetItemText(const ListViewState* s, int item, LVITEMA* text);
LRESULT SetItemText(HWND hwnd, ListViewState* s, int item, const LVITEMA* text);
LRESULT GetNextItem(const ListViewState* s, int start, UINT flags);
LRESULT SelectedCount(const ListViewState* s);
int FocusedItem(const ListViewState* s);
// Changes the masked state bits of an item (-1: every item) with LVN_ITEMCHANGING and
// LVN_ITEMCHANGED, keeping one focused item and, with LVS_SINGLESEL, one selected item.
bool ChangeState(HWND hwnd, int item, UINT state, UINT mask);
// Makes an item the only selected one and the focused one (mouse and keyboard choice).
void SelectOnly(HWND hwnd, int item);
// Selects the items from the anchor to item and no others, and focuses item.
void SelectRange(HWND hwnd, int item);
LRESULT SortItems(HWND hwnd, ListViewState* s, PFNLVCOMPARE compare, LPARAM param, bool byIndex);

LRESULT InsertColumn(HWND hwnd, ListViewState* s, int column, const LVCOLUMNA* source);
LRESULT DeleteColumn(HWND hwnd, ListViewState* s, int column);
LRESULT GetColumn(const ListViewState* s, int column, LVCOLUMNA* out);
LRESULT SetColumn(HWND hwnd, ListViewState* s, int column, const LVCOLUMNA* source);
int ColumnWidth(const ListViewState* s, int column);
LRESULT SetColumnWidth(HWND hwnd, ListViewState* s, int column, int width);
// The width of a text as the list shows it in a cell, with the cell's margins.
int CellTextWidth(const ListViewState* s, const std::string& text);

// ---- ListViewLayout.cpp ----

// Recomputes the row height from the font and the small images.
void MeasureRows(ListViewState* s);
// Places the header along the top of the client area.
void LayoutHeader(HWND hwnd, ListViewState* s);
// The client area below the header, where the rows are.
RECT RowsArea(HWND hwnd, const ListViewState* s);
// The rows that fit whole in the rows area (at least 1).
int RowsPerPage(HWND hwnd, const ListViewState* s);
RECT RowRect(HWND hwnd, const ListViewState* s, int item);
// The columns in display order with their extents.
std::vector<ColumnSpan> ColumnSpans(const ListViewState* s);
// The cell rectangle of a column of a row; a column that is not laid out gives an empty
// rectangle.
RECT CellRect(HWND hwnd, const ListViewState* s, int item, int column);
// The rectangle of the image and of the label in column 0.
RECT IconRect(HWND hwnd, const ListViewState* s, int item);
RECT LabelRect(HWND hwnd, const ListViewState* s, int item);
// Where a cell's text goes: after the image and the label margin in column 0, inside the
// text margins elsewhere.
RECT CellTextArea(HWND hwnd, const ListViewState* s, int item, int column);
LRESULT GetItemRect(HWND hwnd, const ListViewState* s, int item, RECT* rect);
LRESULT GetSubItemRect(HWND hwnd, const ListViewState* s, int item, RECT* rect);
// Fills the hit test record (LVM_HITTEST and LVM_SUBITEMHITTEST); answers the item or -1.
int HitTest(HWND hwnd, const ListViewState* s, LVHITTESTINFO* info, bool subItems);
int MaxTop(HWND hwnd, const ListViewState* s);
// Scrolls so that row newTop is first, moving what stays visible instead of repainting it.
void ScrollTo(HWND hwnd, ListViewState* s, int newTop);
LRESULT EnsureVisible(HWND hwnd, ListViewState* s, int item, bool partialOk);
void InvalidateItem(HWND hwnd, const ListViewState* s, int item);
// After the rows or the size changed: shows or hides the scroll bar and keeps the top
// row in range.
void UpdateScrolling(HWND hwnd, ListViewState* s);

// ---- ListViewScrollBar.cpp ----

LRESULT OnNcCalcSize(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT OnNcHitTest(HWND hwnd, LPARAM lParam);
LRESULT OnNcPaint(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT OnNcButtonDown(HWND hwnd, ListViewState* s, WPARAM hit, LPARAM lParam);
// The thumb drag while the list has the capture for it; false when no drag runs.
bool DragThumb(HWND hwnd, ListViewState* s, UINT msg, LPARAM lParam);
LRESULT OnVScroll(HWND hwnd, ListViewState* s, WPARAM wParam);
// Draws the scroll bar now when its thumb moved or changed size.
void PaintScrollBar(HWND hwnd, ListViewState* s);

// ---- ListViewPaint.cpp ----

void Paint(HWND hwnd, ListViewState* s, HDC hdc);
LRESULT EraseBackground(HWND hwnd, const ListViewState* s, HDC hdc);

// ---- ListViewInput.cpp ----

LRESULT OnButtonDown(HWND hwnd, ListViewState* s, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OnButtonUp(HWND hwnd, ListViewState* s, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OnMouseMove(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM lParam);
LRESULT OnCaptureChanged(HWND hwnd, ListViewState* s, LPARAM lParam);
LRESULT OnKeyDown(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM lParam);
LRESULT OnMouseWheel(HWND hwnd, ListViewState* s, WPARAM wParam);
LRESULT OnFocus(HWND hwnd, ListViewState* s, bool gained);
// Gives the tooltip the list's tool (at creation and after LVM_SETTOOLTIPS).
void AddTipTool(HWND hwnd, const ListViewState* s);

}  // namespace platform
