// The screen of the headless display as programs read it: the resolution GetDeviceCaps
// reports (96, a test's own, or platform.conf's "dpi") and what grows with it (fonts from
// point sizes, dialog units, system metrics, icon sizes), so that a dialog at 192 DPI is
// the dialog at 96 twice as large; the window animation setting; and the caption
// animation, which draws nothing here.
#include <windows.h>
#include <shellapi.h>

#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include "TemplateBuilder.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void WritePlatformConf(const std::string& text)
{
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf", text);
}

class Screen : public ::testing::Test {
protected:
    void TearDown() override
    {
        headless::ResetPanel();
        headless::SetDpi(0);
        WritePlatformConf("");
    }
};

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), dpi);
    ReleaseDC(nullptr, screen);
    return dpi;
}

TEST_F(Screen, ResolutionIs96UnlessATestSetsAnother)
{
    EXPECT_EQ(ScreenDpi(), 96);
    headless::SetDpi(192);
    EXPECT_EQ(ScreenDpi(), 192);
    headless::SetDpi(0);
    EXPECT_EQ(ScreenDpi(), 96);
}

TEST_F(Screen, PlatformConfNamesTheResolutionAProgramStartsWith)
{
    const struct {
        const char* conf;
        const char* printed;
    } cases[] = {
        {"", "headless 96\n"},
        {"dpi = 144\n", "headless 144\n"},
        {"dpi = 120\n", "headless 120\n"},
        {"dpi = banana\n", "headless 96\n"},
        {"dpi = 0\n", "headless 96\n"},
        {"dpi = 9000\n", "headless 96\n"},
        {"dpi = 120x\n", "headless 96\n"},
    };
    const char* before = getenv("QUILLON_DISPLAY");
    std::string kept = before != nullptr ? before : "";
    setenv("QUILLON_DISPLAY", "headless", 1);
    for (const auto& c : cases) {
        WritePlatformConf(c.conf);
        testing_support::ProcessResult run = testing_support::RunProgram({DISPLAY_PROBE, "dpi"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.printed) << c.conf;
    }
    if (before != nullptr)
        setenv("QUILLON_DISPLAY", kept.c_str(), 1);
    else
        unsetenv("QUILLON_DISPLAY");
    // This program's display started before: its resolution stays.
    EXPECT_EQ(ScreenDpi(), 96);
}

struct ScaledMetrics {
    int dpi;
    int icon, smallIcon, caption, scrollBar, menu, captionButton;
    LONG fontHeight;  // of an 8-point font, as a dialog template asks for it
};

TEST_F(Screen, MetricsAndFontsScaleAsWindowsScalesThem)
{
    const ScaledMetrics cases[] = {
        {96, 32, 16, 19, 16, 19, 18, -11},
        {120, 40, 20, 24, 20, 24, 23, -13},
        {144, 48, 24, 28, 24, 28, 27, -16},
        {192, 64, 32, 37, 32, 37, 36, -21},
    };
    for (const ScaledMetrics& c : cases) {
        SCOPED_TRACE(c.dpi);
        headless::SetDpi(c.dpi);
        EXPECT_EQ(ScreenDpi(), c.dpi);
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), c.icon);
        EXPECT_EQ(GetSystemMetrics(SM_CYICON), c.icon);
        EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), c.smallIcon);
        EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), c.caption);
        EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), c.scrollBar);
        EXPECT_EQ(GetSystemMetrics(SM_CYMENU), c.menu);
        EXPECT_EQ(GetSystemMetrics(SM_CXSIZE), c.captionButton);
        // Lines stay lines.
        EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
        EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
        // The screen keeps its pixels.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
        // The system's icons come at the standard size.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(LoadIconA(nullptr, IDI_INFORMATION), &info));
        BITMAP picture{};
        GetObjectA(info.hbmColor, sizeof picture, &picture);
        EXPECT_EQ(picture.bmWidth, c.icon);
        EXPECT_EQ(picture.bmHeight, c.icon);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        TemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 50, "Font", "MS Shell Dlg", 8);
        HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, nullptr, 0);
        ASSERT_NE(dialog, nullptr);
        LOGFONTA font{};
        GetObjectA((HFONT)SendMessageA(dialog, WM_GETFONT, 0, 0), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, c.fontHeight);
        DestroyWindow(dialog);
    }
}

// A dialog's rectangles: its window, its client area and each control's place in the
// client area, in template order.
struct DialogLayout {
    RECT window{}, client{};
    std::vector<RECT> controls;
};

DialogLayout LayoutAt(int dpi)
{
    headless::SetDpi(dpi);
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 230, 110,
                      "Settings", "MS Shell Dlg", 8);
    t.Control(0x80, "Options", 1000, BS_GROUPBOX, 7, 7, 216, 70)
        .Control(0x80, "Start with the desktop", 1001, BS_AUTOCHECKBOX | WS_TABSTOP, 14, 20, 120,
                 10)
        .Control(0x82, "Delay:", 1002, SS_LEFT, 14, 40, 30, 8)
        .Control(0x81, "500", 1003, ES_NUMBER | WS_BORDER | WS_TABSTOP, 50, 38, 40, 14)
        .Control(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 89, 50, 14)
        .Control(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 173, 89, 50, 14);
    HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, nullptr, 0);
    EXPECT_NE(dialog, nullptr);
    DialogLayout layout;
    if (dialog == nullptr)
        return layout;
    ShowWindow(dialog, SW_SHOW);
    headless::PumpMessages();
    GetWindowRect(dialog, &layout.window);
    GetClientRect(dialog, &layout.client);
    for (int id : {1000, 1001, 1002, 1003, IDOK, IDCANCEL}) {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        layout.controls.push_back(r);
    }
    DestroyWindow(dialog);
    headless::PumpMessages();
    return layout;
}

