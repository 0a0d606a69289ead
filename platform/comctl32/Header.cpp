// The SysHeader32 class: a row of items with text, width, format and item data, shown in
// a display order of their own. It lays itself out (HDM_LAYOUT), draws the classic look
// (sort arrows from version 6 on, owner-drawn items through WM_DRAWITEM to its parent),
// presses items under the mouse, lets the user drag dividers (HDN_BEGINTRACK, HDN_TRACK
// or the live width changes of HDS_FULLDRAG, HDN_ENDTRACK) and reorder items (HDS_DRAGDROP),
// and sends its notifications in the 8-bit or the wide form, as its parent's
// WM_NOTIFYFORMAT answer asks. With the theme on it draws the themed look: light
// gradient faces with thin dividers, the item under the pointer lit up (hot) until the
// pointer leaves, a darker face while pressed; with the theme off, the classic 3-D look.
// It repaints on WM_THEMECHANGED.
#include "platform/comctl32/CommonControls.h"
#include "platform/comctl32/HeaderItemFields.h"
#include "platform/comctl32/ImageListCalls.h"
#include "platform/comctl32/WideText.h"
#include "platform/user32/ControlKit.h"
#include "platform/user32/Theme.h"
#include "platform/user32/ThemeParts.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr int kDividerReach = 4;  // pixels either side of a divider that grab it
constexpr int kArrowWidth = 9;
constexpr int kArrowHeight = 5;

struct HeaderItem {
    std::string text;
    int width = 0;
    int format = HDF_LEFT;
    LPARAM param = 0;
    int image = 0;
    HBITMAP bitmap = nullptr;
};

enum class Mode { Idle, Pressing, Tracking, Dragging };

struct HeaderState : ControlState {
    std::vector<HeaderItem> items;  // by index
    std::vector<int> order;         // display position to index
    HIMAGELIST images = nullptr;
    bool unicode = false;  // the parent takes the wide notifications
    CommonControlsVersion version;
    Mode mode = Mode::Idle;
    int active = -1;            // the item pressed, tracked or dragged
    bool pressedLook = false;   // the pressed item shows pressed (the pointer is over it)
    POINT pressPoint{};         // where the press began
    int grabOffset = 0;         // tracking: pointer minus divider; dragging: pointer minus left
    int dragX = 0;              // the pointer while dragging
    int hotDivider = -1;        // the drop place shown while dragging, -1 for none
    int hot = -1;               // the item under the pointer, -1 for none
    bool leaveTracked = false;  // TrackMouseEvent reports the pointer's leaving
};

HeaderState* State(HWND hwnd)
{
    return StateOf<HeaderState>(hwnd);
}

LONG Style(HWND hwnd)
{
    return GetWindowLongA(hwnd, GWL_STYLE);
}

bool ValidIndex(const HeaderState* s, int index)
{
    return index >= 0 && index < static_cast<int>(s->items.size());
}

int PositionOf(const HeaderState* s, int index)
{
    auto at = std::find(s->order.begin(), s->order.end(), index);
    return static_cast<int>(at - s->order.begin());
}

RECT ItemRect(HWND hwnd, const HeaderState* s, int index)
{
    RECT client;
    GetClientRect(hwnd, &client);
    int left = 0;
    for (int position = 0; s->order[position] != index; ++position)
        left += s->items[s->order[position]].width;
    return RECT{left, 0, left + s->items[index].width, client.bottom};
}

int ItemsRight(const HeaderState* s)
{
    int right = 0;
    for (const HeaderItem& item : s->items)
        right += item.width;
    return right;
}

// ---- Notifications ----

// The notifications that have a wide form lie 20 codes below their 8-bit one.
bool HasWideForm(UINT code)
{
    return code <= HDN_ITEMCHANGINGA && code >= HDN_GETDISPINFOA;
}

