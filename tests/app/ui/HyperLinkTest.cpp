// The link control on the headless display, attached to the statics of a dialog: its
// target and text taken from each other, its size fitted to the text (left, right and
// centred, with a border and centred vertically), its colours by state as the reflected
// colour request gives them and as they are painted, the pointer, focus and space-bar
// handling, and opening: by the shell, by the .htm handler's command line (placeholder
// quoted, unquoted and missing, and longer than 520 characters), and the failure box
// with the code's text.
#include "app/ui/HyperLink.h"

#include "tests/app/ui/ToolkitTestSupport.h"
#include "tests/app/ui/resources/ToolkitIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using toolkit_test::PumpMessages;
using toolkit_test::RecordingProgram;

// The four colours differ from each other, so a colour read back or counted in a snapshot names
// exactly one state.
const COLORREF kLink = RGB(0, 0, 255);
const COLORREF kFocus = RGB(0, 128, 128);
const COLORREF kVisited = RGB(128, 0, 128);
const COLORREF kHover = RGB(255, 0, 0);

// Message boxes (the top-level dialogs other than the test's), read and answered with OK as they
// come up.
class BoxAnswerer {
public:
    // The timer belongs to no window, so its callback runs whenever this thread dispatches
    // messages, including inside a message box's own modal loop. That is how a box gets answered
    // while the call that opened it is still waiting. The callbacks reach the dialog and the texts
    // through static members, so one answerer at a time can be in use.
    explicit BoxAnswerer(HWND dialog)
    {
        s_dialog = dialog;
        s_texts.clear();
        timer_ = ::SetTimer(nullptr, 0, 10, &BoxAnswerer::Tick);
    }
    ~BoxAnswerer() { ::KillTimer(nullptr, timer_); }
    static std::vector<std::string>
        s_texts;  // each box's text, with "icon" before it if it had one

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ::EnumWindows(&BoxAnswerer::Answer, 0);
    }
    // Returning TRUE goes on to the next top-level window; returning FALSE after an answer ends
    // the enumeration, so a tick answers at most one box.
    static BOOL CALLBACK Answer(HWND window, LPARAM)
    {
        char className[32] = {};
        ::GetClassNameA(window, className, sizeof className);
        // "#32770" is the window class of dialogs and message boxes alike, so the test's own
        // dialog has to be excluded by its handle.
        if (window == s_dialog || std::string(className) != "#32770" || !::IsWindowVisible(window))
            return TRUE;
        std::string text;
        // Control 20 is asked for its icon and counts only through the "icon:" prefix; the loop
        // below leaves its window text out.
        if (::SendDlgItemMessageA(window, 20, STM_GETICON, 0, 0) != 0)
            text = "icon:";
        for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            ::GetClassNameA(child, className, sizeof className);
            char line[1024] = {};
            ::GetWindowTextA(child, line, sizeof line);
            // Only statics add to the text, which keeps the captions of the buttons out of it.
            if (std::string(className) == "Static" && ::GetDlgCtrlID(child) != 20)
                text += line;
        }
        // The text is stored before the OK click is posted, so it is there by the time the box has
        // closed and the code that opened it continues.
        s_texts.push_back(text);
        ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return FALSE;
    }
    static HWND s_dialog;
    UINT_PTR timer_ = 0;
};
std::vector<std::string> BoxAnswerer::s_texts;
HWND BoxAnswerer::s_dialog = nullptr;

