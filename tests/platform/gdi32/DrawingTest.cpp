// Memory device contexts, bitmaps, objects, shapes, blits and clipping, checked pixel by
// pixel on the bitmap they draw into; the DC state calls and what a saved state holds.
#include <windows.h>
#include <wingdi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

class MemoryDc : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        bitmap = CreateCompatibleBitmap(dc, 40, 30);
        ASSERT_NE(bitmap, nullptr);
        previous = SelectObject(dc, bitmap);
        RECT all{0, 0, 40, 30};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override
    {
        SelectObject(dc, previous);
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_TRUE(DeleteDC(dc));
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
};

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);

TEST_F(MemoryDc, FillRectCoversLeftTopButNotRightBottom)
{
    HBRUSH red = CreateSolidBrush(kRed);
    RECT r{5, 5, 10, 8};
    ASSERT_TRUE(FillRect(dc, &r, red));
    EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
    EXPECT_EQ(GetPixel(dc, 9, 7), kRed);
    EXPECT_EQ(GetPixel(dc, 10, 7), kWhite);
    EXPECT_EQ(GetPixel(dc, 9, 8), kWhite);
    EXPECT_EQ(GetPixel(dc, 4, 5), kWhite);
    EXPECT_TRUE(DeleteObject(red));
}

TEST_F(MemoryDc, SystemColorBrushIndexFills)
{
    RECT r{0, 0, 3, 3};
    ASSERT_TRUE(
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1))));
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_BTNFACE));
}

TEST_F(MemoryDc, RectangleOutlinesWithPenAndFillsWithBrush)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    ASSERT_TRUE(Rectangle(dc, 2, 2, 12, 10));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 11, 9), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 12, 9), kWhite);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 255, 0));
    // A selected object cannot be deleted; after deselection it can.
    EXPECT_FALSE(DeleteObject(pen));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(MemoryDc, NullBrushLeavesInterior)
{
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, 10, 10);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), kWhite);
    SelectObject(dc, old);
    // Stock objects ignore deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH)));
    EXPECT_NE(GetObjectType(GetStockObject(NULL_BRUSH)), 0u);
}

TEST_F(MemoryDc, LineToExcludesTheEndPoint)
{
    POINT old;
    MoveToEx(dc, 3, 4, &old);
    ASSERT_TRUE(LineTo(dc, 8, 4));
    EXPECT_EQ(GetPixel(dc, 3, 4), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 7, 4), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 4), kWhite);
    ASSERT_TRUE(LineTo(dc, 8, 1));  // upwards from the current position
    EXPECT_EQ(GetPixel(dc, 8, 4), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 1), kWhite);
}

// A slanted one-pixel line has one pixel per step of its longer axis, its start among
// them and its end not, as the header's sort triangle and the menus' arrows need.
TEST_F(MemoryDc, SlantedLinesCoverTheirStartAndNotTheirEnd)
{
    struct {
        POINT from, to;
    } const cases[] = {
        {{2, 2}, {6, 6}}, {{6, 2}, {2, 6}}, {{1, 8}, {9, 4}}, {{4, 1}, {6, 9}}, {{9, 9}, {3, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y) + " to " +
                     std::to_string(c.to.x) + "," + std::to_string(c.to.y));
        RECT all{0, 0, 16, 16};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        MoveToEx(dc, c.from.x, c.from.y, nullptr);
        ASSERT_TRUE(LineTo(dc, c.to.x, c.to.y));
        bool wide = std::abs(c.to.x - c.from.x) >= std::abs(c.to.y - c.from.y);
        int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
        std::vector<int> perStep(16, 0);
        int black = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (GetPixel(dc, x, y) == RGB(0, 0, 0)) {
                    ++black;
                    ++perStep[wide ? x : y];
                }
        EXPECT_EQ(black, steps);
        for (int i = 0; i < steps; ++i) {
            int at = wide ? c.from.x + (c.to.x > c.from.x ? i : -i)
                          : c.from.y + (c.to.y > c.from.y ? i : -i);
            EXPECT_EQ(perStep[at], 1) << "step " << i;
        }
        EXPECT_EQ(GetPixel(dc, c.from.x, c.from.y), RGB(0, 0, 0)) << "the start";
        EXPECT_EQ(GetPixel(dc, c.to.x, c.to.y), kWhite) << "the end";
    }
}

