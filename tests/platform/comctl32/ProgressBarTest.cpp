// The progress bar: the PBM_* messages answer with the old values and keep the position
// in the range; the classic look draws blocks of the highlight colour up to the position
// (one smooth bar with PBS_SMOOTH), the themed look a smooth green bar; both are
// snapshotted; and a dialog template that names the class creates the bar.
#include "CommonControlsFixture.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using controls_test::ColorText;
using controls_test::PixelOf;
using controls_test::Pump;
using controls_test::ThemeFor;

class ProgressBars : public controls_test::ControlsTest {
protected:
    HWND Bar(DWORD style = 0, int width = 202, int height = 18)
    {
        return Child(PROGRESS_CLASSA, "", style, 10, 10, width, height, 1037);
    }
    // The bar's colour along its middle row, one letter per pixel: 'b' bar, '.' anything
    // else.
    std::string Row(HWND bar, COLORREF barColor)
    {
        Pump();
        RECT client;
        GetClientRect(bar, &client);
        std::string row;
        HDC hdc = GetDC(bar);
        for (int x = 0; x < client.right; ++x)
            row.push_back(GetPixel(hdc, x, client.bottom / 2) == barColor ? 'b' : '.');
        ReleaseDC(bar, hdc);
        return row;
    }
};

TEST_F(ProgressBars, MessagesAnswerTheOldValuesAndKeepThePositionInTheRange)
{
    HWND bar = Bar();
    struct Step {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int position;  // PBM_GETPOS afterwards
    };
    const Step steps[] = {
        {"default range 0..100", PBM_SETRANGE, 0, MAKELPARAM(0, 200), MAKELONG(0, 100), 0},
        {"position", PBM_SETPOS, 50, 0, 0, 50},
        {"past the top", PBM_SETPOS, 500, 0, 50, 200},
        {"step back", PBM_DELTAPOS, static_cast<WPARAM>(-30), 0, 200, 170},
        {"below the bottom", PBM_DELTAPOS, static_cast<WPARAM>(-1000), 0, 170, 0},
        {"32-bit range", PBM_SETRANGE32, 1000, 100000, MAKELONG(0, 200), 1000},
        {"large position", PBM_SETPOS, 70000, 0, 1000, 70000},
        {"step size", PBM_SETSTEP, 20000, 0, 10, 70000},
        {"step", PBM_STEPIT, 0, 0, 70000, 90000},
        {"step past the top starts again", PBM_STEPIT, 0, 0, 90000, 11000},
        {"a range below the position", PBM_SETRANGE, 0, MAKELPARAM(0, 100),
         MAKELONG(1000, static_cast<WORD>(100000)), 100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(SendMessageA(bar, step.message, step.wParam, step.lParam), step.answer);
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), step.position);
    }
    PBRANGE range{};
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageA(bar, PBM_GETSTEP, 0, 0), 20000);
}

// The bar is inset one pixel from the client area; 200 pixels inside.
struct LookCase {
    int position;
    int filled;  // pixels of the 200 that the bar reaches
};
const LookCase kPositions[] = {{0, 0}, {25, 50}, {50, 100}, {100, 200}};