// The tooltip that has tool 1 of a window.
HWND TooltipOf(HWND window)
{
    struct Search {
        HWND window;
        HWND found;
    } search{window, nullptr};
    ::EnumWindows(
        [](HWND top, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            char className[64] = {};
            ::GetClassNameA(top, className, sizeof className);
            // A tooltip finds a tool by the pair of window and id, so both must be set before
            // asking. The text pointer stays null, so only the tool's presence is queried.
            TOOLINFO tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = s->window;
            tool.uId = 1;
            // The class is compared first because tooltip messages lie in the WM_USER range, where
            // another window class may give the same number a different meaning.
            if (std::string(className) == TOOLTIPS_CLASSA &&
                ::SendMessageA(top, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&tool)))
                s->found = top;
            // Ends the enumeration as soon as a tooltip is found.
            return s->found == nullptr;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Asks for the text of tool 1 as the tooltip holds it. Without a tooltip the test is marked as
// failed and an empty string comes back, so the caller's comparison still runs.
CString TipText(CHyperLink& link)
{
    CString text;
    HWND tooltip = TooltipOf(link.m_hWnd);
    EXPECT_NE(tooltip, nullptr);
    if (tooltip != nullptr)
        static_cast<CToolTipCtrl*>(CWnd::FromHandle(tooltip))->GetText(text, &link, 1);
    return text;
}

void SetClassesDefault(const std::string& key, const std::string& value)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &opened, nullptr),
              ERROR_SUCCESS);
    // A null value name addresses the key's default value, which is where the shell looks for a
    // file type's class and for its command. The size includes the terminating zero, as REG_SZ
    // data requires.
    ASSERT_EQ(RegSetValueExA(opened, nullptr, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(opened);
}

class LinkControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        toolkit_test::InitApplication();
        // The colours are shared by all links, not held by one, and ColoursFollowTheState changes
        // them, so they are set afresh for each test.
        CHyperLink::SetLinkColors(kLink, kFocus, kVisited, kHover);
        ASSERT_TRUE(dialog.Create(IDD_CONTROLS));
        dialog.ShowWindow(SW_SHOW);
        dialog.SetForegroundWindow();
        // Needs the dialog's window handle to tell it from a message box, so it comes after
        // Create.
        answerer = std::make_unique<BoxAnswerer>(dialog.m_hWnd);
    }
    void TearDown() override
    {
        // The timer stops while the dialog it has to skip still exists.
        answerer.reset();
        dialog.DestroyWindow();
        CWnd::DeleteTempMap();
    }
    // The control's outer rectangle in the dialog's client coordinates, so places taken before and
    // after a resize can be compared directly and do not depend on where the dialog stands on the
    // screen.
    CRect PlaceOf(int id)
    {
        CRect place;
        dialog.GetDlgItem(id)->GetWindowRect(&place);
        dialog.ScreenToClient(&place);
        return place;
    }
    // The text's extent in a static's font.
    CSize TextExtent(CWnd* control)
    {
        CString text;
        control->GetWindowText(text);
        CClientDC dc(control);
        // A new device context starts with the system font, so the control's own font must be
        // selected for the measure to match. The old font goes back before the context is
        // released.
        CFont* old = dc.SelectObject(control->GetFont());
        CSize extent = dc.GetTextExtent(text);
        dc.SelectObject(old);
        return extent;
    }
    // The colour the link asks its parent's colour request for, and that the request
    // leaves the background showing through.
    COLORREF ColorOf(CHyperLink& link)
    {
        // A memory context is enough, since only its attributes are read. The request goes to the
        // dialog, as a static would send it, and the dialog passes it back to the link, which sets
        // the text colour and background mode.
        HDC dc = CreateCompatibleDC(nullptr);
        LRESULT brush = dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(link.m_hWnd));
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        COLORREF color = GetTextColor(dc);
        DeleteDC(dc);
        return color;
    }

    CDialog dialog;
    // Answers a box that should not come, so the test fails instead of waiting.
    std::unique_ptr<BoxAnswerer> answerer;
};

TEST_F(LinkControl, TargetAndTextAreTakenFromEachOther)
{
    // The two links cover both directions: plain has no target and takes it from the static's
    // text, while empty has a target before it has a window and writes it into the static on
    // attaching.
    CHyperLink plain, empty;
    empty.SetLinkAddress("http://quillon.example/help");  // no window yet: only stored
    ASSERT_TRUE(plain.SubclassDlgItem(IDC_LINK, &dialog));
    ASSERT_TRUE(empty.SubclassDlgItem(IDC_LINK_EMPTY, &dialog));
    EXPECT_EQ(plain.GetLinkAddress().str(), "http://www.example.org");
    CString text;
    empty.GetWindowText(text);
    EXPECT_EQ(text.str(), "http://quillon.example/help");

    EXPECT_EQ(TipText(plain).str(), "http://www.example.org");
    EXPECT_EQ(TipText(empty).str(), "http://quillon.example/help");
    ASSERT_NE(TooltipOf(plain.m_hWnd), nullptr);
    // Without this style a tooltip treats an ampersand as a prefix character, which would spoil
    // addresses with query parameters.
    EXPECT_TRUE(GetWindowLongA(TooltipOf(plain.m_hWnd), GWL_STYLE) & TTS_NOPREFIX);

    // A target set while attached must reach the existing tooltip too.
    plain.SetLinkAddress("https://quillon.example/new");
    EXPECT_EQ(TipText(plain).str(), "https://quillon.example/new");
    EXPECT_TRUE(plain.IsWindowVisible());
}

