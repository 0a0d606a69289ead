// The COMBOBOX class: a drop-down with an edit part (CBS_DROPDOWN) or a drop-down list
// (CBS_DROPDOWNLIST), sorted insertion (CBS_SORT), item data, the CB_* messages and the
// CBN_* notifications. The edit part is a real EDIT child window, subclassed so that the
// list keys reach the combo box; the open list is a pop-up window (ComboList.cpp).
#include "platform/user32/ComboBox.h"

#include "platform/user32/WindowClass.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace platform {
namespace {

constexpr int kEditId = 1001;
constexpr int kEdge = 2;

LONG Style(HWND hwnd)
{
    return GetWindowLongA(hwnd, GWL_STYLE);
}

bool IsDropDownList(HWND hwnd)
{
    return (Style(hwnd) & 3) == CBS_DROPDOWNLIST;
}

void Notify(ComboState* s, WORD code)
{
    NotifyCommand(s->combo, code);
}

void MeasureFont(ComboState* s)
{
    s->itemHeight = std::max<int>(1, FontMetrics(ControlFont(s)).tmHeight);
    s->fieldHeight = s->itemHeight + 2;
}

int BoxHeight(const ComboState* s)
{
    return s->fieldHeight + 2 * kEdge + 2;
}

RECT ButtonRect(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    int width = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{client.right - kEdge - width, kEdge, client.right - kEdge, client.bottom - kEdge};
}

RECT FieldRect(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    RECT button = ButtonRect(hwnd);
    return RECT{kEdge + 1, kEdge + 1, button.left - 1, client.bottom - kEdge - 1};
}

// Keeps the box at the height of its selection field and the edit part over the field.
void Layout(ComboState* s)
{
    RECT r;
    GetWindowRect(s->combo, &r);
    if (r.bottom - r.top != BoxHeight(s))
        SetWindowPos(s->combo, nullptr, 0, 0, r.right - r.left, BoxHeight(s),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (s->edit != nullptr) {
        RECT field = FieldRect(s->combo);
        MoveWindow(s->edit, field.left, field.top, field.right - field.left,
                   field.bottom - field.top, TRUE);
    }
}

void SetEditText(ComboState* s, const std::string& text)
{
    if (s->edit == nullptr)
        return;
    s->settingEditText = true;
    SetWindowTextA(s->edit, text.c_str());
    s->settingEditText = false;
    if (s->focused)
        SendMessageA(s->edit, EM_SETSEL, 0, -1);
}

void ShowSelectionText(ComboState* s)
{
    if (s->edit != nullptr)
        SetEditText(s, s->selection >= 0 ? s->items[s->selection].text : std::string());
    Redraw(s->combo);
}

int ItemCount(const ComboState* s)
{
    return static_cast<int>(s->items.size());
}

void ListChanged(ComboState* s)
{
    if (s->selection >= ItemCount(s))
        s->selection = CB_ERR;
    int visible = ComboListVisibleItems(s);
    s->topIndex = std::max(0, std::min(s->topIndex, ItemCount(s) - visible));
    if (s->list != nullptr && s->dropped)
        Redraw(s->list);
    Redraw(s->combo);
}

int Find(ComboState* s, int after, LPCSTR text, bool exact)
{
    if (text == nullptr)
        return CB_ERR;
    int count = ItemCount(s);
    size_t length = strlen(text);
    int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int n = 0; n < count; ++n) {
        int i = (start + n) % count;
        const std::string& item = s->items[i].text;
        if (exact ? lstrcmpiA(item.c_str(), text) == 0
                  : (item.size() >= length && strncasecmp(item.c_str(), text, length) == 0))
            return i;
    }
    return CB_ERR;
}

int Insert(ComboState* s, int index, LPCSTR text)
{
    ComboItem item;
    item.text = text != nullptr ? text : "";
    if (index < 0 || index > ItemCount(s))
        index = ItemCount(s);
    s->items.insert(s->items.begin() + index, std::move(item));
    if (s->selection >= index)
        ++s->selection;
    ListChanged(s);
    return index;
}

// Sorted position: after every item that compares less or equal, ignoring case.
int SortedIndex(ComboState* s, LPCSTR text)
{
    auto at = std::upper_bound(s->items.begin(), s->items.end(), text != nullptr ? text : "",
                               [](LPCSTR value, const ComboItem& item) {
                                   return lstrcmpiA(value, item.text.c_str()) < 0;
                               });
    return static_cast<int>(at - s->items.begin());
}

int Delete(ComboState* s, int index)
{
    if (index < 0 || index >= ItemCount(s))
        return CB_ERR;
    s->items.erase(s->items.begin() + index);
    if (s->selection == index)
        s->selection = CB_ERR;
    else if (s->selection > index)
        --s->selection;
    ListChanged(s);
    if (s->dropped)
        ShowComboList(s);
    return ItemCount(s);
}

void ResetContent(ComboState* s)
{
    s->items.clear();
    s->selection = CB_ERR;
    s->topIndex = 0;
    SetEditText(s, "");
    ListChanged(s);
    if (s->dropped)
        ShowComboList(s);
}

void Toggle(ComboState* s)
{
    if (s->dropped)
        CloseComboList(s, true);
    else
        SendMessageA(s->combo, CB_SHOWDROPDOWN, TRUE, 0);
}

// The keys of the box and of its edit part; true when the key was used.
bool KeyDown(ComboState* s, WPARAM vk, bool alt)
{
    int count = ItemCount(s);
    int current = s->selection;
    switch (vk) {
    case VK_F4:
        if (alt)
            return false;
        Toggle(s);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (alt) {
            Toggle(s);
            return true;
        }
        if (count == 0)
            return true;
        if (current < 0)
            current = vk == VK_DOWN ? 0 : count - 1;
        else
            current = std::clamp(current + (vk == VK_DOWN ? 1 : -1), 0, count - 1);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (count == 0)
            return true;
        current = std::clamp(std::max(current, 0) + (vk == VK_NEXT ? 1 : -1) *
                                                        std::max(1, ComboListVisibleItems(s) - 1),
                             0, count - 1);
        break;
    case VK_HOME:
    case VK_END:
        if (s->edit != nullptr && !s->dropped)
            return false;
        if (count == 0)
            return true;
        current = vk == VK_HOME ? 0 : count - 1;
        break;
    case VK_RETURN:
    case VK_ESCAPE:
        if (!s->dropped)
            return false;
        CloseComboList(s, vk == VK_RETURN);
        return true;
    default: return false;
    }
    if (current != s->selection)
        SelectComboItem(s, current, true);
    return true;
}

// A character typed into a drop-down list picks the next item that starts with it.
void TypeInList(ComboState* s, WPARAM ch)
{
    if (ch < 0x20)
        return;
    char prefix[2] = {static_cast<char>(ch), '\0'};
    int found = Find(s, s->selection, prefix, false);
    if (found != CB_ERR && found != s->selection)
        SelectComboItem(s, found, true);
}

bool WantsListKey(ComboState* s, const MSG* message)
{
    return s->dropped && message != nullptr && message->message == WM_KEYDOWN &&
           (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE);
}

// The edit part's procedure while it belongs to a combo box: the list keys go to the box.
LRESULT CALLBACK ComboEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = ComboStateOf(GetParent(hwnd));
    WNDPROC original = s != nullptr && s->editProc != nullptr ? s->editProc : EditProc;
    if (s != nullptr) {
        switch (msg) {
        case WM_KEYDOWN:
            if (wParam != VK_LEFT && wParam != VK_RIGHT && KeyDown(s, wParam, false))
                return 0;
            break;
        case WM_SYSKEYDOWN:
            if ((wParam == VK_UP || wParam == VK_DOWN) && KeyDown(s, wParam, true))
                return 0;
            break;
        case WM_CHAR:
            if (s->dropped && (wParam == '\r' || wParam == 0x1B))
                return 0;
            break;
        case WM_GETDLGCODE: {
            LRESULT code = CallWindowProcA(original, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
            if (WantsListKey(s, reinterpret_cast<MSG*>(lParam)))
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        default: break;
        }
    }
    return CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

void CreateParts(ComboState* s, const CREATESTRUCTA* cs)
{
    s->droppedHeight = cs->cy;
    MeasureFont(s);
    if (!IsDropDownList(s->combo)) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (cs->style & CBS_AUTOHSCROLL)
            editStyle |= ES_AUTOHSCROLL;
        if (cs->style & CBS_UPPERCASE)
            editStyle |= ES_UPPERCASE;
        if (cs->style & CBS_LOWERCASE)
            editStyle |= ES_LOWERCASE;
        s->edit = CreateWindowExA(0, "Edit", "", editStyle, 0, 0, 1, 1, s->combo,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)),
                                  cs->hInstance, nullptr);
        if (s->edit != nullptr)
            s->editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
                s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc)));
    }
    // The list finds its combo box from its creation parameter (ComboList.cpp).
    HWND root = GetAncestor(s->combo, GA_ROOT);
    s->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "",
                              WS_POPUP | WS_BORDER, 0, 0, 1, 1, root != s->combo ? root : nullptr,
                              nullptr, cs->hInstance, s->combo);
    Layout(s);
}

