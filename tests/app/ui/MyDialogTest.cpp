// The dialog base on the headless display: the tooltips it gives to the controls with a
// string (delay taken as 16 bits, changed delays applied at the next message, the edit
// part of a combo box showing the combo box's tip), Escape swallowed only in multi-line
// edits of a dialog with WS_EX_CONTROLPARENT, the size ratio, and the repaint in one piece
// after a size change.
#include "tests/app/ui/ToolkitFixture.h"

#include <afxcmn.h>

#include "tests/support/TestSupport.h"

#include <vector>

namespace {

using namespace toolkit_test;

class DialogBase : public ToolkitTest {};

std::string ToolText(CToolTipCtrl& tip, CWnd* tool)
{
    CString text;
    tip.GetText(text, tool);
    return text.str();
}

TEST_F(DialogBase, EveryControlWithAStringGetsItsTooltipAndTheOthersNone)
{
    // The setting is made before the dialog opens, so the first delays checked are those from its
    // creation; a later change is tested apart, at the end.
    g_TooltipDelay = 70000;  // taken as 16 bits: 70000 - 65536
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    CToolTipCtrl& tip = dialog.m_tooltip;
    ASSERT_NE(tip.m_hWnd, nullptr);
    // The count rules out stray tools: the three texts compared below account for all of them, so
    // a control not named here cannot have gained a tip unnoticed.
    EXPECT_EQ(tip.GetToolCount(), 3);
    EXPECT_EQ(ToolText(tip, dialog.GetDlgItem(IDC_SINGLE_EDIT)), "浏览并选择一个映像文件.");
    EXPECT_EQ(ToolText(tip, dialog.GetDlgItem(IDC_MULTI_EDIT)),
              "Check this to allocate all disk space now.");
    EXPECT_EQ(ToolText(tip, dialog.GetDlgItem(IDC_PATH)), "键入映像完整路径.");
    CToolInfo info;
    EXPECT_FALSE(tip.GetToolInfo(info, dialog.GetDlgItem(IDC_BUTTON_NOTIP)));
    EXPECT_FALSE(tip.GetToolInfo(info, dialog.GetDlgItem(IDOK)));
    EXPECT_EQ(tip.GetMaxTipWidth(), 300);
    // Only the low 16 bits of the setting arrive: 70000 gives 4464 milliseconds of hovering before
    // a tip shows.
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 70000 - 65536);
    EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 30000);
    EXPECT_EQ(tip.GetDelayTime(TTDT_RESHOW), 0);

    // A changed setting holds from the next message the dialog pre-translates.
    g_TooltipDelay = 1234;
    dialog.PostMessage(WM_NULL);
    // The message is handed straight to PreTranslateMessage, so no message loop has to run.
    // WM_NULL asks for nothing itself, which leaves the pre-translation as the cause of the new
    // delay.
    MSG msg{dialog.m_hWnd, WM_NULL, 0, 0, 0, {}};
    dialog.PreTranslateMessage(&msg);
    EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 1234);
    dialog.DestroyWindow();
}

TEST_F(DialogBase, HoveringOverTheEditPartOfAComboBoxShowsTheComboBoxsTooltip)
{
    // A short hover time in milliseconds, set before the dialog is created, so that the wait for
    // the tip below ends soon.
    g_TooltipDelay = 20;
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    HWND combo = dialog.GetDlgItem(IDC_PATH)->m_hWnd;
    // The edit part is a child window of the combo box and takes the mouse itself, so a tip
    // registered for the combo box alone would not see the pointer over it.
    HWND edit = ::GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    char className[32] = "";
    ::GetClassNameA(edit, className, sizeof className);
    ASSERT_STREQ(className, "Edit");

    POINT p = CentreOf(edit);
    // Unless the edit part really lies topmost at this point, the hover would test some other
    // window.
    ASSERT_EQ(::WindowFromPoint(p), edit);
    headless::MoveMouse(p.x, p.y);
    HWND tip = dialog.m_tooltip.m_hWnd;
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(tip) != FALSE; }));
    TOOLINFO current{};
    current.cbSize = sizeof current;
    ASSERT_TRUE(dialog.m_tooltip.GetCurrentTool(&current));
    // The tool is identified by a window handle. Finding the combo box's here, with the pointer
    // over its edit, shows that the tip was passed on from the parent control.
    EXPECT_EQ(current.uId, reinterpret_cast<UINT_PTR>(combo));
    char shown[128] = "";
    // The buffer is set only now because GetCurrentTool fills the same structure; TTM_GETTEXT then
    // writes the text into it, bounded by the size in wParam.
    current.lpszText = shown;
    ::SendMessageA(tip, TTM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(&current));
    EXPECT_STREQ(shown, "键入映像完整路径.");
    dialog.DestroyWindow();
}

// Counts the Escape key-downs that reach an edit box.
int g_escapesInEdit = 0;
// The procedure that CountingEditProc stands in for. There is room for one window at a time, so
// each case puts it back before the next one begins.
WNDPROC g_editProc = nullptr;
// Every message is forwarded after the count, Escape included, so the window under test behaves as
// it would without the counter.
LRESULT CALLBACK CountingEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE)
        ++g_escapesInEdit;
    return ::CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam);
}