// A static to attach to and the edge that must stay in place when the link shrinks; Centre means
// that both edges move inwards.
struct FitCase {
    const char* what;
    int id;
    enum { Left, Right, Centre } keeps;
};

TEST_F(LinkControl, FitsItselfToItsText)
{
    const FitCase cases[] = {
        {"left", IDC_LINK, FitCase::Left},
        {"right", IDC_LINK_RIGHT, FitCase::Right},
        {"centred", IDC_LINK_CENTER, FitCase::Centre},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Measured before attaching, because SubclassDlgItem already resizes the control.
        CRect before = PlaceOf(c.id);
        CHyperLink link;
        ASSERT_TRUE(link.SubclassDlgItem(c.id, &dialog));
        CSize text = TextExtent(&link);
        // If the text did not fit with its 5 extra pixels, the link would not have to shrink and
        // the comparisons below would prove nothing.
        ASSERT_LT(text.cx + 5, before.Width()) << "the template leaves room";
        CRect after = PlaceOf(c.id);
        // The integer division leaves an odd pixel in the width. With a box of 200 and a text of
        // 101, spare is 49 and the new width is 200 - 98 + 5 = 107; with a text of 100, spare is
        // 50 and the width is 105.
        int spare = (before.Width() - text.cx) / 2;  // centred: taken from both sides
        EXPECT_EQ(after.Width(),
                  c.keeps == FitCase::Centre ? before.Width() - 2 * spare + 5 : text.cx + 5);
        EXPECT_EQ(after.Height(), text.cy);
        EXPECT_EQ(after.top, before.top);
        switch (c.keeps) {
        case FitCase::Left: EXPECT_EQ(after.left, before.left); break;
        case FitCase::Right: EXPECT_EQ(after.right, before.right); break;
        case FitCase::Centre: EXPECT_EQ(after.left, before.left + spare); break;
        }
        // Detaches the window before the link object goes out of scope, so the static stays in the
        // dialog without it.
        link.UnsubclassWindow();
    }
}

// A bordered static 200 by 31 pixels, centred vertically: the border counts, and the
// text's height is centred in the old height.
TEST_F(LinkControl, FitsWithItsBorderAndCentredVertically)
{
    // A window made this way has no font until WM_SETFONT gives it one, and a link without a font
    // does not resize, so the dialog's font is set before attaching.
    HWND made = CreateWindowExA(0, "Static", "Quillon home page",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTERIMAGE, 10, 20, 200, 31,
                                dialog.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    ::SendMessageA(made, WM_SETFONT, reinterpret_cast<WPARAM>(dialog.GetFont()->m_hObject), FALSE);
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(made));
    CSize text = TextExtent(&link);
    CRect after;
    link.GetWindowRect(&after);
    dialog.ScreenToClient(&after);
    // With a text 13 pixels high, spare is 9: the top moves from 20 to 29 and the height becomes
    // 31 - 18 + 2 = 15, the text plus one pixel of border above and below. The width likewise
    // gains 2 for the border and 5 extra.
    int spare = (31 - text.cy) / 2;
    EXPECT_EQ(after.left, 10);
    EXPECT_EQ(after.Width(), text.cx + 2 + 5);
    EXPECT_EQ(after.top, 20 + spare);
    EXPECT_EQ(after.Height(), 31 - 2 * spare + 2);
}