void Paint(ComboState* s, HDC hdc)
{
    HWND hwnd = s->combo;
    RECT client;
    GetClientRect(hwnd, &client);
    bool enabled = IsWindowEnabled(hwnd);
    FillRect(hdc, &client, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    RECT edge = client;
    DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT button = ButtonRect(hwnd);
    DrawFrameControl(hdc, &button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED : 0) |
                         (enabled ? 0 : DFCS_INACTIVE));
    if (s->edit != nullptr)
        return;
    RECT field = FieldRect(hwnd);
    bool highlight = s->focused && !s->dropped;
    if (highlight)
        FillRect(hdc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
    if (s->selection >= 0) {
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(!enabled    ? COLOR_GRAYTEXT
                                      : highlight ? COLOR_HIGHLIGHTTEXT
                                                  : COLOR_WINDOWTEXT));
        RECT text = field;
        text.left += 2;
        DrawTextA(hdc, s->items[s->selection].text.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (highlight)
        DrawFocusRect(hdc, &field);
}

void ButtonDown(ComboState* s, POINT point)
{
    RECT button = ButtonRect(s->combo);
    if (s->edit != nullptr && !PtInRect(&button, point)) {
        SetFocus(s->edit);
        return;
    }
    SetFocus(s->edit != nullptr ? s->edit : s->combo);
    Toggle(s);
}

void FocusGained(ComboState* s)
{
    if (s->focused)
        return;
    s->focused = true;
    if (s->edit != nullptr)
        SendMessageA(s->edit, EM_SETSEL, 0, -1);
    Redraw(s->combo);
    Notify(s, CBN_SETFOCUS);
}

void FocusLost(ComboState* s, HWND gaining)
{
    if (!s->focused || gaining == s->combo || gaining == s->edit ||
        (gaining != nullptr && gaining == s->list))
        return;
    if (s->dropped)
        CloseComboList(s, false);
    s->focused = false;
    if (s->edit != nullptr)
        SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    Redraw(s->combo);
    Notify(s, CBN_KILLFOCUS);
}

LRESULT EditNotification(ComboState* s, WORD code)
{
    switch (code) {
    case EN_SETFOCUS: FocusGained(s); break;
    case EN_KILLFOCUS: FocusLost(s, GetFocus()); break;
    case EN_CHANGE:
        if (!s->settingEditText)
            Notify(s, CBN_EDITCHANGE);
        break;
    case EN_UPDATE:
        if (!s->settingEditText)
            Notify(s, CBN_EDITUPDATE);
        break;
    default: break;
    }
    return 0;
}

LRESULT GetText(ComboState* s, WPARAM size, LPSTR buffer)
{
    if (s->edit != nullptr)
        return SendMessageA(s->edit, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer));
    if (buffer == nullptr || size == 0)
        return 0;
    std::string text = s->selection >= 0 ? s->items[s->selection].text : std::string();
    size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
    memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return static_cast<LRESULT>(copied);
}

LRESULT SetText(ComboState* s, LPCSTR text)
{
    if (s->edit != nullptr) {
        SetEditText(s, text != nullptr ? text : "");
        return TRUE;
    }
    int found = Find(s, -1, text, true);
    if (found == CB_ERR)
        return CB_ERR;
    s->selection = found;
    Redraw(s->combo);
    return TRUE;
}

LRESULT DroppedRect(ComboState* s, RECT* out)
{
    if (out == nullptr)
        return CB_ERR;
    RECT r;
    GetWindowRect(s->combo, &r);
    int width = std::max<int>(s->minimumWidth, r.right - r.left);
    int height = std::max(s->droppedHeight, BoxHeight(s) + s->itemHeight + 2);
    *out = RECT{r.left, r.top, r.left + width, r.top + height};
    return TRUE;
}

// The messages of the CB_ range.
LRESULT ComboMessage(ComboState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    int count = ItemCount(s);
    int index = static_cast<int>(wParam);
    bool valid = index >= 0 && index < count;
    auto text = reinterpret_cast<LPCSTR>(lParam);
    switch (msg) {
    case CB_ADDSTRING:
        return Insert(s, (Style(s->combo) & CBS_SORT) ? SortedIndex(s, text) : count, text);
    case CB_INSERTSTRING:
        if (index > count)
            return CB_ERR;
        return Insert(s, index, text);
    case CB_DELETESTRING: return Delete(s, index);
    case CB_RESETCONTENT: ResetContent(s); return CB_OKAY;
    case CB_GETCOUNT: return count;
    case CB_GETCURSEL: return s->selection;
    case CB_SETCURSEL:
        s->selection = valid ? index : CB_ERR;
        ShowSelectionText(s);
        if (s->dropped)
            Redraw(s->list);
        return valid ? index : CB_ERR;
    case CB_GETLBTEXT:
        if (!valid || lParam == 0)
            return CB_ERR;
        memcpy(reinterpret_cast<char*>(lParam), s->items[index].text.c_str(),
               s->items[index].text.size() + 1);
        return static_cast<LRESULT>(s->items[index].text.size());
    case CB_GETLBTEXTLEN: return valid ? static_cast<LRESULT>(s->items[index].text.size()) : CB_ERR;
    case CB_FINDSTRING: return Find(s, index, text, false);
    case CB_FINDSTRINGEXACT: return Find(s, index, text, true);
    case CB_SELECTSTRING: {
        int found = Find(s, index, text, false);
        if (found != CB_ERR) {
            s->selection = found;
            ShowSelectionText(s);
        }
        return found;
    }
    case CB_GETITEMDATA: return valid ? static_cast<LRESULT>(s->items[index].data) : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid)
            return CB_ERR;
        s->items[index].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case CB_GETITEMHEIGHT:
        if (index == -1)
            return s->fieldHeight;
        return index >= 0 && (index < count || count == 0) ? s->itemHeight : CB_ERR;
    case CB_SETITEMHEIGHT:
        if (lParam <= 0 || lParam > 255)
            return CB_ERR;
        if (index == -1)
            s->fieldHeight = static_cast<int>(lParam);
        else
            s->itemHeight = static_cast<int>(lParam);
        Layout(s);
        return CB_OKAY;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: return DroppedRect(s, reinterpret_cast<RECT*>(lParam));
    case CB_GETDROPPEDWIDTH: {
        RECT r;
        GetWindowRect(s->combo, &r);
        return std::max<int>(s->minimumWidth, r.right - r.left);
    }
    case CB_SETDROPPEDWIDTH:
        if (index < 0)
            return CB_ERR;
        s->minimumWidth = index;
        if (s->dropped)
            ShowComboList(s);
        return ComboMessage(s, CB_GETDROPPEDWIDTH, 0, 0);
    case CB_SHOWDROPDOWN:
        if (wParam && !s->dropped) {
            Notify(s, CBN_DROPDOWN);
            if (!IsWindow(s->combo) || s->dropped)
                return TRUE;
            s->selectionAtDrop = s->selection;
            s->announced = s->selection;
            s->dropped = true;
            ShowComboList(s);
            Redraw(s->combo);
        } else if (!wParam && s->dropped) {
            CloseComboList(s, false);
        }
        return TRUE;
    case CB_GETEDITSEL:
        return s->edit != nullptr ? SendMessageA(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (s->edit == nullptr)
            return CB_ERR;
        SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                     static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
        return TRUE;
    case CB_LIMITTEXT:
        if (s->edit == nullptr)
            return CB_ERR;
        SendMessageA(s->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_SETEXTENDEDUI: s->extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s->extendedUi;
    case CB_GETTOPINDEX: return s->topIndex;
    case CB_SETTOPINDEX:
        if (!valid)
            return CB_ERR;
        s->topIndex = index;
        ListChanged(s);
        return CB_OKAY;
    default: return CB_ERR;
    }
}

}  // namespace

ComboState* ComboStateOf(HWND combo)
{
    return StateOf<ComboState>(combo);
}

void SelectComboItem(ComboState* s, int index, bool notify)
{
    if (index < 0 || index >= ItemCount(s))
        return;
    s->selection = index;
    int visible = ComboListVisibleItems(s);
    if (index < s->topIndex)
        s->topIndex = index;
    else if (index >= s->topIndex + visible)
        s->topIndex = index - visible + 1;
    ShowSelectionText(s);
    if (s->dropped)
        Redraw(s->list);
    if (notify) {
        s->announced = index;
        Notify(s, CBN_SELCHANGE);
    }
}

void CloseComboList(ComboState* s, bool ok)
{
    if (!s->dropped)
        return;
    s->dropped = false;
    if (GetCapture() == s->list)
        ReleaseCapture();
    ShowWindow(s->list, SW_HIDE);
    if (!ok && s->selection != s->selectionAtDrop) {
        s->selection = s->selectionAtDrop;
        ShowSelectionText(s);
    }
    // A choice made with the mouse is shown and told now; one made with the keys was
    // already told as it moved.
    bool announce = ok && s->selection >= 0 && s->selection != s->announced;
    if (announce)
        ShowSelectionText(s);
    Redraw(s->combo);
    HWND combo = s->combo;
    Notify(s, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!IsWindow(combo))
        return;
    Notify(s, CBN_CLOSEUP);
    if (announce && IsWindow(combo))
        Notify(s, CBN_SELCHANGE);
}

// WM_SETFONT: the edit part takes the font too, and the box its height.
void SetFont(ComboState* s, WPARAM wParam, LPARAM lParam)
{
    s->font = reinterpret_cast<HFONT>(wParam);
    if (s->edit != nullptr)
        SendMessageA(s->edit, WM_SETFONT, wParam, lParam);
    MeasureFont(s);
    Layout(s);
    if (lParam)
        Redraw(s->combo);
}

LRESULT TextLength(const ComboState* s)
{
    if (s->edit != nullptr)
        return SendMessageA(s->edit, WM_GETTEXTLENGTH, 0, 0);
    return s->selection >= 0 ? static_cast<LRESULT>(s->items[s->selection].text.size()) : 0;
}

}  // namespace platform