TEST_F(DialogBase, EscapeIsSwallowedOnlyInAMultiLineEditOfAControlParentDialog)
{
    struct Case {
        UINT dialogTemplate;
        int focus;
        bool closes;
    };
    // The first row alone combines a multi-line edit with the control-parent template. The others
    // change the control, the template or both, and there Escape must still cancel the dialog.
    const Case cases[] = {
        {IDD_TOOLKIT, IDC_MULTI_EDIT, false},  {IDD_TOOLKIT, IDC_SINGLE_EDIT, true},
        {IDD_TOOLKIT, IDC_BUTTON_NOTIP, true}, {IDD_PLAIN, IDC_MULTI_EDIT, true},
        {IDD_PLAIN, IDC_SINGLE_EDIT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "template " << c.dialogTemplate << ", focus " << c.focus);
        CTestDialog dialog(c.dialogTemplate);
        Open(dialog, c.dialogTemplate);
        HWND focus = dialog.GetDlgItem(c.focus)->m_hWnd;
        g_escapesInEdit = 0;
        // Installed on whichever control gets the focus, which is a button in one of the cases.
        // The old procedure is kept for forwarding and for the restore below.
        g_editProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
            focus, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingEditProc)));
        ::SetFocus(focus);
        headless::PressKey(VK_ESCAPE);
        Pump();
        // The exact count matters: Escape must cancel once, not twice, when it closes the dialog.
        EXPECT_EQ(dialog.cancels, c.closes ? 1 : 0);
        if (!c.closes) {
            EXPECT_EQ(g_escapesInEdit, 0) << "the key reached the edit box";
        }
        ::SetWindowLongPtrA(focus, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));
        // By now the control has its own procedure back, so the messages of its destruction bypass
        // the counter.
        dialog.DestroyWindow();
    }
}

TEST_F(DialogBase, SizeRatioIsTheWindowSizeOverTheDesignSize)
{
    CTestDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    EXPECT_EQ(dialog.m_sizeRatioX, 1.0f);
    EXPECT_EQ(dialog.m_sizeRatioY, 1.0f);
    // The size set is the outer one, and ComputeSizeRatio divides it by the design size given: 879
    // / 586 = 1.5 and 287 / 287 = 1.
    dialog.SetWindowPos(nullptr, 0, 0, 879, 287, SWP_NOMOVE | SWP_NOZORDER);
    dialog.ComputeSizeRatio(586, 287);
    EXPECT_FLOAT_EQ(dialog.m_sizeRatioX, 1.5f);
    EXPECT_FLOAT_EQ(dialog.m_sizeRatioY, 1.0f);
    dialog.DestroyWindow();
}

// A dialog that notes the erasing its message map is asked for and the WM_PRINT flags it
// receives.
class CPaintLogDialog : public CTestDialog {
public:
    explicit CPaintLogDialog(UINT nIDTemplate) : CTestDialog(nIDTemplate) {}
    int erases = 0;
    std::vector<LPARAM> prints;

protected:
    // WM_PRINT is noted before the base handles it, and every message still goes on to the base.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PRINT)
            prints.push_back(lParam);
        return CTestDialog::WindowProc(message, wParam, lParam);
    }
    // Counted in the message map, behind WindowProc: an erase request that WindowProc answers
    // itself leaves the count unchanged.
    afx_msg BOOL OnEraseBkgnd(CDC* pDC)
    {
        ++erases;
        return CTestDialog::OnEraseBkgnd(pDC);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintLogDialog, CTestDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TEST_F(DialogBase, AfterASizeChangeTheWindowIsPaintedOnceOffScreenWithoutErasing)
{
    CPaintLogDialog dialog(IDD_TOOLKIT);
    Open(dialog, IDD_TOOLKIT);
    // The size the dialog got at its creation was painted that way too.
    EXPECT_EQ(dialog.prints.size(), 1u);
    EXPECT_FALSE(dialog.m_repaintAfterSize);
    dialog.prints.clear();
    dialog.SetWindowPos(nullptr, 0, 0, 480, 260, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(dialog.m_repaintAfterSize);
    // Reset after the resize, so that only erasing caused by the snapshot's repaint is counted.
    dialog.erases = 0;
    testing_support::TempDir dir;
    std::string offScreen = dir.File("offscreen.png"), direct = dir.File("direct.png");
    // Taking the picture is what carries out the pending repaint: the flag is set before this call
    // and cleared after it.
    ASSERT_TRUE(headless::Snapshot(dialog.m_hWnd, offScreen.c_str()));
    EXPECT_EQ(dialog.erases, 0) << "the background was erased before the repaint";
    // Exactly one entry, holding the full set of flags: frame, client area, background, children
    // and owned windows are painted in a single pass.
    EXPECT_EQ(dialog.prints, (std::vector<LPARAM>{PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND |
                                                  PRF_CHILDREN | PRF_OWNED}));
    EXPECT_FALSE(dialog.m_repaintAfterSize);
    // With no update region left, no second paint can follow and erase what was just shown.
    EXPECT_FALSE(::GetUpdateRect(dialog.m_hWnd, nullptr, FALSE));

    // A normal repaint, erasing included, shows the same picture.
    dialog.RedrawWindow(nullptr, nullptr,
                        RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    // This also proves that the counter works, so the zero above means that erasing was really
    // avoided.
    EXPECT_GT(dialog.erases, 0);
    EXPECT_EQ(dialog.prints.size(), 1u);
    ASSERT_TRUE(headless::Snapshot(dialog.m_hWnd, direct.c_str()));
    // The files are compared byte by byte. The check for an empty one keeps two failed reads from
    // passing as equal pictures.
    std::string a = testing_support::FileContents(offScreen);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == testing_support::FileContents(direct))
        << "the off-screen repaint differs from a direct one";
    dialog.DestroyWindow();
}

}  // namespace