TEST_F(LinkControl, WithoutAFontItKeepsItsSize)
{
    HWND made = CreateWindowExA(0, "Static", "no font", WS_CHILD | WS_VISIBLE, 10, 20, 200, 31,
                                dialog.m_hWnd, nullptr, nullptr, nullptr);
    CHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(made));
    // Neither attaching nor a new text may resize the control, since there is no font to measure
    // with.
    link.SetWindowText("a new text");
    CRect after;
    link.GetWindowRect(&after);
    EXPECT_EQ(after.Width(), 200);
    EXPECT_EQ(after.Height(), 31);
}

// The colours as the state goes: focus by the focus call and by a click, the pointer
// over it, a successful open.
TEST_F(LinkControl, ColoursFollowTheState)
{
    RecordingProgram program;
    // The hover colour is an option outside the defaults, so it is added here; the second link
    // switches the focus colour off, which lets the two be compared in the same dialog.
    CHyperLink link(CHyperLink::kDefaultOptions | CHyperLink::LINK_HOVER_COLOR);
    CHyperLink other(CHyperLink::kDefaultOptions | CHyperLink::LINK_NO_FOCUS_COLOR);
    link.SetLinkAddress(program.Path().c_str());
    ASSERT_TRUE(link.SubclassDlgItem(IDC_LINK, &dialog));
    ASSERT_TRUE(other.SubclassDlgItem(IDC_LINK_RIGHT, &dialog));
    EXPECT_EQ(ColorOf(link), kLink);
    link.SetFocus();
    EXPECT_EQ(ColorOf(link), kFocus);
    CRect client;
    link.GetClientRect(&client);
    // The point lies inside the link. The link then captures the mouse, because a window without
    // capture gets no move messages from beyond its edge and would not notice the pointer leaving.
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(ColorOf(link), kHover) << "hover comes first";
    EXPECT_EQ(CWnd::GetCapture(), &link);
    // Ten pixels beyond the right edge: the link must give the capture up and fall back from the
    // hover colour to the focus colour.
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.right + 10, 2));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(ColorOf(link), kFocus);
    other.SetFocus();
    EXPECT_EQ(ColorOf(link), kLink);
    EXPECT_EQ(ColorOf(other), kLink) << "the focus colour is switched off";

    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(CWnd::GetFocus(), &link) << "focus on click";
    // With the default options the release opens the link; the press before it only takes the
    // focus.
    link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(program.Arguments().empty());
    EXPECT_TRUE(program.Started());
    EXPECT_TRUE(link.IsVisited());
    // The link is visited by now but still has the focus, and focus wins. The order is hover,
    // focus, visited, then the plain link colour; the visited colour shows once the focus has
    // gone.
    EXPECT_EQ(ColorOf(link), kFocus);
    other.SetFocus();
    EXPECT_EQ(ColorOf(link), kVisited);

    // The hover colour of -1 is the system's highlight colour.
    CHyperLink::SetLinkColors(kLink, kFocus, kVisited, 0xFFFFFFFF);
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(ColorOf(link), GetSysColor(COLOR_HIGHLIGHT));
    // The move above made the link capture the mouse again, and no move outside follows to end it.
    ReleaseCapture();
}

TEST_F(LinkControl, IsPaintedInItsColour)
{
    CHyperLink link;
    ASSERT_TRUE(link.SubclassDlgItem(IDC_LINK, &dialog));
    CRect client;
    link.GetClientRect(&client);
    // Lets the pending paint messages run, so the snapshot shows the finished link.
    PumpMessages();
    {
        toolkit_test::Snapshot shot(dialog.m_hWnd, "link");
        // A lower bound rather than an exact count, because the number of pixels depends on the
        // font.
        EXPECT_GT(shot.Count(link.m_hWnd, client, kLink), 10);
        EXPECT_GT(shot.Count(link.m_hWnd, client, GetSysColor(COLOR_BTNFACE)), 10)
            << "the background shows through";
    }
    link.SetFocus();
    PumpMessages();
    toolkit_test::Snapshot focused(dialog.m_hWnd, "link-focused");
    EXPECT_GT(focused.Count(link.m_hWnd, client, kFocus), 10);
    // No pixel of the old colour may remain, which shows that the focus change repainted the whole
    // text.
    EXPECT_EQ(focused.Count(link.m_hWnd, client, kLink), 0);
}

