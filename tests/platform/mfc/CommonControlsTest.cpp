// The common-control wrappers on the headless display: a CToolTipCtrl with whole-window
// and rectangle tools, texts given as strings and as string resources, its delays and
// width, and the tip a relayed mouse move brings up (or not, while deactivated); a
// CProgressCtrl's range, position, offsets and steps; a CImageList of icons added,
// replaced, drawn and extracted, and handed over with Attach and Detach.
#include <afxcmn.h>

#include "resources/SampleAppIds.h"

#include <gtest/gtest.h>

#include "tests/platform/comctl32/CommonControlsFixture.h"

#include <string>

namespace {

using controls_test::PumpUntil;
using controls_test::SolidIcon;

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE,
                                    CRect(50, 50, 450, 350), nullptr, 0));
        parent.SetActiveWindow();
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        CWnd::DeleteTempMap();
    }

    CWnd parent;
};

class ToolTips : public WrapperTest {
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ASSERT_TRUE(
            button.Create("Mount", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 1001));
        ASSERT_TRUE(tip.Create(&parent));
    }
    std::string TextOf(CWnd* window, UINT_PTR id = 0)
    {
        CString text;
        tip.GetText(text, window, id);
        return text.str();
    }
    // Moves the pointer onto the button and relays the move, as PreTranslateMessage does.
    void HoverOverButton()
    {
        CRect r;
        button.GetWindowRect(&r);
        headless::MoveMouse(r.left + 5, r.top + 5);
        MSG msg{button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), ::GetTickCount(), {}};
        ::GetCursorPos(&msg.pt);
        tip.RelayEvent(&msg);
    }

    CButton button;
    CToolTipCtrl tip;
};

TEST_F(ToolTips, WindowAndRectangleToolsTakeStringsAndStringResources)
{
    EXPECT_EQ(::GetWindow(tip.m_hWnd, GW_OWNER), parent.m_hWnd);
    ASSERT_TRUE(tip.AddTool(&button, "Mount an image file"));
    CRect area(200, 100, 300, 200);
    ASSERT_TRUE(tip.AddTool(&parent, IDS_FORMAT, &area, 7));
    EXPECT_EQ(tip.GetToolCount(), 2);

    // The whole-window tool is the button's handle, within the dialog.
    CToolInfo info;
    ASSERT_TRUE(tip.GetToolInfo(info, &button));
    EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(button.m_hWnd));
    EXPECT_EQ(info.hwnd, parent.m_hWnd);
    EXPECT_TRUE(info.uFlags & TTF_IDISHWND);
    EXPECT_STREQ(info.szText, "Mount an image file");
    EXPECT_EQ(TextOf(&parent, 7), "%s is %u bytes");  // loaded from the string table
    ASSERT_TRUE(tip.GetToolInfo(info, &parent, 7));
    EXPECT_EQ(CRect(info.rect), area);

    tip.UpdateTipText("Unmount the drive", &button);
    EXPECT_EQ(TextOf(&button), "Unmount the drive");
    tip.UpdateTipText(IDS_GREETING, &parent, 7);
    EXPECT_EQ(TextOf(&parent, 7), "Hello, %s: %d files");

    tip.DelTool(&button);
    EXPECT_EQ(tip.GetToolCount(), 1);
    EXPECT_FALSE(tip.GetToolInfo(info, &button));
}

TEST_F(ToolTips, DelaysAndTheWidthGoToTheControl)
{
    tip.SetDelayTime(TTDT_INITIAL, 700);
    tip.SetDelayTime(TTDT_AUTOPOP, 30000);
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 700);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 30000);
    tip.SetDelayTime(400);  // automatic: the others follow the initial delay
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 400);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 4000);

    int before = tip.SetMaxTipWidth(300);
    EXPECT_EQ(tip.SetMaxTipWidth(before), 300);
    EXPECT_EQ(tip.GetMaxTipWidth(), before);
}

