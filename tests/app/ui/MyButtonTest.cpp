// The icon button on the headless display: themed (a plain push button with the icons
// as its image list) or owner-drawn, switched by theme changes at run time; the default
// moved between buttons by the Tab key keeps both owner-drawn; and the owner-drawn look
// pixel by pixel: the focus rectangle's insets by the button's size, the icon's place by
// alignment, margins and the pressed state, and a disabled button's icon and embossed
// caption.
#include "app/ui/MyButton.h"

#include "tests/app/ui/ToolkitTestSupport.h"
#include "tests/app/ui/resources/ToolkitIds.h"

#include <uxtheme.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using toolkit_test::PumpMessages;
using toolkit_test::Snapshot;

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 160, 0);
const COLORREF kBlack = RGB(0, 0, 0);

bool Whitish(COLORREF c)
{
    return c != CLR_INVALID && GetRValue(c) > 235 && GetGValue(c) > 235 && GetBValue(c) > 235;
}

class IconButton : public ::testing::Test {
protected:
    void TearDown() override
    {
        button.reset();
        parent.DestroyWindow();
        EnableTheming(TRUE);
        CWnd::DeleteTempMap();
    }
    // A button of the size given, in pixels, on a parent of its own, with the theme on
    // or off from before its construction.
    void MakeButton(bool themed, int width, int height, const char* caption = "")
    {
        toolkit_test::InitApplication();
        EnableTheming(themed);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE,
                                    CRect(100, 100, 300, 200), nullptr, 0));
        button = std::make_unique<CMyButton>();
        ASSERT_TRUE(button->Create(caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                   CRect(10, 10, 10 + width, 10 + height), &parent, IDC_BUTTON_A));
    }
    UINT Type() const { return button->GetStyle() & BS_TYPEMASK; }
    UINT DialogCode() const { return static_cast<UINT>(button->SendMessage(WM_GETDLGCODE)); }
    int RedPixels(const Snapshot& shot) const
    {
        CRect client;
        button->GetClientRect(&client);
        return shot.Count(button->m_hWnd, client, kRed);
    }

    CWnd parent;
    std::unique_ptr<CMyButton> button;
};

TEST_F(IconButton, ThemedItIsAPushButtonWithTheIconsAsItsImageList)
{
    MakeButton(true, 75, 23, "Mount");
    button->SetIcons(0, 0, 0, 2, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED, 0, 0, IDI_GREEN);
    EXPECT_TRUE(button->IsThemed());
    EXPECT_EQ(Type(), UINT(BS_PUSHBUTTON));
    BUTTON_IMAGELIST list{};
    ASSERT_TRUE(button->SendMessage(BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list)));
    ASSERT_NE(list.himl, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list.himl), 6);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(list.himl, &cx, &cy);
    EXPECT_EQ(cx, 16) << "the normal icon's own size";
    EXPECT_EQ(list.margin.bottom, 2);
    EXPECT_EQ(list.margin.left, 0);
    EXPECT_EQ(list.uAlign, UINT(BUTTON_IMAGELIST_ALIGN_LEFT));
    EXPECT_EQ(DialogCode(), UINT(DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON));
    PumpMessages();
    Snapshot shot(parent.m_hWnd, "themed-button");
    EXPECT_GT(RedPixels(shot), 100) << "the system draws the icon";
}

// The theme switched at run time turns the button into the owner-drawn one at once and
// back, from either start.
TEST_F(IconButton, FollowsThemeChangesAtRunTime)
{
    for (bool startThemed : {true, false}) {
        SCOPED_TRACE(startThemed ? "themed at first" : "classic at first");
        MakeButton(startThemed, 75, 23, "Mount");
        button->SetIcons(0, 0, 0, 2, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED);
        EXPECT_EQ(Type(), startThemed ? UINT(BS_PUSHBUTTON) : UINT(BS_OWNERDRAW));
        for (bool themed : {!startThemed, startThemed}) {
            EnableTheming(themed);
            EXPECT_EQ(button->IsThemed(), themed);
            EXPECT_EQ(Type(), themed ? UINT(BS_PUSHBUTTON) : UINT(BS_OWNERDRAW));
            PumpMessages();
            Snapshot shot(parent.m_hWnd, themed ? "switched-themed" : "switched-classic");
            EXPECT_GT(RedPixels(shot), 100) << "the icon is shown either way";
        }
        TearDown();
    }
}