TEST_F(MemoryDc, BitBltCopiesBetweenMemoryContexts)
{
    HDC other = CreateCompatibleDC(dc);
    HBITMAP source = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(other, source);
    RECT r{0, 0, 4, 4};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(other, &r, red);
    ASSERT_TRUE(BitBlt(dc, 20, 10, 4, 4, other, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 20, 10), kRed);
    EXPECT_EQ(GetPixel(dc, 23, 13), kRed);
    EXPECT_EQ(GetPixel(dc, 24, 13), kWhite);
    // A bitmap selected into one DC cannot go into another.
    EXPECT_EQ(SelectObject(dc, source), nullptr);
    SelectObject(other, old);
    DeleteDC(other);
    DeleteObject(source);
    DeleteObject(red);
}

TEST_F(MemoryDc, GetObjectDescribesBitmap)
{
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 40);
    EXPECT_EQ(bm.bmHeight, 30);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(GetObjectA(bitmap, 4, &bm), 0);
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
}

TEST_F(MemoryDc, ClipRectLimitsDrawingAndRestoreDcLiftsIt)
{
    int saved = SaveDC(dc);
    ASSERT_EQ(IntersectClipRect(dc, 0, 0, 10, 10), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT all{0, 0, 40, 30};
    FillRect(dc, &all, red);
    EXPECT_EQ(GetPixel(dc, 9, 9), kRed);
    EXPECT_EQ(GetPixel(dc, 10, 9), kWhite);
    ExcludeClipRect(dc, 2, 2, 4, 4);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FillRect(dc, &all, black);
    EXPECT_EQ(GetPixel(dc, 3, 3), kRed);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    ASSERT_TRUE(RestoreDC(dc, saved));
    FillRect(dc, &all, red);
    EXPECT_EQ(GetPixel(dc, 30, 20), kRed);
    DeleteObject(red);
}

TEST_F(MemoryDc, ViewportOriginShiftsDrawing)
{
    SetViewportOrgEx(dc, 10, 10, nullptr);
    RECT r{0, 0, 2, 2};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &r, red);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(dc, 10, 10), kRed);
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    DeleteObject(red);
}

// Each setter exchanges its own field: the first call returns the default, the second the
// value the first stored (colours without their high byte), and a handle that is no DC
// gets the call's failure value.
TEST_F(MemoryDc, StateSettersReturnTheirOwnPreviousValue)
{
    struct Case {
        const char* name;
        DWORD (*set)(HDC, DWORD);
        DWORD initial;
        DWORD first;
        DWORD stored;  // what the second call returns
        DWORD failure;
    };
    const Case cases[] = {
        {"SetTextColor", [](HDC h, DWORD v) { return SetTextColor(h, v); }, RGB(0, 0, 0),
         0x01102030, 0x102030, CLR_INVALID},
        {"SetBkColor", [](HDC h, DWORD v) { return SetBkColor(h, v); }, RGB(255, 255, 255),
         0x02405060, 0x405060, CLR_INVALID},
        {"SetDCBrushColor", [](HDC h, DWORD v) { return SetDCBrushColor(h, v); },
         RGB(255, 255, 255), RGB(7, 8, 9), RGB(7, 8, 9), CLR_INVALID},
        {"SetDCPenColor", [](HDC h, DWORD v) { return SetDCPenColor(h, v); }, RGB(0, 0, 0),
         RGB(10, 11, 12), RGB(10, 11, 12), CLR_INVALID},
        {"SetTextAlign", [](HDC h, DWORD v) { return SetTextAlign(h, v); }, TA_LEFT | TA_TOP,
         TA_RIGHT | TA_BOTTOM, TA_RIGHT | TA_BOTTOM, 0xFFFFFFFF},
        {"SetROP2",
         [](HDC h, DWORD v) { return static_cast<DWORD>(SetROP2(h, static_cast<int>(v))); },
         R2_COPYPEN, R2_XORPEN, R2_XORPEN, 0},
        {"SetBkMode",
         [](HDC h, DWORD v) { return static_cast<DWORD>(SetBkMode(h, static_cast<int>(v))); },
         OPAQUE, TRANSPARENT, TRANSPARENT, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.set(dc, c.first), c.initial) << c.name;
    for (const Case& c : cases)
        EXPECT_EQ(c.set(dc, c.initial), c.stored) << c.name;
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.set(reinterpret_cast<HDC>(0x1234), c.first), c.failure) << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.name;
    }
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_LEFT | TA_TOP));
    EXPECT_EQ(GetTextColor(reinterpret_cast<HDC>(0x1234)), CLR_INVALID);
}

