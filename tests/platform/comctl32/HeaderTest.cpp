// The header control in a window of its own, driven by the headless mouse: its items and
// their rectangles, layout and hit test; a divider dragged with HDN_BEGINTRACK and
// HDN_ENDTRACK in the 8-bit or the wide form, as the parent's WM_NOTIFYFORMAT answer asks,
// with and without HDS_FULLDRAG; clicks with the pressed look; owner-drawn items through
// WM_DRAWITEM; sort arrows from version 6 on; and items reordered by dragging them. The
// looks checked here are the classic ones (the themed look has a test file of its own).
#include "ControlTestSupport.h"

#include <commctrl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/user32/Theme.h"
#include "tests/support/MessageLog.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::ExpectedMessage;
using testing_support::MessageLog;

constexpr COLORREF kOwnerColor = RGB(0, 128, 255);

// The parent's behaviour, set by each test.
struct ParentBehaviour {
    MessageLog* log = nullptr;
    LRESULT notifyFormat = 0;                     // answer to WM_NOTIFYFORMAT, 0: the default one
    std::function<LRESULT(const NMHDR*)> answer;  // answer to WM_NOTIFY, null: 0
};
ParentBehaviour g_parent;

std::string CodeName(UINT code)
{
    struct Name {
        UINT code;
        const char* name;
    };
    static const Name kNames[] = {
        {HDN_BEGINTRACKA, "begin track A"},
        {HDN_BEGINTRACKW, "begin track W"},
        {HDN_TRACKA, "track A"},
        {HDN_TRACKW, "track W"},
        {HDN_ENDTRACKA, "end track A"},
        {HDN_ENDTRACKW, "end track W"},
        {HDN_ITEMCHANGINGA, "changing A"},
        {HDN_ITEMCHANGINGW, "changing W"},
        {HDN_ITEMCHANGEDA, "changed A"},
        {HDN_ITEMCHANGEDW, "changed W"},
        {HDN_ITEMCLICKA, "click A"},
        {HDN_ITEMCLICKW, "click W"},
        {HDN_BEGINDRAG, "begin drag"},
        {HDN_ENDDRAG, "end drag"},
        {HDN_DIVIDERDBLCLICKA, "divider double click A"},
        {HDN_ITEMDBLCLICKA, "item double click A"},
    };
    for (const Name& name : kNames)
        if (name.code == code)
            return name.name;
    return "code " + std::to_string(static_cast<int>(code));
}

// "changed W 0 width 130": the code, the item and what the item record carries.
std::string DescribeHeader(const NMHDR* header)
{
    auto* nm = reinterpret_cast<const NMHEADERA*>(header);
    std::string text = CodeName(header->code) + " " + std::to_string(nm->iItem);
    bool wide = header->code <= HDN_ITEMCHANGINGW && header->code >= HDN_GETDISPINFOW;
    UINT mask = 0;
    int width = 0, order = 0;
    if (wide && reinterpret_cast<const NMHEADERW*>(header)->pitem != nullptr) {
        const HDITEMW* item = reinterpret_cast<const NMHEADERW*>(header)->pitem;
        mask = item->mask, width = item->cxy, order = item->iOrder;
    } else if (!wide && nm->pitem != nullptr) {
        mask = nm->pitem->mask, width = nm->pitem->cxy, order = nm->pitem->iOrder;
    }
    if (mask & HDI_WIDTH)
        text += " width " + std::to_string(width);
    if (mask & HDI_ORDER)
        text += " order " + std::to_string(order);
    return text;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NOTIFYFORMAT:
        if (g_parent.notifyFormat != 0)
            return g_parent.notifyFormat;
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == NM_CUSTOMDRAW)
            break;
        if (g_parent.log != nullptr)
            g_parent.log->Record(hwnd, msg, wParam, lParam, DescribeHeader(header));
        return g_parent.answer ? g_parent.answer(header) : 0;
    }
    case WM_DRAWITEM: {
        auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        RECT r = draw->rcItem;
        std::string state = "draw type " + std::to_string(draw->CtlType) + " item " +
                            std::to_string(draw->itemID) + " state " +
                            std::to_string(draw->itemState) + " data " +
                            std::to_string(draw->itemData) + " rect " + std::to_string(r.left) +
                            "," + std::to_string(r.right);
        if (g_parent.log != nullptr)
            g_parent.log->Record(hwnd, msg, wParam, lParam, state);
        HBRUSH brush = CreateSolidBrush(kOwnerColor);
        FillRect(draw->hDC, &draw->rcItem, brush);
        DeleteObject(brush);
        return TRUE;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

const char* ParentClass()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "QuillonHeaderParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        registered = RegisterClassA(&wc) != 0;
    }
    return "QuillonHeaderParent";
}

