// The sample application's settings dialog on the X11 display: the test process starts its
// own Xvfb, the dialog runs modally in an X window, and XTest presses the keys and the
// button as a user would. The exchange refuses "12a" with the class library's message and
// keeps the focus on the field; Escape, taken by PreTranslateMessage, leaves the dialog
// open; OK with a number ends it.
#include "SampleApp.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <chrono>
#include <string>

// Xlib last: its macros (None, Bool, Status...) would break the headers above.
#define Window XWindow
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#undef Window

#include "tests/support/XServer.h"

using namespace testing_support;

namespace {

testing_support::ProgramXServer* const g_server = &testing_support::ProgramXServer::Get();

using testing_support::XUser;

// A step that comes again at each idle time until its condition holds, since the X
// server's events arrive on their own time; the deadline is only a safety net.
std::function<void()>
Until(CSampleApp& app, std::function<bool()> condition, std::function<void()> then,
      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                       std::chrono::seconds(20))
{
    return [&app, condition, then, deadline] {
        if (condition()) {
            then();
        } else if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the condition never held";
            then();
        } else {
            app.steps.push_front(Until(app, condition, then, deadline));
        }
    };
}

TEST(X11Dialogs, DataExchangeAndPreTranslateMessageWithXInput)
{
    if (!g_server->Problem().empty())
        GTEST_SKIP() << g_server->Problem();
    CSampleApp app;
    AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    CSampleSettingsDlg dialog;
    dialog.swallowEscape = TRUE;
    app.m_pMainWnd = &dialog;  // the message box is then owned by the dialog
    CMessageBoxAnswerer answerer;
    XUser user;
    auto okButton = [&] {
        CRect r;
        dialog.GetDlgItem(IDOK)->GetWindowRect(&r);
        return static_cast<POINT>(r.CenterPoint());
    };
    app.steps.push_back(Until(
        app, [&] { return dialog.IsWindowVisible() && ::GetFocus() != nullptr; },
        [&] {
            dialog.SetDlgItemText(IDC_DELAY, "12a");
            user.Press(XK_Escape);
        }));
    app.steps.push_back(Until(
        app, [&] { return dialog.escapesSeen == 1; },
        [&] {
            EXPECT_TRUE(dialog.ContinueModal());
            user.Click(okButton());
        }));
    app.steps.push_back(Until(
        app, [&] { return !answerer.seen.empty() && dialog.okAttempts == 1; },
        [&] {
            EXPECT_EQ(answerer.seen[0].text, "Please enter an integer.");
            EXPECT_EQ(answerer.seen[0].caption, "Sample App");
            EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_DELAY);
            dialog.SetDlgItemText(IDC_DELAY, "12");
            user.Press(XK_Return);
        }));
    app.steps.push_back(Until(
        app, [&] { return !dialog.ContinueModal(); }, [&] { dialog.EndDialog(-2); }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    MSG quit;
    EXPECT_TRUE(
        ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the main window ended
    EXPECT_EQ(dialog.m_delay, 12);
    EXPECT_EQ(dialog.okAttempts, 2);
}

}  // namespace
