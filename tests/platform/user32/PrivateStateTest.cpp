// Where user32 keeps its own state of a window, seen from the program: the extra bytes of
// the standard controls stay the program's to use, and a dialog's record (with the font
// made from its template) goes with its window even when the dialog's class procedure
// keeps WM_NCDESTROY from the default dialog procedure.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr LONG_PTR kProgramValue = 0x5A5A1234;

HWND MakeFrame()
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "QuillonStateFrame";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExA(0, "QuillonStateFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                           50, 320, 240, nullptr, nullptr, nullptr, nullptr);
}

struct ControlCase {
    const char* className;
    DWORD style;
};

// Each standard class gives the program pointer-sized extra bytes, as Windows does; the
// class's own record is not in them, so they read zero and the program may write them.
TEST(PrivateState, ExtraBytesOfTheStandardControlsStayTheProgramsToUse)
{
    const ControlCase cases[] = {
        {"Button", BS_AUTOCHECKBOX},    {"Static", SS_LEFT},
        {"Edit", ES_AUTOHSCROLL},       {"ComboBox", CBS_DROPDOWN},
        {"ComboBox", CBS_DROPDOWNLIST},
    };
    HWND frame = MakeFrame();
    ASSERT_NE(frame, nullptr);
    HFONT font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " style " + std::to_string(c.style));
        HWND control = CreateWindowExA(
            0, c.className, "text", WS_CHILD | WS_VISIBLE | c.style, 10, 10, 150, 100, frame,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(GetWindowLongPtrA(control, 0), 0);
        SetWindowLongPtrA(control, 0, kProgramValue);
        // The control still finds its own record: it keeps the font and answers it.
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), font);
        UpdateWindow(control);
        headless::PumpMessages();
        EXPECT_EQ(GetWindowLongPtrA(control, 0), kProgramValue);
        EXPECT_TRUE(DestroyWindow(control));
    }
    DestroyWindow(frame);
    headless::PumpMessages();
}

TEST(PrivateState, CheckBoxKeepsWorkingWithTheProgramsValueInItsExtraBytes)
{
    HWND frame = MakeFrame();
    HWND box = CreateWindowExA(0, "Button", "Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10,
                               10, 120, 20, frame,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(9)), nullptr, nullptr);
    ASSERT_EQ(GetWindowLongPtrA(box, 0), 0);
    SetWindowLongPtrA(box, 0, kProgramValue);
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(box, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    DestroyWindow(frame);
    headless::PumpMessages();
}

// A dialog template (DLGTEMPLATE) that names a window class and a font.
class ClassDialogTemplate {
public:
    ClassDialogTemplate(const char* className, WORD points, const char* face)
    {
        Dword(WS_POPUP | WS_CAPTION | DS_SETFONT);
        Dword(0);
        Word(0);  // no controls
        Word(0);
        Word(0);
        Word(120);
        Word(60);
        Word(0);  // no menu
        String(className);
        String("Dialog of a class");
        Word(points);
        String(face);
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

private:
    void Word(WORD value)
    {
        bytes_.push_back(static_cast<uint8_t>(value));
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
    }
    void Dword(DWORD value)
    {
        Word(static_cast<WORD>(value));
        Word(static_cast<WORD>(value >> 16));
    }
    void String(const char* ascii)
    {
        for (const char* p = ascii; *p != '\0'; ++p)
            Word(static_cast<WORD>(*p));
        Word(0);
    }
    std::vector<uint8_t> bytes_;
};

// A program's dialog class whose procedure answers WM_NCDESTROY itself.
LRESULT CALLBACK KeepsNcDestroyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCDESTROY)
        return 0;
    return DefDlgProcA(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK QuietDialogProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

TEST(PrivateState, DialogRecordAndTemplateFontGoWithTheWindowWhateverItsClassDoes)
{
    struct Case {
        const char* className;
        WNDPROC proc;  // null: the dialog class
    };
    const Case cases[] = {
        {"#32770", nullptr},
        {"QuillonKeepsNcDestroy", KeepsNcDestroyProc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        if (c.proc != nullptr) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = c.proc;
            wc.cbWndExtra = DLGWINDOWEXTRA;
            wc.lpszClassName = c.className;
            RegisterClassA(&wc);
        }
        ClassDialogTemplate t(c.className, 9, "Tahoma");
        HWND dialog = CreateDialogIndirectParamA(nullptr, t.Get(), nullptr, QuietDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTA lf{};
        ASSERT_NE(GetObjectA(font, sizeof lf, &lf), 0);
        RECT units{0, 0, 4, 8};
        EXPECT_TRUE(MapDialogRect(dialog, &units));
        EXPECT_TRUE(DestroyWindow(dialog));
        EXPECT_EQ(GetObjectA(font, sizeof lf, &lf), 0) << "the template's font outlived its dialog";
        RECT after{0, 0, 4, 8};
        EXPECT_FALSE(MapDialogRect(dialog, &after));
    }
    headless::PumpMessages();
}

}  // namespace