// Sends a notification built from its 8-bit form, converted to the wide form when the
// parent takes that.
LRESULT Notify(HWND hwnd, UINT code, int item, int button, const HDITEMA* pitem)
{
    HeaderState* s = State(hwnd);
    if (s == nullptr || !s->unicode || !HasWideForm(code)) {
        HDITEMA copy{};
        if (pitem != nullptr)
            copy = *pitem;
        NMHEADERA nm{};
        nm.iItem = item;
        nm.iButton = button;
        nm.pitem = pitem != nullptr ? &copy : nullptr;
        return NotifyParent(hwnd, code, &nm.hdr);
    }
    HDITEMW wide{};
    std::u16string text;
    if (pitem != nullptr) {
        wide.mask = pitem->mask;
        wide.cxy = pitem->cxy;
        wide.hbm = pitem->hbm;
        wide.fmt = pitem->fmt;
        wide.lParam = pitem->lParam;
        wide.iImage = pitem->iImage;
        wide.iOrder = pitem->iOrder;
        wide.type = pitem->type;
        wide.pvFilter = pitem->pvFilter;
        wide.state = pitem->state;
        if ((pitem->mask & HDI_TEXT) && pitem->pszText != nullptr) {
            text = Widen(pitem->pszText);
            wide.pszText = text.data();
            wide.cchTextMax = static_cast<int>(text.size()) + 1;
        }
    }
    NMHEADERW nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = pitem != nullptr ? &wide : nullptr;
    return NotifyParent(hwnd, code - (HDN_ITEMCHANGINGA - HDN_ITEMCHANGINGW), &nm.hdr);
}

HDITEMA WidthItem(int width)
{
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    return item;
}

// ---- Items ----

void Apply(HeaderItem* item, const HDITEMA& change)
{
    if (change.mask & HDI_WIDTH)
        item->width = std::max(0, change.cxy);
    if ((change.mask & HDI_TEXT) && change.pszText != nullptr &&
        change.pszText != LPSTR_TEXTCALLBACKA)
        item->text = change.pszText;
    if (change.mask & HDI_FORMAT)
        item->format = change.fmt;
    if (change.mask & HDI_LPARAM)
        item->param = change.lParam;
    if (change.mask & HDI_IMAGE)
        item->image = change.iImage;
    if (change.mask & HDI_BITMAP)
        item->bitmap = change.hbm;
}

// Changes an item with HDN_ITEMCHANGING before (the parent may refuse) and
// HDN_ITEMCHANGED after.
bool ChangeItem(HWND hwnd, int index, const HDITEMA& change)
{
    if (Notify(hwnd, HDN_ITEMCHANGINGA, index, 0, &change))
        return false;
    HeaderState* s = State(hwnd);
    if (s == nullptr || !ValidIndex(s, index))
        return false;
    Apply(&s->items[index], change);
    if (change.mask & HDI_ORDER) {
        int target = std::clamp(change.iOrder, 0, static_cast<int>(s->order.size()) - 1);
        s->order.erase(s->order.begin() + PositionOf(s, index));
        s->order.insert(s->order.begin() + target, index);
    }
    Redraw(hwnd);
    Notify(hwnd, HDN_ITEMCHANGEDA, index, 0, &change);
    return true;
}

LRESULT InsertItem(HWND hwnd, HeaderState* s, int index, const HDITEMA* source)
{
    if (source == nullptr || index < 0)
        return -1;
    int count = static_cast<int>(s->items.size());
    index = std::min(index, count);
    HeaderItem item;
    Apply(&item, *source);
    s->items.insert(s->items.begin() + index, item);
    s->hot = -1;
    for (int& entry : s->order)
        if (entry >= index)
            ++entry;
    int position = (source->mask & HDI_ORDER) ? std::clamp(source->iOrder, 0, count) : index;
    s->order.insert(s->order.begin() + position, index);
    Redraw(hwnd);
    return index;
}

LRESULT DeleteItem(HWND hwnd, HeaderState* s, int index)
{
    if (!ValidIndex(s, index))
        return FALSE;
    s->items.erase(s->items.begin() + index);
    s->hot = -1;  // the next pointer move finds the item under it again
    s->order.erase(s->order.begin() + PositionOf(s, index));
    for (int& entry : s->order)
        if (entry > index)
            --entry;
    Redraw(hwnd);
    return TRUE;
}

LRESULT GetItem(const HeaderState* s, int index, HDITEMA* out)
{
    if (out == nullptr || !ValidIndex(s, index))
        return FALSE;
    const HeaderItem& item = s->items[index];
    if (out->mask & HDI_WIDTH)
        out->cxy = item.width;
    if (out->mask & HDI_TEXT)
        CopyText(item.text, out->pszText, out->cchTextMax);
    if (out->mask & HDI_FORMAT)
        out->fmt = item.format;
    if (out->mask & HDI_LPARAM)
        out->lParam = item.param;
    if (out->mask & HDI_IMAGE)
        out->iImage = item.image;
    if (out->mask & HDI_ORDER)
        out->iOrder = PositionOf(s, index);
    if (out->mask & HDI_BITMAP)
        out->hbm = item.bitmap;
    return TRUE;
}

