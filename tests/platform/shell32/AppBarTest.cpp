// SHAppBarMessage ABM_GETTASKBARPOS on the headless display: the panel's edge and
// rectangle wherever a test puts it, the work area left beside it, failure (0) without a
// panel or with a record of the wrong size, and no taskbar window of the shell.
#include <windows.h>
#include <shellapi.h>

#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

namespace {

class AppBarTest : public ::testing::Test {
protected:
    void TearDown() override { headless::ResetPanel(); }

    static APPBARDATA Record()
    {
        APPBARDATA data{};
        data.cbSize = sizeof data;
        data.uEdge = 0xBAD;
        data.rc = RECT{-7, -7, -7, -7};
        return data;
    }
};

struct PanelCase {
    const char* name;
    UINT edge;
    RECT panel;
    RECT workArea;  // what SPI_GETWORKAREA answers beside it
};

TEST_F(AppBarTest, TaskbarPositionIsThePanelAtEachEdge)
{
    const PanelCase cases[] = {
        {"bottom", ABE_BOTTOM, {0, 728, 1024, 768}, {0, 0, 1024, 728}},
        {"top", ABE_TOP, {0, 0, 1024, 24}, {0, 24, 1024, 768}},
        {"left", ABE_LEFT, {0, 0, 60, 768}, {60, 0, 1024, 768}},
        {"right", ABE_RIGHT, {980, 0, 1024, 768}, {0, 0, 980, 768}},
        {"short bar at the bottom", ABE_BOTTOM, {300, 740, 700, 768}, {0, 0, 1024, 740}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless::SetPanel(c.edge, c.panel);
        APPBARDATA data = Record();
        ASSERT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), (UINT_PTR)TRUE);
        EXPECT_EQ(data.uEdge, c.edge);
        EXPECT_TRUE(EqualRect(&data.rc, &c.panel));
        RECT work{};
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
        EXPECT_TRUE(EqualRect(&work, &c.workArea))
            << work.left << "," << work.top << "," << work.right << "," << work.bottom;
        // A maximised window covers the work area and its frame.
        EXPECT_EQ(GetSystemMetrics(SM_CXMAXIMIZED), c.workArea.right - c.workArea.left + 8);
        EXPECT_EQ(GetSystemMetrics(SM_CYMAXIMIZED), c.workArea.bottom - c.workArea.top + 8);
        EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), c.workArea.right - c.workArea.left);
        EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN),
                  c.workArea.bottom - c.workArea.top - GetSystemMetrics(SM_CYCAPTION));
    }
}

TEST_F(AppBarTest, TheStartsPanelIsABarAlongTheBottom)
{
    APPBARDATA data = Record();
    ASSERT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), (UINT_PTR)TRUE);
    EXPECT_EQ(data.uEdge, (UINT)ABE_BOTTOM);
    RECT bar{0, 738, 1024, 768};
    EXPECT_TRUE(EqualRect(&data.rc, &bar));
}

TEST_F(AppBarTest, WithoutAPanelItFailsAndTheWorkAreaIsTheScreen)
{
    headless::RemovePanel();
    APPBARDATA data = Record();
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), (UINT_PTR)0);
    EXPECT_EQ(data.uEdge, 0xBADu) << "a failed call leaves the record alone";
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_TRUE(EqualRect(&work, &screen));
    // There is no taskbar window to look for instead.
    EXPECT_EQ(FindWindowA("Shell_TrayWnd", nullptr), nullptr);
}

TEST_F(AppBarTest, RefusesARecordOfTheWrongSizeAndOtherMessages)
{
    APPBARDATA data = Record();
    data.cbSize = sizeof data - 4;
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, &data), (UINT_PTR)0);
    EXPECT_EQ(SHAppBarMessage(ABM_GETTASKBARPOS, nullptr), (UINT_PTR)0);
    data = Record();
    EXPECT_EQ(SHAppBarMessage(ABM_NEW, &data), (UINT_PTR)0) << "no bars of our own";
    EXPECT_EQ(data.uEdge, 0xBADu);
}

}  // namespace