// Tab moves the default from A to B; the dialog manager restyles both, and both stay
// owner-drawn and are drawn again: A loses the focus's black frame.
TEST(IconButtonsInDialog, TheDefaultMovesWithTheFocusAndBothStayOwnerDrawn)
{
    toolkit_test::InitApplication();
    EnableTheming(FALSE);
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_CONTROLS));
    CMyButton a, b;
    ASSERT_TRUE(a.SubclassDlgItem(IDC_BUTTON_A, &dialog));
    ASSERT_TRUE(b.SubclassDlgItem(IDC_BUTTON_B, &dialog));
    a.SetIcons(0, 0, 0, 2, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED);
    b.SetIcons(0, 0, 0, 2, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED);
    dialog.ShowWindow(SW_SHOW);
    dialog.SetForegroundWindow();
    dialog.GotoDlgCtrl(&a);
    comctl_test::PumpDialog(dialog.m_hWnd);
    EXPECT_TRUE(a.IsDefault());
    EXPECT_EQ(a.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
    EXPECT_EQ(a.SendMessage(WM_GETDLGCODE), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);

    headless::PressKey(VK_TAB);
    comctl_test::PumpDialog(dialog.m_hWnd);
    ASSERT_EQ(CWnd::GetFocus(), &b);
    EXPECT_TRUE(b.IsDefault());
    EXPECT_FALSE(a.IsDefault());
    EXPECT_EQ(a.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
    EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, UINT(BS_OWNERDRAW));
    EXPECT_EQ(b.SendMessage(WM_GETDLGCODE), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(a.SendMessage(WM_GETDLGCODE), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    CRect rect;
    a.GetClientRect(&rect);
    {
        Snapshot shot(dialog.m_hWnd, "default-moved");
        EXPECT_NE(shot.At(a.m_hWnd, rect.Width() / 2, 0), kBlack) << "A drawn again";
        EXPECT_EQ(shot.At(b.m_hWnd, rect.Width() / 2, 0), kBlack) << "B has the focus";
    }
    dialog.DestroyWindow();
    EnableTheming(TRUE);
    CWnd::DeleteTempMap();
}

struct FocusCase {
    int width, height;
    int left, top, right, bottom;  // the focus rectangle's insets
};

// Dotted pixels of the focus rectangle show on the rows and columns of its edges only;
// the icon is moved out of the button by its margin, the caption is empty.
TEST_F(IconButton, TheFocusRectangleIsInsetByTheButtonsSize)
{
    const FocusCase cases[] = {
        {20, 20, 2, 2, 3, 3},
        {75, 23, 4, 4, 4, 4},
        {24, 24, 2, 2, 3, 3},
        {25, 20, 4, 4, 4, 4},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        MakeButton(false, c.width, c.height);
        button->SetIcons(200, 0, 0, 0, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED);
        button->SetFocus();
        PumpMessages();
        Snapshot shot(parent.m_hWnd, "focus");
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        HWND h = button->m_hWnd;
        auto rowMarks = [&](int y) {
            return shot.CountWhere(h, CRect(5, y, c.width - 5, y + 1),
                                   [&](COLORREF p) { return p != face; });
        };
        auto columnMarks = [&](int x) {
            return shot.CountWhere(h, CRect(x, 5, x + 1, c.height - 5),
                                   [&](COLORREF p) { return p != face; });
        };
        for (int i = 2; i <= 5; ++i) {
            EXPECT_EQ(rowMarks(i) > 0, i == c.top) << "row " << i;
            EXPECT_EQ(rowMarks(c.height - 1 - i) > 0, i == c.bottom) << "row " << c.height - 1 - i;
            EXPECT_EQ(columnMarks(i) > 0, i == c.left) << "column " << i;
            EXPECT_EQ(columnMarks(c.width - 1 - i) > 0, i == c.right)
                << "column " << c.width - 1 - i;
        }
        EXPECT_EQ(shot.At(h, c.width / 2, 0), kBlack) << "the black frame of the focus";
        TearDown();
    }
}

struct PlaceCase {
    const char* what;
    int alignment;
    int margins[4];  // left, top, right, bottom
    bool pressed;
    int x, y;  // the icon's top left corner in the 75 by 23 button
};

TEST_F(IconButton, TheIconSitsByAlignmentMarginsAndPress)
{
    const PlaceCase cases[] = {
        {"left", BUTTON_IMAGELIST_ALIGN_LEFT, {0, 0, 0, 0}, false, 2, 4},
        {"left, bottom margin 2", BUTTON_IMAGELIST_ALIGN_LEFT, {0, 0, 0, 2}, false, 2, 2},
        {"left, pressed", BUTTON_IMAGELIST_ALIGN_LEFT, {0, 0, 0, 0}, true, 3, 5},
        {"left margins", BUTTON_IMAGELIST_ALIGN_LEFT, {6, 1, 2, 0}, false, 6, 5},
        {"right", BUTTON_IMAGELIST_ALIGN_RIGHT, {0, 0, 0, 0}, false, 57, 2},
        {"top", BUTTON_IMAGELIST_ALIGN_TOP, {0, 3, 0, 0}, false, 29, 3},
        {"bottom", BUTTON_IMAGELIST_ALIGN_BOTTOM, {0, 0, 0, 1}, false, 29, 6},
        {"centre", BUTTON_IMAGELIST_ALIGN_CENTER, {5, 5, 0, 0}, false, 29, 3},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        MakeButton(false, 75, 23);
        button->SetIcons(c.margins[0], c.margins[1], c.margins[2], c.margins[3], c.alignment,
                         IDI_RED);
        if (c.pressed)
            button->SetState(TRUE);
        PumpMessages();
        Snapshot shot(parent.m_hWnd, "place");
        HWND h = button->m_hWnd;
        // The icon: a black border around red.
        EXPECT_EQ(shot.At(h, c.x, c.y), kBlack);
        EXPECT_EQ(shot.At(h, c.x + 1, c.y + 1), kRed);
        EXPECT_EQ(shot.At(h, c.x + 14, c.y + 14), kRed);
        EXPECT_EQ(shot.At(h, c.x + 15, c.y + 15), kBlack);
        EXPECT_NE(shot.At(h, c.x - 1, c.y + 1), kBlack);
        EXPECT_NE(shot.At(h, c.x + 1, c.y - 1), kBlack);
        TearDown();
    }
}

TEST_F(IconButton, DisabledItShowsTheDisabledIconAndAnEmbossedCaption)
{
    struct {
        UINT disabledId;
        COLORREF shown;
    } const cases[] = {{IDI_GREEN, kGreen}, {0, kRed}};
    for (const auto& c : cases) {
        MakeButton(false, 75, 23, "Mount");
        button->SetIcons(0, 0, 0, 2, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED, 0, 0, c.disabledId);
        CRect caption(2 + 16 + 3, 3, 75 - 3, 23 - 3);
        {
            PumpMessages();
            Snapshot enabled(parent.m_hWnd, "enabled");
            EXPECT_EQ(enabled.At(button->m_hWnd, 8, 8), kRed);
            EXPECT_GT(enabled.CountWhere(button->m_hWnd, caption, toolkit_test::Dark), 5);
        }
        button->EnableWindow(FALSE);
        PumpMessages();
        Snapshot disabled(parent.m_hWnd, "disabled");
        EXPECT_EQ(disabled.At(button->m_hWnd, 8, 8), c.shown);
        // The shadowed copy covers most of the raised one; its lower right edges show.
        EXPECT_GE(disabled.CountWhere(button->m_hWnd, caption, Whitish), 3) << "the raised copy";
        EXPECT_GT(disabled.Count(button->m_hWnd, caption, GetSysColor(COLOR_BTNSHADOW)), 5)
            << "the shadowed copy";
        EXPECT_EQ(disabled.CountWhere(button->m_hWnd, caption, toolkit_test::Dark), 0)
            << "no dark text";
        TearDown();
    }
}

}  // namespace