// The 8-bit form of a wide item: the same fields, the text converted into text.
HDITEMA NarrowItem(const HDITEMW& wide, std::string* text)
{
    HDITEMA item = HeaderItemWithoutText<HDITEMA>(wide);
    if ((wide.mask & HDI_TEXT) && wide.pszText != nullptr) {
        *text = Narrow(wide.pszText);
        item.pszText = text->data();
    }
    return item;
}

LRESULT GetItemWide(const HeaderState* s, int index, HDITEMW* out)
{
    if (out == nullptr || !ValidIndex(s, index))
        return FALSE;
    HDITEMA item{};
    item.mask = out->mask & ~HDI_TEXT;
    GetItem(s, index, &item);
    if (item.mask & HDI_WIDTH)
        out->cxy = item.cxy;
    if (item.mask & HDI_FORMAT)
        out->fmt = item.fmt;
    if (item.mask & HDI_LPARAM)
        out->lParam = item.lParam;
    if (item.mask & HDI_IMAGE)
        out->iImage = item.iImage;
    if (item.mask & HDI_ORDER)
        out->iOrder = item.iOrder;
    if (item.mask & HDI_BITMAP)
        out->hbm = item.hbm;
    if (out->mask & HDI_TEXT)
        CopyText(Widen(s->items[index].text), out->pszText, out->cchTextMax);
    return TRUE;
}

LRESULT Layout(HWND hwnd, HeaderState* s, HDLAYOUT* layout)
{
    if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr)
        return FALSE;
    RECT* area = layout->prc;
    int height = 0;
    if (!(Style(hwnd) & HDS_HIDDEN))
        height = FontMetrics(ControlFont(s)).tmHeight + 7;
    height = std::min<int>(height, std::max<int>(0, area->bottom - area->top));
    *layout->pwpos = WINDOWPOS{hwnd,
                               nullptr,
                               area->left,
                               area->top,
                               area->right - area->left,
                               height,
                               SWP_NOZORDER | SWP_NOACTIVATE};
    area->top += height;
    return TRUE;
}

// The item and the part of it under a point, as HDM_HITTEST answers.
int HitTest(HWND hwnd, const HeaderState* s, POINT point, UINT* flags)
{
    RECT client;
    GetClientRect(hwnd, &client);
    *flags = 0;
    if (point.y < client.top)
        *flags |= HHT_ABOVE;
    if (point.y >= client.bottom)
        *flags |= HHT_BELOW;
    if (point.x < client.left)
        *flags |= HHT_TOLEFT;
    if (point.x >= client.right)
        *flags |= HHT_TORIGHT;
    if (*flags != 0)
        return -1;
    bool sizing = !(Style(hwnd) & HDS_NOSIZING);
    int left = 0;
    for (int position = 0; position < static_cast<int>(s->order.size()); ++position) {
        int index = s->order[position];
        int right = left + s->items[index].width;
        if (sizing && point.x >= right - kDividerReach && point.x < right + kDividerReach) {
            // A divider belongs to the item on its left.
            *flags = HHT_ONDIVIDER;
            return index;
        }
        if (point.x >= left && point.x < right) {
            *flags = HHT_ONHEADER;
            return index;
        }
        left = right;
    }
    *flags = HHT_NOWHERE;
    return -1;
}

// The display position an item dropped with its left edge at x takes: the position whose
// middle the dragged item's middle has passed.
int DropPosition(const HeaderState* s, int left)
{
    int middle = left + s->items[s->active].width / 2;
    int x = 0;
    int count = static_cast<int>(s->order.size());
    for (int position = 0; position < count; ++position) {
        int width = s->items[s->order[position]].width;
        if (middle < x + width / 2)
            return position;
        x += width;
    }
    return count - 1;
}

// The divider the drop lands on: the left edge of the item now at that position, or the
// right end when it goes last.
int DividerOfDrop(const HeaderState* s, int position)
{
    int from = PositionOf(s, s->active);
    return position > from ? position + 1 : position;
}

// ---- Painting ----

