// The list view's input: a press selects and focuses the item under the pointer (with
// Ctrl and Shift in multiple selection), a release sends NM_CLICK and a double click
// NM_DBLCLK; keys go to the parent first as LVN_KEYDOWN, then the arrows, Home, End,
// Page Up and Page Down move the selection; the wheel scrolls; the focus comes and goes
// with NM_SETFOCUS and NM_KILLFOCUS. With LVS_EX_INFOTIP the pointer over a cell whose text
// is cut off gives the list's tooltip that whole text (sub-item 0 asks the parent with
// LVN_GETINFOTIP first).
#include "platform/comctl32/ListView.h"

#include "platform/comctl32/WideText.h"

#include <algorithm>

namespace platform {
namespace {

POINT PointOf(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

UINT KeyFlags()
{
    UINT flags = 0;
    if (GetKeyState(VK_MENU) < 0)
        flags |= LVKF_ALT;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= LVKF_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= LVKF_SHIFT;
    return flags;
}

bool MultipleSelection(HWND hwnd)
{
    return !(ListStyle(hwnd) & LVS_SINGLESEL);
}

void NotifyActivation(HWND hwnd, UINT code, int item, int subItem, POINT point)
{
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = point;
    nm.uKeyFlags = KeyFlags();
    NotifyParent(hwnd, code, &nm.hdr);
}

// The item a press chooses: one under the pointer in column 0, or anywhere on its row
// with LVS_EX_FULLROWSELECT; subItem receives the column under the pointer.
int ItemAt(HWND hwnd, const ListViewState* s, POINT point, int* subItem)
{
    LVHITTESTINFO hit{};
    hit.pt = point;
    int item = HitTest(hwnd, s, &hit, true);
    *subItem = item >= 0 ? hit.iSubItem : -1;
    if (item >= 0 && hit.iSubItem != 0 && !(s->exStyle & LVS_EX_FULLROWSELECT))
        return -1;
    return item;
}

void ChooseWithMouse(HWND hwnd, int item, WPARAM keys)
{
    bool multiple = MultipleSelection(hwnd);
    if (item < 0) {
        if (!(multiple && (keys & (MK_CONTROL | MK_SHIFT))))
            ChangeState(hwnd, -1, 0, LVIS_SELECTED);
        return;
    }
    if (multiple && (keys & MK_SHIFT)) {
        SelectRange(hwnd, item);
    } else if (multiple && (keys & MK_CONTROL)) {
        ListViewState* s = ListState(hwnd);
        UINT selected = s->items[item].state & LVIS_SELECTED;
        ChangeState(hwnd, item, (selected ^ LVIS_SELECTED) | LVIS_FOCUSED,
                    LVIS_SELECTED | LVIS_FOCUSED);
        if ((s = ListState(hwnd)) != nullptr)
            s->anchor = item;
    } else {
        SelectOnly(hwnd, item);
    }
}

void RelayToTip(HWND hwnd, const ListViewState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (s->tooltip == nullptr || !(s->exStyle & LVS_EX_INFOTIP))
        return;
    POINT screen = PointOf(lParam);
    ClientToScreen(hwnd, &screen);
    MSG relayed{hwnd, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), screen};
    SendMessageA(s->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

// Sub-item 0's tip: the parent may add to the item's text (given when it is cut off) or
// replace it, in the form of notifications it takes.
std::string AskInfoTip(HWND hwnd, const ListViewState* s, int item, const std::string& cutText,
                       bool cut)
{
    if (s->unicodeParent) {
        std::u16string buffer(INFOTIPSIZE, u'\0');
        CopyText(Widen(cutText), buffer.data(), INFOTIPSIZE);
        NMLVGETINFOTIPW nm{};
        nm.dwFlags = cut ? 0 : LVGIT_UNFOLDED;
        nm.pszText = buffer.data();
        nm.cchTextMax = INFOTIPSIZE;
        nm.iItem = item;
        NotifyParent(hwnd, LVN_GETINFOTIPW, &nm.hdr);
        buffer[INFOTIPSIZE - 1] = u'\0';
        return Narrow(buffer.data());
    }
    std::string buffer(INFOTIPSIZE, '\0');
    CopyText(cutText, buffer.data(), INFOTIPSIZE);
    NMLVGETINFOTIPA nm{};
    nm.dwFlags = cut ? 0 : LVGIT_UNFOLDED;
    nm.pszText = buffer.data();
    nm.cchTextMax = INFOTIPSIZE;
    nm.iItem = item;
    NotifyParent(hwnd, LVN_GETINFOTIPA, &nm.hdr);
    buffer[INFOTIPSIZE - 1] = '\0';
    return buffer.c_str();
}

std::string TipText(HWND hwnd, const ListViewState* s, int item, int column)
{
    const std::string& text = s->items[item].Text(s->columns[column].subItem);
    RECT area = CellTextArea(hwnd, s, item, column);
    bool cut = TextExtent(ControlFont(s), text).cx > area.right - area.left;
    if (column == 0)
        return AskInfoTip(hwnd, s, item, cut ? text : std::string(), cut);
    return cut ? text : std::string();
}

void SetTipText(const ListViewState* s, HWND hwnd, const std::string& text)
{
    if (s->tooltip == nullptr)
        return;
    SendMessageA(s->tooltip, TTM_POP, 0, 0);
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
    std::string copy = text;
    tool.lpszText = copy.data();
    SendMessageA(s->tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The pointer moved to another cell: the tip follows it.
void FollowPointer(HWND hwnd, ListViewState* s, POINT point)
{
    if (!(s->exStyle & LVS_EX_INFOTIP))
        return;
    LVHITTESTINFO hit{};
    hit.pt = point;
    int item = HitTest(hwnd, s, &hit, true);
    int column = item >= 0 ? hit.iSubItem : -1;
    if (item == s->tipItem && column == s->tipSubItem)
        return;
    s->tipItem = item;
    s->tipSubItem = column;
    std::string text = item >= 0 ? TipText(hwnd, s, item, column) : std::string();
    if ((s = ListState(hwnd)) != nullptr)
        SetTipText(s, hwnd, text);
}

// The item a key moves the focus to, or -1 for a key that moves nothing.
int KeyTarget(HWND hwnd, const ListViewState* s, UINT vk)
{
    int count = ItemCount(s);
    int focus = FocusedItem(s);
    int page = RowsPerPage(hwnd, s);
    switch (vk) {
    case VK_UP: return focus < 0 ? 0 : std::max(0, focus - 1);
    case VK_DOWN: return focus < 0 ? 0 : std::min(count - 1, focus + 1);
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    case VK_PRIOR:
        // First to the top row shown, then a page further.
        if (focus != s->top)
            return std::clamp(s->top, 0, count - 1);
        return std::max(0, focus - page + 1);
    case VK_NEXT: {
        int bottom = std::min(count - 1, s->top + page - 1);
        if (focus != bottom)
            return bottom;
        return std::min(count - 1, focus + page - 1);
    }
    default: return -1;
    }
}

void MoveWithKey(HWND hwnd, int target)
{
    bool multiple = MultipleSelection(hwnd);
    if (multiple && GetKeyState(VK_SHIFT) < 0)
        SelectRange(hwnd, target);
    else if (multiple && GetKeyState(VK_CONTROL) < 0)
        ChangeState(hwnd, target, LVIS_FOCUSED, LVIS_FOCUSED);
    else
        SelectOnly(hwnd, target);
    if (ListViewState* s = ListState(hwnd))
        EnsureVisible(hwnd, s, target, false);
}

void SpaceKey(HWND hwnd, const ListViewState* s)
{
    int focus = FocusedItem(s);
    if (focus < 0)
        return;
    if (MultipleSelection(hwnd) && GetKeyState(VK_CONTROL) < 0)
        ChangeState(hwnd, focus, (s->items[focus].state & LVIS_SELECTED) ^ LVIS_SELECTED,
                    LVIS_SELECTED);
    else
        SelectOnly(hwnd, focus);
}

}  // namespace

void AddTipTool(HWND hwnd, const ListViewState* s)
{
    if (s->tooltip == nullptr)
        return;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_TRANSPARENT;
    tool.hwnd = hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
    char empty[] = "";
    tool.lpszText = empty;
    SendMessageA(s->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT OnButtonDown(HWND hwnd, ListViewState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RelayToTip(hwnd, s, msg, wParam, lParam);
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    if ((s = ListState(hwnd)) == nullptr)
        return 0;
    POINT point = PointOf(lParam);
    int subItem = -1;
    int item = ItemAt(hwnd, s, point, &subItem);
    bool right = msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK;
    if (right) {
        if (item < 0 || !(s->items[item].state & LVIS_SELECTED))
            ChooseWithMouse(hwnd, item, 0);
    } else {
        ChooseWithMouse(hwnd, item, wParam);
    }
    if ((s = ListState(hwnd)) == nullptr)
        return 0;
    bool doubleClick = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
    s->pressing = !doubleClick;
    s->pressItem = item;
    s->pressSubItem = subItem;
    s->pressPoint = point;
    if (s->pressing)
        SetCapture(hwnd);
    if (doubleClick) {
        NotifyActivation(hwnd, right ? NM_RDBLCLK : NM_DBLCLK, item, subItem, point);
        if (!right && item >= 0)
            NotifyActivation(hwnd, LVN_ITEMACTIVATE, item, subItem, point);
    }
    return 0;
}

LRESULT OnButtonUp(HWND hwnd, ListViewState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    RelayToTip(hwnd, s, msg, wParam, lParam);
    if (!s->pressing)
        return 0;
    s->pressing = false;
    int item = s->pressItem, subItem = s->pressSubItem;
    POINT point = s->pressPoint;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    NotifyActivation(hwnd, msg == WM_RBUTTONUP ? NM_RCLICK : NM_CLICK, item, subItem, point);
    return 0;
}

LRESULT OnMouseMove(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM lParam)
{
    FollowPointer(hwnd, s, PointOf(lParam));
    if ((s = ListState(hwnd)) != nullptr)
        RelayToTip(hwnd, s, WM_MOUSEMOVE, wParam, lParam);
    return 0;
}

LRESULT OnCaptureChanged(HWND hwnd, ListViewState* s, LPARAM lParam)
{
    if (reinterpret_cast<HWND>(lParam) != hwnd)
        s->pressing = false;
    return 0;
}

LRESULT OnKeyDown(HWND hwnd, ListViewState* s, WPARAM wParam, LPARAM)
{
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(wParam);
    NotifyParent(hwnd, LVN_KEYDOWN, &nm.hdr);
    if ((s = ListState(hwnd)) == nullptr || ItemCount(s) == 0)
        return 0;
    UINT vk = static_cast<UINT>(wParam);
    if (vk == VK_SPACE) {
        SpaceKey(hwnd, s);
        return 0;
    }
    if (vk == VK_RETURN) {
        NotifyParent(hwnd, NM_RETURN);
        if ((s = ListState(hwnd)) != nullptr && FocusedItem(s) >= 0)
            NotifyActivation(hwnd, LVN_ITEMACTIVATE, FocusedItem(s), 0, POINT{});
        return 0;
    }
    int target = KeyTarget(hwnd, s, vk);
    if (target >= 0)
        MoveWithKey(hwnd, target);
    return 0;
}

LRESULT OnMouseWheel(HWND hwnd, ListViewState* s, WPARAM wParam)
{
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (lines == 0)
        return 0;
    s->wheelRemainder += GET_WHEEL_DELTA_WPARAM(wParam);
    int rows = s->wheelRemainder * static_cast<int>(lines) / WHEEL_DELTA;
    if (rows == 0)
        return 0;
    s->wheelRemainder -= rows * WHEEL_DELTA / static_cast<int>(lines);
    ScrollTo(hwnd, s, s->top - rows);
    return 0;
}

LRESULT OnFocus(HWND hwnd, ListViewState* s, bool gained)
{
    s->focused = gained;
    Invalidate(hwnd, s, nullptr);
    NotifyParent(hwnd, gained ? NM_SETFOCUS : NM_KILLFOCUS);
    return 0;
}

}  // namespace platform
