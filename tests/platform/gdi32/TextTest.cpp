// Fonts from LOGFONT, text metrics and extents, TextOut and the DrawText formats, with the
// Chinese texts of the resources.
#include <windows.h>
#include <wingdi.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// "加载映像..." (load image), a caption of the program.
const char* const kChineseCaption = "\xE5\x8A\xA0\xE8\xBD\xBD\xE6\x98\xA0\xE5\x83\x8F...";

class TextDc : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, 300, 60);
        oldBitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, 300, 60};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        LOGFONTA lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        strcpy(lf.lfFaceName, "Tahoma");
        font = CreateFontIndirectA(&lf);
        oldFont = SelectObject(dc, font);
    }
    void TearDown() override
    {
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    int DarkPixels(int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (GetRValue(GetPixel(dc, x, y)) < 128)
                    ++count;
        return count;
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;
};

TEST_F(TextDc, MetricsOfAnElevenPixelFont)
{
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_GE(tm.tmHeight, 11);
    EXPECT_LE(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_LT(tm.tmAveCharWidth, 9);
    char face[LF_FACESIZE];
    GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "Tahoma");
}

TEST_F(TextDc, ExtentsGrowWithTextAndChineseHasWidth)
{
    SIZE one{}, two{}, chinese{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "WW", 2, &two));
    EXPECT_GT(two.cx, one.cx);
    ASSERT_TRUE(GetTextExtentPoint32A(dc, kChineseCaption,
                                      static_cast<int>(strlen(kChineseCaption)), &chinese));
    // Four CJK glyphs of about one em each plus three dots.
    EXPECT_GE(chinese.cx, 4 * 10);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(chinese.cy, tm.tmHeight);
}

TEST_F(TextDc, TextOutDrawsInTextColourWithOpaqueBackground)
{
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, OPAQUE);
    ASSERT_TRUE(TextOutA(dc, 10, 10, kChineseCaption, static_cast<int>(strlen(kChineseCaption))));
    EXPECT_GT(DarkPixels(10, 10, 90, 25), 30);
    // Opaque mode fills the text cell with the background colour.
    EXPECT_EQ(GetPixel(dc, 11, 11) == RGB(0, 0, 255) || GetRValue(GetPixel(dc, 11, 11)) < 128,
              true);
    EXPECT_EQ(GetPixel(dc, 150, 40), RGB(255, 255, 255));
}

TEST_F(TextDc, DrawTextCalcRectMeasuresWithoutDrawing)
{
    RECT r{0, 0, 0, 0};
    int height = DrawTextA(dc, "Hello", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(r.right, 10);
    EXPECT_EQ(r.bottom, height);
    EXPECT_EQ(DarkPixels(0, 0, 300, 60), 0);

    RECT wrapped{0, 0, 60, 0};
    DrawTextA(dc, "one two three four five six", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(wrapped.right, 60);
    EXPECT_GT(wrapped.bottom, 2 * height - 1);
}

TEST_F(TextDc, DrawTextAlignmentsPlaceTheText)
{
    struct Case {
        UINT format;
        int expectLeft, expectRight;  // the band of columns that must hold ink
    };
    const Case cases[] = {
        {DT_LEFT | DT_SINGLELINE, 0, 60},
        {DT_CENTER | DT_SINGLELINE, 110, 190},
        {DT_RIGHT | DT_SINGLELINE, 240, 300},
    };
    for (const Case& c : cases) {
        RECT all{0, 0, 300, 60};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        RECT r{0, 0, 300, 20};
        DrawTextA(dc, "Mount", -1, &r, c.format);
        EXPECT_GT(DarkPixels(c.expectLeft, 0, c.expectRight, 20), 10) << c.format;
        EXPECT_EQ(DarkPixels(0, 0, c.expectLeft, 20) + DarkPixels(c.expectRight, 0, 300, 20), 0)
            << c.format;
    }
}

TEST_F(TextDc, VerticalCentreAndClipping)
{
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 20, 300, 60};
    DrawTextA(dc, "Mount", -1, &r, DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(DarkPixels(0, 0, 300, 30), 0);
    EXPECT_GT(DarkPixels(0, 30, 300, 50), 10);

    RECT all{0, 0, 300, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT narrow{0, 0, 12, 20};
    DrawTextA(dc, "WWWWWWWW", -1, &narrow, DT_SINGLELINE);
    EXPECT_EQ(DarkPixels(12, 0, 300, 20), 0);
}

TEST_F(TextDc, PrefixUnderlinesAndNoPrefixShowsAmpersand)
{
    RECT plain{0, 0, 0, 0}, prefixed{0, 0, 0, 0}, literal{0, 0, 0, 0};
    DrawTextA(dc, "File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    DrawTextA(dc, "&File", -1, &prefixed, DT_CALCRECT | DT_SINGLELINE);
    DrawTextA(dc, "&File", -1, &literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(prefixed.right, plain.right);
    EXPECT_GT(literal.right, plain.right);
}

TEST_F(TextDc, EllipsesKeepTheTextInsideTheRectangle)
{
    SetBkMode(dc, TRANSPARENT);
    const char* path = "C:\\Images\\Very long folder name\\another folder\\disk.img";
    RECT r{0, 0, 120, 20};
    DrawTextA(dc, path, -1, &r, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP);
    EXPECT_EQ(DarkPixels(121, 0, 300, 20), 0);
    EXPECT_GT(DarkPixels(0, 0, 120, 20), 20);

    RECT all{0, 0, 300, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT e{0, 0, 80, 20};
    DrawTextA(dc, path, -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_EQ(DarkPixels(81, 0, 300, 20), 0);
}

TEST(Fonts, FaceNamesMapToInstalledFonts)
{
    HDC dc = CreateCompatibleDC(nullptr);
    for (const char* face : {"Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "Courier New"}) {
        LOGFONTA lf{};
        lf.lfHeight = -11;
        strcpy(lf.lfFaceName, face);
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, "abcdefghij", 10, &size);
        EXPECT_GT(size.cx, 30) << face;
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
}

TEST(Fonts, UnderlineFontAndPositiveHeight)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT cell =
        CreateFontA(20, 0, 0, 0, FW_BOLD, 0, TRUE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ old = SelectObject(dc, cell);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // A positive height asks for the cell height.
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    EXPECT_EQ(tm.tmUnderlined, 1);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    LOGFONTA back{};
    GetObjectA(cell, sizeof back, &back);
    EXPECT_EQ(back.lfUnderline, 1);
    SelectObject(dc, old);
    DeleteObject(cell);
    DeleteDC(dc);
}

}  // namespace