// The current position and the two origins each report the point they replace.
TEST_F(MemoryDc, PointSettersReportThePreviousPoint)
{
    using Point = std::pair<LONG, LONG>;
    auto at = [](POINT p) { return Point(p.x, p.y); };
    POINT old{-1, -1};
    ASSERT_TRUE(MoveToEx(dc, 3, 4, &old));
    EXPECT_EQ(at(old), Point(0, 0));
    ASSERT_TRUE(SetViewportOrgEx(dc, 7, 8, &old));
    EXPECT_EQ(at(old), Point(0, 0));
    ASSERT_TRUE(SetWindowOrgEx(dc, 2, 3, &old));
    EXPECT_EQ(at(old), Point(0, 0));
    ASSERT_TRUE(MoveToEx(dc, 5, 6, &old));
    EXPECT_EQ(at(old), Point(3, 4));
    ASSERT_TRUE(OffsetViewportOrgEx(dc, 1, 1, &old));
    EXPECT_EQ(at(old), Point(7, 8));
    ASSERT_TRUE(GetViewportOrgEx(dc, &old));
    EXPECT_EQ(at(old), Point(8, 9));
    ASSERT_TRUE(SetWindowOrgEx(dc, 0, 0, &old));
    EXPECT_EQ(at(old), Point(2, 3));
    EXPECT_FALSE(MoveToEx(reinterpret_cast<HDC>(0x1234), 1, 1, &old));
    EXPECT_FALSE(SetViewportOrgEx(reinterpret_cast<HDC>(0x1234), 1, 1, &old));
    EXPECT_FALSE(SetWindowOrgEx(reinterpret_cast<HDC>(0x1234), 1, 1, &old));
    EXPECT_EQ(at(old), Point(2, 3));
}

// A saved state keeps its pen, brush and font selected: they cannot be deleted until the
// state is restored past or the DC is deleted.
TEST_F(MemoryDc, SavedStatesHoldTheirObjects)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ stockPen = SelectObject(dc, pen);
    HGDIOBJ stockBrush = SelectObject(dc, brush);
    int saved = SaveDC(dc);
    ASSERT_GT(saved, 0);
    SelectObject(dc, stockPen);
    SelectObject(dc, stockBrush);
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(brush));
    ASSERT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    SelectObject(dc, stockPen);
    SelectObject(dc, stockBrush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));

    HDC other = CreateCompatibleDC(nullptr);
    HPEN held = CreatePen(PS_DOT, 1, kRed);
    HGDIOBJ otherPen = SelectObject(other, held);
    SaveDC(other);
    SaveDC(other);
    SelectObject(other, otherPen);
    EXPECT_FALSE(DeleteObject(held));
    ASSERT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(held));
}

TEST(GdiHandles, InvalidHandlesFail)
{
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(0x1234)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x5678)));
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(0x1234), GetStockObject(BLACK_PEN)), nullptr);
}

}  // namespace