// Twice the length at 96, within what rounding allows: 8 points are 11 pixels at 96 but
// 21 (not 22) at 192, as on Windows, and the font's hinted cell is 14 pixels high at 11
// and 25 at 21, so vertical lengths come out near 1.8 times as large (15%), horizontal
// ones within a tenth; never less than three pixels.
void ExpectTwice(LONG at96, LONG at192, const char* what, bool vertical)
{
    LONG twice = 2 * at96;
    LONG slack = std::max<LONG>(3, std::abs(twice) * (vertical ? 15 : 10) / 100);
    EXPECT_NEAR(at192, twice, slack) << what << ": " << at96 << " at 96, " << at192 << " at 192";
}

TEST_F(Screen, ADialogAt192DpiIsTheDialogAt96TwiceAsLarge)
{
    DialogLayout small = LayoutAt(96);
    DialogLayout large = LayoutAt(192);
    ASSERT_EQ(small.controls.size(), large.controls.size());
    ExpectTwice(small.client.right, large.client.right, "client width", false);
    ExpectTwice(small.client.bottom, large.client.bottom, "client height", true);
    ExpectTwice(small.window.right - small.window.left, large.window.right - large.window.left,
                "window width", false);
    ExpectTwice(small.window.bottom - small.window.top, large.window.bottom - large.window.top,
                "window height", true);
    for (size_t i = 0; i < small.controls.size(); ++i) {
        SCOPED_TRACE(i);
        const RECT& a = small.controls[i];
        const RECT& b = large.controls[i];
        ExpectTwice(a.left, b.left, "left", false);
        ExpectTwice(a.top, b.top, "top", true);
        ExpectTwice(a.right - a.left, b.right - b.left, "width", false);
        ExpectTwice(a.bottom - a.top, b.bottom - b.top, "height", true);
        // The same layout: each control where it was in proportion to the client area.
        EXPECT_NEAR(double(a.left) / small.client.right, double(b.left) / large.client.right, 0.01);
        EXPECT_NEAR(double(a.top) / small.client.bottom, double(b.top) / large.client.bottom, 0.01);
        EXPECT_LE(b.right, large.client.right) << "inside the dialog";
        EXPECT_LE(b.bottom, large.client.bottom) << "inside the dialog";
    }
}

TEST_F(Screen, MaximisedAndMinimisedWindowsKeepOffThePanel)
{
    const struct {
        UINT edge;
        RECT panel;
        RECT maximised;   // the work area with the 4-pixel frame outside it
        POINT minimised;  // the bottom-left corner of a minimised window
    } cases[] = {
        {ABE_BOTTOM, {0, 738, 1024, 768}, {-4, -4, 1028, 742}, {0, 738}},
        {ABE_LEFT, {0, 0, 60, 768}, {56, -4, 1028, 772}, {60, 768}},
        {ABE_TOP, {0, 0, 1024, 40}, {-4, 36, 1028, 772}, {0, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        headless::SetPanel(c.edge, c.panel);
        HWND hwnd = CreateWindowExA(0, "Static", "frame", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_MAXIMIZE);
        RECT r;
        GetWindowRect(hwnd, &r);
        EXPECT_TRUE(EqualRect(&r, &c.maximised))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        ShowWindow(hwnd, SW_MINIMIZE);
        GetWindowRect(hwnd, &r);
        EXPECT_EQ(r.left, c.minimised.x);
        EXPECT_EQ(r.bottom, c.minimised.y);
        DestroyWindow(hwnd);
    }
    headless::ResetPanel();
}

TEST_F(Screen, AnimationOfMinimiseAndRestoreFollowsPlatformConf)
{
    const struct {
        const char* conf;
        int animate;
    } cases[] = {{"", 1}, {"animation = on\n", 1}, {"animation = off\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf);
        WritePlatformConf(c.conf);
        ANIMATIONINFO info{sizeof info, 7};
        ASSERT_TRUE(SystemParametersInfoA(SPI_GETANIMATION, sizeof info, &info, 0));
        EXPECT_EQ(info.iMinAnimate, c.animate);
    }
    ANIMATIONINFO wrong{sizeof(ANIMATIONINFO) + 4, 7};
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETANIMATION, sizeof wrong, &wrong, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(wrong.iMinAnimate, 7) << "a refused record is left alone";
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETANIMATION, 0, nullptr, 0));
}

TEST_F(Screen, CaptionAnimationDrawsNothingHeadlessAndSucceeds)
{
    RECT from{100, 100, 400, 300}, to{874, 738, 1008, 768};
    headless::ClearDisplayCalls();
    EXPECT_TRUE(DrawAnimatedRects(nullptr, IDANI_CAPTION, &from, &to));
    EXPECT_TRUE(headless::DisplayCalls().empty());
    SetLastError(0);
    EXPECT_FALSE(DrawAnimatedRects(nullptr, IDANI_CAPTION, nullptr, &to));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