class Headers : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        themeBefore = platform::ThemeActive();
        platform::SetThemeActive(false);
        g_parent = ParentBehaviour{};
        g_parent.log = &log;
    }
    void TearDown() override
    {
        if (parent != nullptr)
            DestroyWindow(parent);
        headless::PumpMessages();
        g_parent = ParentBehaviour{};
        platform::SetThemeActive(themeBefore);
    }
    // A header of three items, 100, 80 and 120 pixels wide, along the top of a window.
    void Create(DWORD style = HDS_BUTTONS)
    {
        parent = CreateWindowExA(0, ParentClass(), "headers", WS_POPUP | WS_VISIBLE, 50, 50, 400,
                                 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        header = CreateWindowExA(0, WC_HEADERA, nullptr, WS_CHILD | WS_VISIBLE | HDS_HORZ | style,
                                 0, 0, 0, 0, parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(header, nullptr);
        RECT area{0, 0, 400, 100};
        WINDOWPOS place{};
        HDLAYOUT layout{&area, &place};
        ASSERT_TRUE(Header_Layout(header, &layout));
        SetWindowPos(header, nullptr, place.x, place.y, place.cx, place.cy, place.flags);
        const char* titles[] = {"Drive", "Image File", "Size"};
        int widths[] = {100, 80, 120};
        for (int i = 0; i < 3; ++i) {
            HDITEMA item{};
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
            item.pszText = const_cast<char*>(titles[i]);
            item.cxy = widths[i];
            item.fmt = HDF_STRING | HDF_LEFT;
            item.lParam = 70 + i;
            ASSERT_EQ(Header_InsertItem(header, i, &item), i);
        }
        UpdateWindow(parent);
        headless::PumpMessages();
        log.Clear();
    }
    RECT ItemRect(int item)
    {
        RECT r{};
        EXPECT_TRUE(Header_GetItemRect(header, item, &r));
        return r;
    }
    int Width(int item)
    {
        RECT r = ItemRect(item);
        return r.right - r.left;
    }
    POINT At(int x) { return comctl_test::OnScreen(header, x, Height() / 2); }
    int Height()
    {
        RECT client;
        GetClientRect(header, &client);
        return client.bottom;
    }
    void Press(int x)
    {
        POINT p = At(x);
        headless::MoveMouse(p.x, p.y);
        headless::MouseButton(VK_LBUTTON, true);
        headless::PumpMessages();
    }
    void MoveTo(int x)
    {
        POINT p = At(x);
        headless::MoveMouse(p.x, p.y);
        headless::PumpMessages();
    }
    void Release()
    {
        headless::MouseButton(VK_LBUTTON, false);
        headless::PumpMessages();
    }
    std::vector<int> Order()
    {
        std::vector<int> order(3);
        EXPECT_TRUE(Header_GetOrderArray(header, 3, order.data()));
        return order;
    }
    std::vector<std::string> Notes()
    {
        std::vector<std::string> notes;
        for (const auto& entry : log)
            notes.push_back(entry.state);
        return notes;
    }

    MessageLog log;
    HWND parent = nullptr, header = nullptr;
    bool themeBefore = true;
};

TEST_F(Headers, ItemsKeepTheirFieldsAndLieSideBySideInDisplayOrder)
{
    Create();
    EXPECT_EQ(Header_GetItemCount(header), 3);
    EXPECT_EQ(ItemRect(0).left, 0);
    EXPECT_EQ(ItemRect(1).left, 100);
    EXPECT_EQ(ItemRect(2).left, 180);
    EXPECT_EQ(ItemRect(2).right, 300);
    EXPECT_EQ(ItemRect(2).bottom, Height());
    char text[8] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM | HDI_ORDER;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(Header_GetItem(header, 1, &item));
    EXPECT_STREQ(text, "Image F");  // cut to the buffer, terminated
    EXPECT_EQ(item.cxy, 80);
    EXPECT_EQ(item.fmt, HDF_STRING | HDF_LEFT);
    EXPECT_EQ(item.lParam, 71);
    EXPECT_EQ(item.iOrder, 1);
    EXPECT_FALSE(Header_GetItem(header, 3, &item));
    RECT none{};
    EXPECT_FALSE(Header_GetItemRect(header, -1, &none));

    // An index past the end appends; a new item may take a display position of its own.
    HDITEMA added{};
    added.mask = HDI_WIDTH | HDI_ORDER;
    added.cxy = 10;
    added.iOrder = 0;
    ASSERT_EQ(Header_InsertItem(header, 9, &added), 3);
    EXPECT_EQ(ItemRect(3).left, 0);
    EXPECT_EQ(ItemRect(0).left, 10);
    EXPECT_EQ(Header_OrderToIndex(header, 0), 3);
    EXPECT_TRUE(Header_DeleteItem(header, 3));
    EXPECT_EQ(ItemRect(0).left, 0);

    int bad[3] = {0, 0, 2};
    EXPECT_FALSE(Header_SetOrderArray(header, 3, bad));
    int swapped[3] = {2, 0, 1};
    EXPECT_FALSE(Header_SetOrderArray(header, 2, swapped));
    ASSERT_TRUE(Header_SetOrderArray(header, 3, swapped));
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(ItemRect(2).left, 0);
    EXPECT_EQ(ItemRect(0).left, 120);
    EXPECT_EQ(ItemRect(1).left, 220);
}

TEST_F(Headers, LayoutTakesTheFontsHeightFromTheTopOfTheArea)
{
    Create();
    RECT area{5, 20, 305, 200};
    WINDOWPOS place{};
    HDLAYOUT layout{&area, &place};
    ASSERT_TRUE(Header_Layout(header, &layout));
    EXPECT_EQ(place.hwnd, header);
    EXPECT_EQ(place.x, 5);
    EXPECT_EQ(place.y, 20);
    EXPECT_EQ(place.cx, 300);
    EXPECT_GT(place.cy, 10);
    EXPECT_EQ(area.top, 20 + place.cy);  // the rest is left for the owner
    EXPECT_FALSE(Header_Layout(header, nullptr));

    SetWindowLongA(header, GWL_STYLE, GetWindowLongA(header, GWL_STYLE) | HDS_HIDDEN);
    RECT again{0, 0, 300, 200};
    layout = HDLAYOUT{&again, &place};
    ASSERT_TRUE(Header_Layout(header, &layout));
    EXPECT_EQ(place.cy, 0);
    EXPECT_EQ(again.top, 0);
}

TEST_F(Headers, HitTestFindsItemsAndDividers)
{
    Create();
    struct Case {
        int x;
        int item;
        UINT flags;
    };
    const Case cases[] = {
        {50, 0, HHT_ONHEADER},  {97, 0, HHT_ONDIVIDER},  {102, 0, HHT_ONDIVIDER},
        {140, 1, HHT_ONHEADER}, {181, 1, HHT_ONDIVIDER}, {350, -1, HHT_NOWHERE},
        {-3, -1, HHT_TOLEFT},   {500, -1, HHT_TORIGHT},
    };
    for (const Case& c : cases) {
        HDHITTESTINFO hit{};
        hit.pt = POINT{c.x, 3};
        EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.item)
            << c.x;
        EXPECT_EQ(hit.iItem, c.item) << c.x;
        EXPECT_EQ(hit.flags, c.flags) << c.x;
    }
}