TEST_F(ToolTips, ARelayedMoveBringsUpTheTipOnlyWhileActive)
{
    ASSERT_TRUE(tip.AddTool(&button, "Mount an image file"));
    tip.SetDelayTime(TTDT_INITIAL, 1);

    tip.Activate(FALSE);
    HoverOverButton();
    EXPECT_FALSE(PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }, 300));

    tip.Activate(TRUE);
    HoverOverButton();
    ASSERT_TRUE(PumpUntil([&] { return tip.IsWindowVisible() != FALSE; }));
    CToolInfo current;
    current.lpszText = nullptr;
    ASSERT_TRUE(tip.GetCurrentTool(&current));
    EXPECT_EQ(current.uId, reinterpret_cast<UINT_PTR>(button.m_hWnd));
}

TEST_F(WrapperTest, ProgressBarRangePositionAndSteps)
{
    CProgressCtrl bar;
    ASSERT_TRUE(
        bar.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(11, 11, 306, 21), &parent, 1037));
    EXPECT_EQ(bar.GetDlgCtrlID(), 1037);
    bar.SetRange(0, 100);
    int low = -1, high = -1;
    bar.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);

    EXPECT_EQ(bar.SetPos(40), 0);  // each change gives the position before it
    EXPECT_EQ(bar.OffsetPos(25), 40);
    EXPECT_EQ(bar.GetPos(), 65);
    EXPECT_EQ(bar.SetPos(500), 65);
    EXPECT_EQ(bar.GetPos(), 100) << "kept within the range";

    bar.SetRange32(-50000, 200000);
    bar.GetRange(low, high);
    EXPECT_EQ(low, -50000);
    EXPECT_EQ(high, 200000);
    bar.SetPos(0);
    EXPECT_EQ(bar.SetStep(30000), 10);  // the default step
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.GetPos(), 30000);
}

TEST_F(WrapperTest, ImageListOfIconsAddsReplacesDrawsAndExtracts)
{
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1));
    HICON red = SolidIcon(16, RGB(255, 0, 0));
    HICON blue = SolidIcon(16, RGB(0, 0, 255));
    EXPECT_EQ(images.Add(red), 0);
    EXPECT_EQ(images.Add(red), 1);
    EXPECT_EQ(images.GetImageCount(), 2);
    EXPECT_EQ(images.Replace(1, blue), 1);
    EXPECT_EQ(images.Replace(5, blue), -1);
    EXPECT_EQ(images.GetImageCount(), 2);

    CClientDC dc(&parent);
    ASSERT_TRUE(images.Draw(&dc, 1, CPoint(20, 30), ILD_NORMAL));
    EXPECT_EQ(dc.GetPixel(27, 37), RGB(0, 0, 255));
    EXPECT_FALSE(images.Draw(&dc, 9, CPoint(0, 0), ILD_NORMAL));

    HICON extracted = images.ExtractIcon(0);
    ASSERT_NE(extracted, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(extracted, &info));
    BITMAP bm{};
    ::GetObjectA(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(extracted);
    ::DestroyIcon(red);
    ::DestroyIcon(blue);
}

TEST_F(WrapperTest, ImageListHandedOverWithAttachAndDetach)
{
    HIMAGELIST handle = ::ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    {
        CImageList images;
        ASSERT_TRUE(images.Attach(handle));
        EXPECT_EQ(images.GetSafeHandle(), handle);
        EXPECT_EQ(static_cast<HIMAGELIST>(images), handle);
        EXPECT_EQ(images.Detach(), handle);
        EXPECT_EQ(images.GetSafeHandle(), nullptr);
        EXPECT_FALSE(images.DeleteImageList()) << "nothing left to delete";
    }
    EXPECT_EQ(::ImageList_GetImageCount(handle), 0) << "the detached list lives on";
    CImageList owner;
    ASSERT_TRUE(owner.Attach(handle));
    EXPECT_TRUE(owner.DeleteImageList());
    EXPECT_EQ(owner.GetSafeHandle(), nullptr);
    EXPECT_FALSE(owner.Attach(nullptr));
}

}  // namespace