TEST_F(LinkControl, TheSpaceBarOpensTheLinkOtherKeysDoNot)
{
    RecordingProgram program;
    CHyperLink link;
    link.SetLinkAddress(program.Path().c_str());
    ASSERT_TRUE(link.SubclassDlgItem(IDC_LINK, &dialog));
    link.SetFocus();
    // Each key goes through the dialog's message handling, where Return and the arrow keys have
    // meanings of their own; none may start the program.
    for (UINT key : {UINT('A'), UINT(VK_RETURN), UINT(VK_DOWN)}) {
        headless::PressKey(key);
        comctl_test::PumpDialog(dialog.m_hWnd);
    }
    EXPECT_FALSE(program.Started());
    EXPECT_FALSE(link.IsVisited());
    // The Down key can move the focus to another control of the dialog, so it is given back before
    // the space bar is tried.
    link.SetFocus();
    headless::PressKey(VK_SPACE);
    comctl_test::PumpDialog(dialog.m_hWnd);
    EXPECT_TRUE(program.Arguments().empty());
    EXPECT_TRUE(program.Started());
    EXPECT_TRUE(link.IsVisited());
}

TEST_F(LinkControl, OpensOnPressWhenAskedTo)
{
    RecordingProgram program;
    CHyperLink link(CHyperLink::kDefaultOptions | CHyperLink::LINK_OPEN_ON_PRESS);
    link.SetLinkAddress(program.Path().c_str());
    ASSERT_TRUE(link.SubclassDlgItem(IDC_LINK, &dialog));
    // No release is sent, so the visited state below can only come from the press.
    link.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    program.Arguments();
    EXPECT_TRUE(program.Started());
    EXPECT_TRUE(link.IsVisited());
}

TEST_F(LinkControl, TakesMouseInputWithTheHandCursor)
{
    CHyperLink link;
    ASSERT_TRUE(link.SubclassDlgItem(IDC_LINK, &dialog));
    // A plain static without SS_NOTIFY answers HTTRANSPARENT and lets the mouse through to its
    // parent; HTCLIENT is what brings clicks to the link.
    EXPECT_EQ(link.SendMessage(WM_NCHITTEST, 0, 0), HTCLIENT);
    // A nonzero result says that the cursor has been set and stops further handling, which would
    // put the usual arrow back.
    EXPECT_TRUE(link.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.m_hWnd),
                                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    HCURSOR shown = GetCursor();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(shown, &info));
    EXPECT_EQ(info.xHotspot, 5u) << "the pointing hand's finger tip";
    EXPECT_EQ(info.yHotspot, 0u);
    // GetIconInfo makes new bitmaps for the caller, who has to delete them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

struct CommandCase {
    const char* what;
    const char* command;
    const char* expected;
};

// The quoted placeholder is looked for first, then the bare one. Everything from the match onwards
// is dropped, including "-new", and a space and the address are appended. The space before the
// placeholder survives, hence two spaces in the results; without a placeholder nothing is cut and
// there is one. In the last case the quoted form wins although a bare one stands earlier, so the
// first %1 remains.
TEST(LinkCommandLine, IsCutAtThePlaceholderAndGetsTheAddress)
{
    const CommandCase cases[] = {
        {"quoted", "\"C:\\Browser\\browser.exe\" \"%1\" -new",
         "\"C:\\Browser\\browser.exe\"  a.htm"},
        {"unquoted", "C:\\Browser\\browser.exe %1 -new", "C:\\Browser\\browser.exe  a.htm"},
        {"missing", "C:\\Browser\\browser.exe -nohome", "C:\\Browser\\browser.exe -nohome a.htm"},
        {"quoted first", "b.exe %1 \"%1\"", "b.exe %1  a.htm"},
    };
    for (const CommandCase& c : cases)
        EXPECT_EQ(CHyperLink::HandlerCommandLine(c.command, "a.htm").str(), c.expected) << c.what;
    // The result keeps 602 characters of command, two spaces and 300 of address, 904 in all.
    std::string longCommand = "\"" + std::string(600, 'p') + "\" \"%1\"";
    std::string address(300, 'q');
    EXPECT_EQ(CHyperLink::HandlerCommandLine(longCommand.c_str(), address.c_str()).str(),
              "\"" + std::string(600, 'p') + "\"  " + address)
        << "longer than 520 characters, whole";
}