using namespace platform;

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ComboState* s = ComboStateOf(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg >= CB_GETEDITSEL && msg <= CB_SETDROPPEDWIDTH)
        return ComboMessage(s, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        if (ComboState* state = AttachState<ComboState>(hwnd))
            state->combo = hwnd;
        return TRUE;
    case WM_CREATE: CreateParts(s, reinterpret_cast<CREATESTRUCTA*>(lParam)); return 0;
    case WM_DESTROY:
        if (s->list != nullptr && IsWindow(s->list))
            DestroyWindow(s->list);
        s->list = nullptr;
        s->dropped = false;
        return 0;
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(s, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        if (s->fieldHeight != 0)
            Layout(s);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (WantsListKey(s, reinterpret_cast<MSG*>(lParam)))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        if (s->edit != nullptr) {
            SetFocus(s->edit);
            return 0;
        }
        FocusGained(s);
        return 0;
    case WM_KILLFOCUS:
        if (s->edit == nullptr)
            FocusLost(s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_KEYDOWN: KeyDown(s, wParam, false); return 0;
    case WM_SYSKEYDOWN:
        if ((wParam == VK_UP || wParam == VK_DOWN) && KeyDown(s, wParam, true))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR:
        if (s->edit == nullptr)
            TypeInList(s, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ButtonDown(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == s->edit && s->edit != nullptr)
            return EditNotification(s, HIWORD(wParam));
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // The edit part is coloured as the combo box itself.
        return reinterpret_cast<LRESULT>(ParentBrush(hwnd, msg, reinterpret_cast<HDC>(wParam)));
    case WM_SETFONT: SetFont(s, wParam, lParam); return 0;
    case WM_GETFONT: return GetControlFont(s);
    case WM_SETTEXT: return SetText(s, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return GetText(s, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return TextLength(s);
    case WM_ENABLE:
        if (s->edit != nullptr)
            EnableWindow(s->edit, static_cast<BOOL>(wParam));
        if (!wParam)
            CloseComboList(s, false);
        Redraw(hwnd);
        return 0;
    case WM_CANCELMODE: CloseComboList(s, false); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