TEST_F(Headers, SettingAnItemAsksTheParentFirst)
{
    Create();
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = 140;
    ASSERT_TRUE(Header_SetItem(header, 0, &item));
    EXPECT_EQ(Width(0), 140);
    g_parent.answer = [](const NMHDR* h) { return h->code == HDN_ITEMCHANGINGA ? TRUE : FALSE; };
    item.cxy = 10;
    EXPECT_FALSE(Header_SetItem(header, 0, &item));
    EXPECT_EQ(Width(0), 140);
    EXPECT_TRUE(MatchesSequence(log, {ExpectedMessage(WM_NOTIFY).In("changing A 0 width 140"),
                                      ExpectedMessage(WM_NOTIFY).In("changed A 0 width 140"),
                                      ExpectedMessage(WM_NOTIFY).In("changing A 0 width 10")}));
}

struct TrackCase {
    const char* name;
    bool unicodeParent;
    DWORD style;
    std::vector<std::string> expected;
};

TEST_F(Headers, DraggingADividerNotifiesInTheFormTheParentAsksFor)
{
    const TrackCase cases[] = {
        {"8-bit parent",
         false,
         HDS_BUTTONS,
         {"begin track A 0 width 100", "track A 0 width 110", "track A 0 width 130",
          "end track A 0 width 130", "changing A 0 width 130", "changed A 0 width 130"}},
        {"wide parent",
         true,
         HDS_BUTTONS,
         {"begin track W 0 width 100", "track W 0 width 110", "track W 0 width 130",
          "end track W 0 width 130", "changing W 0 width 130", "changed W 0 width 130"}},
        {"8-bit parent, full drag",
         false,
         HDS_BUTTONS | HDS_FULLDRAG,
         {"begin track A 0 width 100", "changing A 0 width 110", "changed A 0 width 110",
          "changing A 0 width 130", "changed A 0 width 130", "end track A 0 width 130"}},
        {"wide parent, full drag",
         true,
         HDS_BUTTONS | HDS_FULLDRAG,
         {"begin track W 0 width 100", "changing W 0 width 110", "changed W 0 width 110",
          "changing W 0 width 130", "changed W 0 width 130", "end track W 0 width 130"}},
    };
    for (const TrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_parent.notifyFormat = c.unicodeParent ? NFR_UNICODE : 0;
        Create(c.style);
        Press(100);
        MoveTo(110);
        MoveTo(130);
        Release();
        EXPECT_EQ(Notes(), c.expected);
        EXPECT_EQ(Width(0), 130);
        EXPECT_EQ(ItemRect(1).left, 130);
        DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(Headers, AParentThatRefusesTheBeginningKeepsTheWidth)
{
    Create(HDS_BUTTONS | HDS_FULLDRAG);
    g_parent.answer = [](const NMHDR* h) { return h->code == HDN_BEGINTRACKA ? TRUE : FALSE; };
    Press(100);
    MoveTo(150);
    Release();
    EXPECT_EQ(Notes(), std::vector<std::string>{"begin track A 0 width 100"});
    EXPECT_EQ(Width(0), 100);
}

TEST_F(Headers, AClickShowsTheItemPressedAndNotifiesOnRelease)
{
    Create();
    Press(140);
    {
        comctl_test::Snapshot pressed(parent, "header-pressed");
        EXPECT_EQ(pressed.At(header, 100, 0), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_NE(pressed.At(header, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    }
    EXPECT_TRUE(log.Empty());
    Release();
    {
        comctl_test::Snapshot released(parent, "header-released");
        EXPECT_NE(released.At(header, 100, 0), GetSysColor(COLOR_BTNSHADOW));
    }
    EXPECT_EQ(Notes(), std::vector<std::string>{"click A 1"});

    // Released elsewhere, the press is no click (pressed away from the first, so that it
    // is no double click either).
    log.Clear();
    Press(150);
    MoveTo(250);
    Release();
    EXPECT_TRUE(log.Empty());
}

TEST_F(Headers, OwnerDrawnItemsAreDrawnByTheParentWithThePressedState)
{
    comctl_test::WritePlatformConf("common-controls = 5.82\n");
    Create();
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    item.fmt = HDF_OWNERDRAW | HDF_STRING;
    ASSERT_TRUE(Header_SetItem(header, 1, &item));
    UpdateWindow(parent);
    log.Clear();
    InvalidateRect(header, nullptr, TRUE);
    UpdateWindow(header);
    std::string painted =
        "draw type " + std::to_string(ODT_HEADER) + " item 1 state 0 data 71 rect 100,180";
    EXPECT_TRUE(MatchesSequence(log.Only({WM_DRAWITEM}),
                                {ExpectedMessage(WM_DRAWITEM, 7).In(painted.c_str())}));
    {
        comctl_test::Snapshot shot(parent, "header-owner-drawn");
        EXPECT_EQ(shot.At(header, 140, Height() / 2), kOwnerColor);
        EXPECT_NE(shot.At(header, 50, Height() / 2), kOwnerColor);
    }
    log.Clear();
    Press(140);
    Release();
    std::string pressed = "draw type " + std::to_string(ODT_HEADER) + " item 1 state " +
                          std::to_string(ODS_SELECTED) + " data 71 rect 100,180";
    EXPECT_TRUE(MatchesSequence(log, {ExpectedMessage(WM_DRAWITEM).In(pressed.c_str()),
                                      ExpectedMessage(WM_NOTIFY).In("click A 1"),
                                      ExpectedMessage(WM_DRAWITEM).In(painted.c_str())}));
}

TEST_F(Headers, DoubleClicksOnItemsAndDividersAreNotified)
{
    Create();
    Press(100);
    Release();
    Press(100);
    Release();
    Press(140);
    Release();
    Press(140);
    Release();
    EXPECT_EQ(Notes(),
              (std::vector<std::string>{"begin track A 0 width 100", "end track A 0 width 100",
                                        "divider double click A 0", "click A 1",
                                        "item double click A 1", "click A 1"}));
}

enum class Arrow { None, Up, Down };

// The sort arrow inside an item: the rows of shadow-coloured pixels away from the frame,
// and whether they narrow towards the top (up) or the bottom (down).
Arrow ArrowIn(const comctl_test::Snapshot& shot, HWND header, RECT item)
{
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    std::vector<int> widths;
    for (int y = item.top + 3; y < item.bottom - 3; ++y) {
        int count = 0;
        for (int x = item.left + 3; x < item.right - 3; ++x)
            count += shot.At(header, x, y) == shadow;
        if (count > 0)
            widths.push_back(count);
    }
    if (widths.size() < 3)
        return Arrow::None;
    return widths.front() < widths.back() ? Arrow::Up : Arrow::Down;
}

struct ArrowCase {
    const char* conf;
    int format;
    Arrow expected;
};

TEST_F(Headers, SortArrowsAreDrawnFromVersionSixOn)
{
    const ArrowCase cases[] = {
        {"", HDF_SORTUP, Arrow::Up},
        {"", HDF_SORTDOWN, Arrow::Down},
        {"", 0, Arrow::None},
        {"common-controls = 5.82\n", HDF_SORTUP, Arrow::None},
        {"common-controls = 5.82\n", HDF_SORTDOWN, Arrow::None},
    };
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(std::string(c.conf) + " format " + std::to_string(c.format));
        comctl_test::WritePlatformConf(c.conf);
        Create();
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        item.fmt = HDF_STRING | c.format;
        ASSERT_TRUE(Header_SetItem(header, 2, &item));
        UpdateWindow(parent);
        comctl_test::Snapshot shot(parent, "header-arrow");
        EXPECT_EQ(ArrowIn(shot, header, ItemRect(2)), c.expected);
        EXPECT_EQ(ArrowIn(shot, header, ItemRect(1)), Arrow::None);
        DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(Headers, DraggingAnItemReordersItWhenTheParentAllows)
{
    Create(HDS_BUTTONS | HDS_DRAGDROP);
    Press(50);
    MoveTo(60);
    MoveTo(130);
    Release();
    EXPECT_EQ(Notes(),
              (std::vector<std::string>{"begin drag 0 width 100 order 0", "end drag 0 order 1"}));
    EXPECT_EQ(Order(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(ItemRect(1).left, 0);
    EXPECT_EQ(ItemRect(0).left, 80);

    // A parent that places items itself answers TRUE at the end: the order stays.
    log.Clear();
    g_parent.answer = [](const NMHDR* h) { return h->code == HDN_ENDDRAG ? TRUE : FALSE; };
    Press(40);
    MoveTo(50);
    MoveTo(250);
    Release();
    EXPECT_EQ(Notes(),
              (std::vector<std::string>{"begin drag 1 width 80 order 0", "end drag 1 order 2"}));
    EXPECT_EQ(Order(), (std::vector<int>{1, 0, 2}));

    // A press that does not move is a click, not a drag.
    log.Clear();
    Press(30);
    Release();
    EXPECT_EQ(Notes(), std::vector<std::string>{"click A 1"});
}

}  // namespace