// The shell cannot open a file that is not there; the .htm handler is started with it.
TEST(LinkFallback, StartsTheHtmHandlerWithTheAddress)
{
    struct {
        const char* what;
        const char* command;  // %s: the program's Windows path
        size_t addressLength;
    } const cases[] = {
        {"quoted", "\"%s\" \"%%1\"", 20},
        {"unquoted", "\"%s\" %%1 -new", 20},
        {"missing", "\"%s\" -nohome", 20},
        {"longer than 520 characters", "\"%s\" \"%%1\"", 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingProgram program;
        char command[512];
        // The doubled percent signs come out as single ones, so the registered command holds the
        // program's path followed by "%1" or %1.
        snprintf(command, sizeof command, c.command,
                 testing_support::WindowsPath(program.Path()).c_str());
        // The handler is found in two steps: the extension's default value names a class, and that
        // class's open command holds the command line.
        SetClassesDefault(".htm", "QuillonTest.htmfile");
        SetClassesDefault("QuillonTest.htmfile\\shell\\open\\command", command);
        // The folder does not exist, so the shell's attempt fails and the handler gets its turn.
        // The longest address has 18 + 700 + 4 = 722 characters.
        std::string address = "Z:\\no-such-folder\\" + std::string(c.addressLength, 'a') + ".htm";
        INT_PTR result = CHyperLink::OpenLink(address.c_str(), SW_SHOW);
        // Results follow ShellExecute's convention: above 32 means success, anything else is an
        // error code.
        EXPECT_GT(result, 32);
        // The address must arrive as one whole argument. In the unquoted case "-new" was cut off
        // with the placeholder, while "-nohome" stays ahead of the address because that command
        // had no placeholder to cut at.
        std::vector<std::string> expected = {address};
        if (std::string(c.what) == "missing")
            expected = {"-nohome", address};
        EXPECT_EQ(program.Arguments(), expected);
    }
}

TEST(LinkFallback, WithoutAHandlerTheShellsCodeIsReturned)
{
    // Points .htm at a class that has no open command, replacing what the test above registered.
    // With no handler to start, the shell's own code, path not found, is what the caller gets.
    SetClassesDefault(".htm", "QuillonTest.nothing");
    EXPECT_EQ(CHyperLink::OpenLink("Z:\\no-such-folder\\page.htm", SW_SHOW), SE_ERR_PNF);
}

TEST(LinkErrors, EachCodeHasItsText)
{
    // The texts carry their own line breaks and are compared exactly. A code without a text of its
    // own, such as 1 or 99, is shown as a number; 32 still counts as an error, matching the limit
    // for success.
    const struct {
        INT_PTR code;
        const char* text;
    } cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not\nbe completed because other DDE "
             "transactions\nwere being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {99, "Unknown Error (99) occurred."},
        {1, "Unknown Error (1) occurred."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHyperLink::OpenErrorText(c.code).str(), c.text) << c.code;
}

// A link that cannot be opened beeps and says why; it stays unvisited.
TEST_F(LinkControl, AFailedOpenExplainsWhy)
{
    SetClassesDefault(".htm", "QuillonTest.nothing");
    CHyperLink link;
    link.SetLinkAddress("Z:\\no-such-folder\\page.htm");
    ASSERT_TRUE(link.SubclassDlgItem(IDC_LINK, &dialog));
    link.SetFocus();
    // SendMessage returns only after the link has handled the key, box included. The answerer's
    // timer closes the box from within its modal loop, so its text can be checked right after this
    // call.
    link.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(BoxAnswerer::s_texts.size(), 1u);
    // A fixed heading, a blank line and the text for code 3, which OpenLink returns for a missing
    // folder; the prefix shows that the box had an icon.
    EXPECT_EQ(BoxAnswerer::s_texts[0],
              "icon:Can't open link:\n\nThe specified path was not found.");
    EXPECT_FALSE(link.IsVisited());
}

}  // namespace