TEST_F(ProgressBars, ClassicLookDrawsHighlightBlocksUpToThePosition)
{
    ThemeFor classic(false);
    HWND bar = Bar();
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Blocks of two thirds of the 16-pixel thickness (10), two pixels apart.
    for (const LookCase& c : kPositions) {
        SCOPED_TRACE(c.position);
        SendMessageA(bar, PBM_SETPOS, c.position, 0);
        std::string row = Row(bar, highlight);
        ASSERT_EQ(row.size(), 202u);
        EXPECT_EQ(row[0], '.');  // the inset
        if (c.filled == 0) {
            EXPECT_EQ(row.find('b'), std::string::npos) << row;
            continue;
        }
        EXPECT_EQ(row.substr(1, 10), std::string(10, 'b')) << row;
        EXPECT_EQ(row.substr(11, 2), "..") << row;
        EXPECT_EQ(row.substr(13, 10), std::string(10, 'b')) << row;
        // The last block starts before the filled length, none after it.
        size_t last = row.rfind('b');
        EXPECT_GE(last, static_cast<size_t>(c.filled - 12)) << row;
        EXPECT_LT(last, static_cast<size_t>(c.filled + 12)) << row;
        EXPECT_EQ(PixelOf(bar, 1 + c.filled + 13, 9) == highlight, false) << row;
    }
    // PBS_SMOOTH: one bar without gaps, exactly the filled length.
    HWND smooth = Bar(PBS_SMOOTH);
    SetWindowPos(smooth, nullptr, 10, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageA(smooth, PBM_SETPOS, 25, 0);
    EXPECT_EQ(Row(smooth, highlight), "." + std::string(50, 'b') + std::string(151, '.'));
    // The bar's colour can be chosen in the classic look.
    SendMessageA(smooth, PBM_SETBARCOLOR, 0, RGB(200, 0, 0));
    EXPECT_EQ(Row(smooth, RGB(200, 0, 0)), "." + std::string(50, 'b') + std::string(151, '.'));
}

bool IsGreen(COLORREF c)
{
    return GetGValue(c) > GetRValue(c) + 60 && GetGValue(c) > GetBValue(c) + 60;
}

TEST_F(ProgressBars, ThemedLookDrawsASmoothGreenBar)
{
    ThemeFor themed(true);
    HWND bar = Bar();
    for (const LookCase& c : kPositions) {
        SCOPED_TRACE(c.position);
        SendMessageA(bar, PBM_SETPOS, c.position, 0);
        Pump();
        std::string row;
        for (int x = 0; x < 202; ++x)
            row.push_back(IsGreen(PixelOf(bar, x, 9)) ? 'g' : '.');
        EXPECT_EQ(row, "." + std::string(c.filled, 'g') + std::string(201 - c.filled, '.'));
    }
    // The trough is light grey, not the classic face.
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    Pump();
    COLORREF trough = PixelOf(bar, 100, 9);
    EXPECT_NE(trough, GetSysColor(COLOR_BTNFACE)) << ColorText(trough);
    EXPECT_GT(GetRValue(trough), 220) << ColorText(trough);
    // The themed bar ignores the classic colour.
    SendMessageA(bar, PBM_SETBARCOLOR, 0, RGB(200, 0, 0));
    SendMessageA(bar, PBM_SETPOS, 50, 0);
    Pump();
    EXPECT_TRUE(IsGreen(PixelOf(bar, 50, 9)));
}

TEST_F(ProgressBars, BothLooksAreSnapshotted)
{
    controls_test::SnapshotFolder folder;
    for (bool on : {false, true}) {
        ThemeFor theme(on);
        HWND a = Bar();
        HWND b = Bar(PBS_SMOOTH);
        HWND c = Bar(WS_BORDER);
        SetWindowPos(b, nullptr, 10, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetWindowPos(c, nullptr, 10, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SendMessageA(a, PBM_SETPOS, 33, 0);
        SendMessageA(b, PBM_SETPOS, 66, 0);
        SendMessageA(c, PBM_SETPOS, 100, 0);
        std::string png =
            folder.File(on ? "quillon-progress-themed.png" : "quillon-progress-classic.png");
        ASSERT_TRUE(headless::Snapshot(parent, png.c_str()));
        EXPECT_GT(testing_support::ReadWholeFile(png).size(), 500u);
        DestroyWindow(a);
        DestroyWindow(b);
        DestroyWindow(c);
    }
}

// A dialog template in memory whose controls name their classes.
class NamedClassTemplate {
public:
    NamedClassTemplate(short cx, short cy, const char* title)
    {
        Word(1);
        Word(0xFFFF);
        Dword(0);
        Dword(0);
        Dword(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT);
        countAt_ = bytes_.size();
        Word(0);
        Word(0);
        Word(0);
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(0);
        Word(0);
        String(title);
        Word(8);
        Word(FW_NORMAL);
        bytes_.push_back(0);
        bytes_.push_back(DEFAULT_CHARSET);
        String("Tahoma");
    }
    void Control(const char* className, DWORD id, DWORD style, short x, short y, short cx, short cy)
    {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
        Dword(0);
        Dword(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        for (short v : {x, y, cx, cy})
            Word(static_cast<WORD>(v));
        Dword(id);
        String(className);
        String("");
        Word(0);
        WORD count;
        memcpy(&count, &bytes_[countAt_], 2);
        ++count;
        memcpy(&bytes_[countAt_], &count, 2);
    }
    const DLGTEMPLATE* Get()
    {
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<const DLGTEMPLATE*>(aligned_.data());
    }

private:
    void Word(WORD w)
    {
        bytes_.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(w >> 8));
    }
    void Dword(DWORD d)
    {
        Word(static_cast<WORD>(d & 0xFFFF));
        Word(static_cast<WORD>(d >> 16));
    }
    void String(const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p)
            Word(static_cast<uint8_t>(*p));
        Word(0);
    }
    std::vector<uint8_t> bytes_;
    std::vector<DWORD> aligned_;
    size_t countAt_ = 0;
};

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

TEST_F(ProgressBars, ADialogTemplateNamingTheClassCreatesTheBar)
{
    NamedClassTemplate t(317, 130, "Progress");
    t.Control(PROGRESS_CLASSA, 1037, WS_BORDER, 11, 11, 295, 10);
    HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND bar = GetDlgItem(dialog, 1037);
    ASSERT_NE(bar, nullptr);
    char name[64];
    GetClassNameA(bar, name, sizeof name);
    EXPECT_STREQ(name, PROGRESS_CLASSA);
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100)), MAKELONG(0, 100));
    SendMessageA(bar, PBM_SETPOS, 40, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 40);
    DestroyWindow(dialog);
}

}  // namespace
