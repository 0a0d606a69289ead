// What the toolkit tests share: the class library set up for the test with the dialog
// settings at their defaults, a dialog of the base class made from a test template and
// shown active on the headless display, and a pump that pre-translates each message the
// way the program's message loops do, waiting on the real clock with a time limit.
#pragma once

#include <afxwin.h>

#include "app/ui/DialogSettings.h"
#include "app/ui/MyDialog.h"
#include "platform/user32/HeadlessDisplay.h"
#include "resources/ToolkitTestIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace toolkit_test {

// A dialog of the base class that counts how often it was cancelled.
class CTestDialog : public CMyDialog {
public:
    explicit CTestDialog(UINT nIDTemplate) : CMyDialog(nIDTemplate) {}
    int cancels = 0;

protected:
    void OnCancel() override
    {
        ++cancels;
        CMyDialog::OnCancel();
    }
};

// Processes the calling thread's messages, each offered to PreTranslateMessage first,
// until done() holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, ULONGLONG timeoutMs = 5000)
{
    UINT_PTR wake = ::SetTimer(nullptr, 0, 5, nullptr);
    ULONGLONG end = ::GetTickCount64() + timeoutMs;
    bool reached = done();
    while (!reached && ::GetTickCount64() < end) {
        MSG msg;
        if (::GetMessageA(&msg, nullptr, 0, 0) <= 0)
            break;
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        reached = done();
    }
    ::KillTimer(nullptr, wake);
    return reached;
}

// Processes what is ready now.
inline void Pump()
{
    PumpUntil([] { return false; }, 30);
}

inline POINT CentreOf(HWND hwnd)
{
    RECT r;
    ::GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
        g_TooltipDelay = 500;
        g_AlphaSwitch = FALSE;
    }
    void TearDown() override { CWnd::DeleteTempMap(); }

    // Makes the dialog modeless, visible and active.
    static void Open(CMyDialog& dialog, UINT nIDTemplate)
    {
        ASSERT_TRUE(dialog.Create(nIDTemplate));
        dialog.ShowWindow(SW_SHOW);
        dialog.SetActiveWindow();
        Pump();
    }
};

}  // namespace toolkit_test