void FillArrowRow(HDC hdc, int left, int right, int y)
{
    RECT row{left, y, right, y + 1};
    FillRect(hdc, &row, GetSysColorBrush(COLOR_BTNSHADOW));
}

// A small triangle in the shadow colour: pointing up for HDF_SORTUP, down for HDF_SORTDOWN.
void DrawSortArrow(HDC hdc, int left, int top, bool up)
{
    int middle = left + kArrowWidth / 2;
    for (int row = 0; row < kArrowHeight; ++row) {
        int half = up ? row : kArrowHeight - 1 - row;
        FillArrowRow(hdc, middle - half, middle + half + 1, top + row);
    }
}

UINT TextAlignment(int format)
{
    switch (format & HDF_JUSTIFYMASK) {
    case HDF_RIGHT: return DT_RIGHT;
    case HDF_CENTER: return DT_CENTER;
    default: return DT_LEFT;
    }
}

void DrawFrame(HDC hdc, RECT r, bool pressed)
{
    if (pressed) {
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
}

// The themed look of an item: a gradient face; a thin divider on its right when at rest,
// a rounded frame when hot or pressed; and the line along the bottom of the header.
struct ThemedItemLook {
    COLORREF top, bottom;  // the face's gradient
    COLORREF frame;        // the divider at rest, the rounded frame otherwise
};

const ThemedItemLook& ThemedLook(PartState state)
{
    static const ThemedItemLook kNormal{RGB(255, 255, 255), RGB(241, 242, 244), RGB(213, 213, 213)};
    static const ThemedItemLook kHot{RGB(227, 247, 255), RGB(189, 237, 255), RGB(136, 203, 235)};
    static const ThemedItemLook kPressed{RGB(188, 228, 249), RGB(141, 214, 247), RGB(97, 130, 148)};
    switch (state) {
    case PartState::Hot: return kHot;
    case PartState::Pressed: return kPressed;
    default: return kNormal;
    }
}

void FillLine(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void DrawThemedFace(HDC hdc, const RECT& r, PartState state, bool divider)
{
    const ThemedItemLook& look = ThemedLook(state);
    FillGradient(hdc, r, look.top, look.bottom);
    if (state != PartState::Normal) {
        FrameRounded(hdc, r, look.frame);
        return;
    }
    if (divider)
        FillLine(hdc, RECT{r.right - 1, r.top, r.right, r.bottom}, look.frame);
    FillLine(hdc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, look.frame);
}

void DrawItemContents(HDC hdc, const HeaderState* s, const HeaderItem& item, RECT r, bool pressed)
{
    int margin = 3 * GetSystemMetrics(SM_CXEDGE);
    RECT text{r.left + margin, r.top, r.right - margin, r.bottom};
    if (pressed && !ThemeActive())
        OffsetRect(&text, 1, 1);
    SIZE image = ImageSize(s->images);
    if ((item.format & HDF_IMAGE) && image.cx > 0 && text.right - text.left >= image.cx) {
        DrawImage(s->images, item.image, hdc, text.left, (text.top + text.bottom - image.cy) / 2,
                  ILD_TRANSPARENT);
        text.left += image.cx + margin;
    }
    bool arrow = HasSortArrows(s->version) && (item.format & (HDF_SORTUP | HDF_SORTDOWN));
    if (arrow && text.right - text.left >= kArrowWidth) {
        int arrowLeft = text.right - kArrowWidth;
        DrawSortArrow(hdc, arrowLeft, (text.top + text.bottom - kArrowHeight) / 2,
                      (item.format & HDF_SORTUP) != 0);
        text.right = arrowLeft - margin;
    }
    if (text.right > text.left) {
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, ThemeActive() ? ThemedTextColor(PartState::Normal)
                                        : GetSysColor(COLOR_BTNTEXT));
        DrawTextA(hdc, item.text.c_str(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                      TextAlignment(item.format));
    }
}

void DrawOwnerItem(HWND hwnd, HDC hdc, const HeaderState* s, int index, RECT r, bool pressed)
{
    HWND parent = GetParent(hwnd);
    if (parent == nullptr)
        return;
    int id = GetDlgCtrlID(hwnd);
    DRAWITEMSTRUCT dis{ODT_HEADER,
                       static_cast<UINT>(id),
                       static_cast<UINT>(index),
                       ODA_DRAWENTIRE,
                       static_cast<UINT>(pressed ? ODS_SELECTED : 0),
                       hwnd,
                       hdc,
                       r,
                       static_cast<ULONG_PTR>(s->items[index].param)};
    SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
    // The owner may leave a clip region behind; the items after it are drawn unclipped.
    SelectClipRgn(hdc, nullptr);
}

// Owner-drawn items are drawn by the parent in either look, with the frame of the look
// around them; they show no hot state.
void DrawItem(HWND hwnd, HDC hdc, HeaderState* s, int index, RECT r, PartState state)
{
    const HeaderItem& item = s->items[index];
    bool pressed = state == PartState::Pressed;
    bool themed = ThemeActive();
    if (item.format & HDF_OWNERDRAW) {
        DrawOwnerItem(hwnd, hdc, s, index, r, pressed);
        SelectObject(hdc, ControlFont(s));
        if (themed)
            FrameRounded(hdc, r,
                         ThemedLook(pressed ? PartState::Pressed : PartState::Normal).frame);
        else
            DrawFrame(hdc, r, pressed);
        return;
    }
    if (themed) {
        DrawThemedFace(hdc, r, state, true);
        DrawItemContents(hdc, s, item, r, pressed);
        return;
    }
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawItemContents(hdc, s, item, r, pressed);
    DrawFrame(hdc, r, pressed);
}

PartState StateOfItem(const HeaderState* s, int index)
{
    if (s->mode == Mode::Pressing && s->active == index && s->pressedLook)
        return PartState::Pressed;
    if (ThemeActive() && s->mode == Mode::Idle && s->hot == index)
        return PartState::Hot;
    return PartState::Normal;
}

void DrawRest(HDC hdc, RECT rest)
{
    if (ThemeActive()) {
        DrawThemedFace(hdc, rest, PartState::Normal, false);
        return;
    }
    FillRect(hdc, &rest, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
}

void DrawDropMarker(HDC hdc, const HeaderState* s, RECT client)
{
    int x = 0;
    for (int position = 0; position < s->hotDivider && position < static_cast<int>(s->order.size());
         ++position)
        x += s->items[s->order[position]].width;
    RECT marker{x - 1, client.top, x + 1, client.bottom};
    FillRect(hdc, &marker, GetSysColorBrush(COLOR_HIGHLIGHT));
}

void Paint(HWND hwnd, HDC hdc)
{
    HeaderState* s = State(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    for (int index : s->order)
        DrawItem(hwnd, hdc, s, index, ItemRect(hwnd, s, index), StateOfItem(s, index));
    RECT rest{ItemsRight(s), client.top, client.right + 2, client.bottom};
    if (rest.left < client.right)
        DrawRest(hdc, rest);
    if (s->mode == Mode::Dragging) {
        RECT dragged = ItemRect(hwnd, s, s->active);
        OffsetRect(&dragged, s->dragX - s->grabOffset - dragged.left, 0);
        DrawItem(hwnd, hdc, s, s->active, dragged, PartState::Pressed);
        if (s->hotDivider >= 0)
            DrawDropMarker(hdc, s, client);
    }
}

// ---- Mouse ----

POINT PointOf(LPARAM lParam)
{
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// The item whose rectangle holds a client point, -1 for none.
int ItemAt(HWND hwnd, const HeaderState* s, POINT point)
{
    RECT client;
    GetClientRect(hwnd, &client);
    if (!PtInRect(&client, point))
        return -1;
    int left = 0;
    for (int index : s->order) {
        int right = left + s->items[index].width;
        if (point.x >= left && point.x < right)
            return index;
        left = right;
    }
    return -1;
}

void SetHot(HWND hwnd, HeaderState* s, int hot)
{
    if (hot == s->hot)
        return;
    s->hot = hot;
    if (ThemeActive())
        Redraw(hwnd);
}

// Follows the item under the pointer while no press, track or drag is under way, and
// asks for WM_MOUSELEAVE once the pointer is over the header.
void UpdateHot(HWND hwnd, HeaderState* s, POINT point)
{
    int hot = s->mode == Mode::Idle ? ItemAt(hwnd, s, point) : -1;
    if (hot >= 0 && !s->leaveTracked) {
        s->leaveTracked = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
    }
    SetHot(hwnd, s, hot);
}

LRESULT OnMouseLeave(HWND hwnd, HeaderState* s)
{
    s->leaveTracked = false;
    SetHot(hwnd, s, -1);
    return 0;
}

void UpdateHotAtCursor(HWND hwnd, HeaderState* s)
{
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    UpdateHot(hwnd, s, cursor);
}

void EndMode(HWND hwnd, HeaderState* s)
{
    s->mode = Mode::Idle;
    s->active = -1;
    s->hotDivider = -1;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    Redraw(hwnd);
    UpdateHotAtCursor(hwnd, s);
}

void BeginTrack(HWND hwnd, HeaderState* s, int index, POINT point)
{
    HDITEMA item = WidthItem(s->items[index].width);
    if (Notify(hwnd, HDN_BEGINTRACKA, index, 0, &item) != 0)
        return;
    s = State(hwnd);
    if (s == nullptr || !ValidIndex(s, index))
        return;
    s->mode = Mode::Tracking;
    s->active = index;
    s->grabOffset = point.x - ItemRect(hwnd, s, index).right;
    SetCapture(hwnd);
}

int TrackedWidth(HWND hwnd, const HeaderState* s, POINT point)
{
    RECT r = ItemRect(hwnd, s, s->active);
    return std::max<int>(0, point.x - s->grabOffset - r.left);
}

void Track(HWND hwnd, HeaderState* s, POINT point)
{
    int width = TrackedWidth(hwnd, s, point);
    int index = s->active;
    if (width == s->items[index].width)
        return;
    if (Style(hwnd) & HDS_FULLDRAG) {
        ChangeItem(hwnd, index, WidthItem(width));
        return;
    }
    HDITEMA item = WidthItem(width);
    if (Notify(hwnd, HDN_TRACKA, index, 0, &item) != 0)
        EndMode(hwnd, State(hwnd));
}

void EndTrack(HWND hwnd, HeaderState* s, POINT point)
{
    int index = s->active;
    int width = TrackedWidth(hwnd, s, point);
    s->mode = Mode::Idle;
    s->active = -1;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    HDITEMA item = WidthItem(width);
    Notify(hwnd, HDN_ENDTRACKA, index, 0, &item);
    s = State(hwnd);
    if (s != nullptr && ValidIndex(s, index) && s->items[index].width != width)
        ChangeItem(hwnd, index, item);
}

void Press(HWND hwnd, HeaderState* s, int index, POINT point)
{
    s->mode = Mode::Pressing;
    s->active = index;
    s->pressPoint = point;
    s->pressedLook = (Style(hwnd) & HDS_BUTTONS) != 0;
    SetCapture(hwnd);
    Redraw(hwnd);
}

void BeginDrag(HWND hwnd, HeaderState* s, POINT point)
{
    int index = s->active;
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_ORDER;
    item.cxy = s->items[index].width;
    item.iOrder = PositionOf(s, index);
    if (Notify(hwnd, HDN_BEGINDRAG, index, 0, &item) != 0) {
        EndMode(hwnd, State(hwnd));
        return;
    }
    s = State(hwnd);
    if (s == nullptr || s->mode != Mode::Pressing)
        return;
    s->mode = Mode::Dragging;
    s->grabOffset = s->pressPoint.x - ItemRect(hwnd, s, index).left;
    s->dragX = point.x;
    Redraw(hwnd);
}

void Drag(HWND hwnd, HeaderState* s, POINT point)
{
    s->dragX = point.x;
    int position = DropPosition(s, point.x - s->grabOffset);
    s->hotDivider = DividerOfDrop(s, position);
    Redraw(hwnd);
}

void Drop(HWND hwnd, HeaderState* s, POINT point)
{
    int index = s->active;
    int position = DropPosition(s, point.x - s->grabOffset);
    EndMode(hwnd, s);
    HDITEMA item{};
    item.mask = HDI_ORDER;
    item.iOrder = position;
    if (Notify(hwnd, HDN_ENDDRAG, index, 0, &item) != 0)
        return;
    s = State(hwnd);
    if (s == nullptr || !ValidIndex(s, index) || PositionOf(s, index) == position)
        return;
    s->order.erase(s->order.begin() + PositionOf(s, index));
    s->order.insert(s->order.begin() + position, index);
    Redraw(hwnd);
}

LRESULT OnButtonDown(HWND hwnd, HeaderState* s, LPARAM lParam, bool doubleClick)
{
    if (s->mode != Mode::Idle)
        return 0;
    POINT point = PointOf(lParam);
    UINT flags;
    int index = HitTest(hwnd, s, point, &flags);
    if (index < 0)
        return 0;
    SetHot(hwnd, s, -1);
    if (flags & HHT_ONDIVIDER) {
        if (doubleClick)
            Notify(hwnd, HDN_DIVIDERDBLCLICKA, index, 0, nullptr);
        else
            BeginTrack(hwnd, s, index, point);
        return 0;
    }
    if (doubleClick)
        Notify(hwnd, HDN_ITEMDBLCLICKA, index, 0, nullptr);
    if (s = State(hwnd); s != nullptr && ValidIndex(s, index))
        Press(hwnd, s, index, point);
    return 0;
}

LRESULT OnMouseMove(HWND hwnd, HeaderState* s, LPARAM lParam)
{
    POINT point = PointOf(lParam);
    switch (s->mode) {
    case Mode::Tracking: Track(hwnd, s, point); break;
    case Mode::Dragging: Drag(hwnd, s, point); break;
    case Mode::Pressing: {
        bool moved = std::abs(point.x - s->pressPoint.x) > GetSystemMetrics(SM_CXDRAG) ||
                     std::abs(point.y - s->pressPoint.y) > GetSystemMetrics(SM_CYDRAG);
        if (moved && (Style(hwnd) & HDS_DRAGDROP)) {
            BeginDrag(hwnd, s, point);
            break;
        }
        RECT r = ItemRect(hwnd, s, s->active);
        bool over = PtInRect(&r, point) && (Style(hwnd) & HDS_BUTTONS);
        if (over != s->pressedLook) {
            s->pressedLook = over;
            Redraw(hwnd);
        }
        break;
    }
    case Mode::Idle: UpdateHot(hwnd, s, point); break;
    }
    return 0;
}

LRESULT OnButtonUp(HWND hwnd, HeaderState* s, LPARAM lParam)
{
    POINT point = PointOf(lParam);
    switch (s->mode) {
    case Mode::Tracking: EndTrack(hwnd, s, point); break;
    case Mode::Dragging: Drop(hwnd, s, point); break;
    case Mode::Pressing: {
        int index = s->active;
        bool click = s->pressedLook;
        EndMode(hwnd, s);
        if (click)
            Notify(hwnd, HDN_ITEMCLICKA, index, 0, nullptr);
        break;
    }
    case Mode::Idle: break;
    }
    return 0;
}

LRESULT OnCaptureChanged(HWND hwnd, HeaderState* s, LPARAM lParam)
{
    if (s->mode == Mode::Idle || reinterpret_cast<HWND>(lParam) == hwnd)
        return 0;
    if (s->mode == Mode::Tracking) {
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(hwnd, &cursor);
        EndTrack(hwnd, s, cursor);
        return 0;
    }
    EndMode(hwnd, s);
    return 0;
}

LRESULT OnSetCursor(HWND hwnd, HeaderState* s, WPARAM wParam, LPARAM lParam)
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    UINT flags = 0;
    bool divider =
        s->mode == Mode::Tracking ||
        (s->mode == Mode::Idle && HitTest(hwnd, s, point, &flags) >= 0 && (flags & HHT_ONDIVIDER));
    if (divider && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    return DefWindowProcA(hwnd, WM_SETCURSOR, wParam, lParam);
}

// ---- Order and the rest ----

LRESULT GetOrderArray(const HeaderState* s, WPARAM count, int* out)
{
    if (out == nullptr || count != s->order.size())
        return FALSE;
    std::copy(s->order.begin(), s->order.end(), out);
    return TRUE;
}

LRESULT SetOrderArray(HWND hwnd, HeaderState* s, WPARAM count, const int* order)
{
    if (order == nullptr || count != s->order.size())
        return FALSE;
    std::vector<int> sorted(order, order + count);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<int>(i))
            return FALSE;
    s->order.assign(order, order + count);
    Redraw(hwnd);
    return TRUE;
}

LRESULT SetHotDivider(HWND hwnd, HeaderState* s, WPARAM byPoint, LPARAM value)
{
    int divider = static_cast<int>(value);
    if (byPoint) {
        POINT point{GET_X_LPARAM(value), GET_Y_LPARAM(value)};
        int x = 0;
        divider = 0;
        for (int index : s->order) {
            int width = s->items[index].width;
            if (point.x >= x + width / 2)
                ++divider;
            x += width;
        }
    }
    s->hotDivider = divider;
    Redraw(hwnd);
    return divider;
}

LRESULT OnNotifyFormat(HWND hwnd, HeaderState* s, LPARAM command)
{
    if (command == NF_REQUERY) {
        s->unicode = ParentTakesUnicode(hwnd);
        return s->unicode ? NFR_UNICODE : NFR_ANSI;
    }
    return DefWindowProcA(hwnd, WM_NOTIFYFORMAT, 0, command);
}

LRESULT OnCreate(HWND hwnd, HeaderState* s)
{
    s->unicode = ParentTakesUnicode(hwnd);
    s->version = InstalledVersion();
    return 0;
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HeaderState* s = State(hwnd);
    if (s == nullptr && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        AttachState<HeaderState>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE: return OnCreate(hwnd, s);
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(hwnd, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: return SetControlFont(hwnd, s, wParam, lParam);
    case WM_GETFONT: return GetControlFont(s);
    case WM_NOTIFYFORMAT: return OnNotifyFormat(hwnd, s, lParam);
    case WM_LBUTTONDOWN: return OnButtonDown(hwnd, s, lParam, false);
    case WM_LBUTTONDBLCLK: return OnButtonDown(hwnd, s, lParam, true);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, s, lParam);
    case WM_LBUTTONUP: return OnButtonUp(hwnd, s, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(hwnd, s, lParam);
    case WM_SETCURSOR: return OnSetCursor(hwnd, s, wParam, lParam);
    case WM_MOUSELEAVE: return OnMouseLeave(hwnd, s);
    case WM_THEMECHANGED:
    case WM_STYLECHANGED: Redraw(hwnd); return 0;
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(s->items.size());
    case HDM_INSERTITEMA:
        return InsertItem(hwnd, s, static_cast<int>(wParam), reinterpret_cast<HDITEMA*>(lParam));
    case HDM_INSERTITEMW: {
        auto* wide = reinterpret_cast<HDITEMW*>(lParam);
        if (wide == nullptr)
            return -1;
        std::string text;
        HDITEMA item = NarrowItem(*wide, &text);
        return InsertItem(hwnd, s, static_cast<int>(wParam), &item);
    }
    case HDM_DELETEITEM: return DeleteItem(hwnd, s, static_cast<int>(wParam));
    case HDM_GETITEMA:
        return GetItem(s, static_cast<int>(wParam), reinterpret_cast<HDITEMA*>(lParam));
    case HDM_GETITEMW:
        return GetItemWide(s, static_cast<int>(wParam), reinterpret_cast<HDITEMW*>(lParam));
    case HDM_SETITEMA: {
        auto* item = reinterpret_cast<HDITEMA*>(lParam);
        if (item == nullptr || !ValidIndex(s, static_cast<int>(wParam)))
            return FALSE;
        return ChangeItem(hwnd, static_cast<int>(wParam), *item);
    }
    case HDM_SETITEMW: {
        auto* wide = reinterpret_cast<HDITEMW*>(lParam);
        if (wide == nullptr || !ValidIndex(s, static_cast<int>(wParam)))
            return FALSE;
        std::string text;
        return ChangeItem(hwnd, static_cast<int>(wParam), NarrowItem(*wide, &text));
    }
    case HDM_LAYOUT: return Layout(hwnd, s, reinterpret_cast<HDLAYOUT*>(lParam));
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        info->iItem = HitTest(hwnd, s, info->pt, &info->flags);
        return info->iItem;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr || !ValidIndex(s, static_cast<int>(wParam)))
            return FALSE;
        *r = ItemRect(hwnd, s, static_cast<int>(wParam));
        return TRUE;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        Redraw(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case HDM_ORDERTOINDEX: {
        size_t position = static_cast<size_t>(wParam);
        return position < s->order.size() ? s->order[position] : static_cast<LRESULT>(wParam);
    }
    case HDM_GETORDERARRAY: return GetOrderArray(s, wParam, reinterpret_cast<int*>(lParam));
    case HDM_SETORDERARRAY:
        return SetOrderArray(hwnd, s, wParam, reinterpret_cast<const int*>(lParam));
    case HDM_SETHOTDIVIDER: return SetHotDivider(hwnd, s, wParam, lParam);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
