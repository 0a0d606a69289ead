// Message maps and the window machinery on the headless display: windows of framework
// classes made by CreateEx, window messages unpacked into their handlers, commands,
// command ranges and registered messages, a derived class's map before its base's, the
// update check that keeps a disabled menu command from running, default processing; the
// handle map (permanent and temporary objects, Attach and Detach, subclassing a dialog's
// control); drawing objects selected into device contexts.
#include "SampleApp.h"

#include "platform/user32/HeadlessDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum : UINT {
    kMountCommand = 100,
    kDisabledCommand = 101,
    kExCommand = 102,
    kRangeFirst = 200,
    kRangeLast = 209,
    kAppMessage = WM_APP + 1,
};

const UINT g_registeredMessage = ::RegisterWindowMessageA("QuillonTestRegistered");

class CRecorderWnd : public CWnd {
public:
    std::vector<std::string> log;
    void* createParam = nullptr;
    bool postNcDestroyed = false;

    void Record(const std::string& entry) { log.push_back(entry); }
    std::string Last() const { return log.empty() ? "" : log.back(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct)
    {
        createParam = lpCreateStruct->lpCreateParams;
        Record("create");
        return CWnd::OnCreate(lpCreateStruct);
    }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        Record("size " + std::to_string(nType) + " " + std::to_string(cx) + " " +
               std::to_string(cy));
        CWnd::OnSize(nType, cx, cy);
    }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        Record("key " + std::to_string(nChar) + " " + std::to_string(nRepCnt) + " " +
               std::to_string(nFlags));
    }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point)
    {
        Record("lbutton " + std::to_string(nFlags) + " " + std::to_string(point.x) + " " +
               std::to_string(point.y));
    }
    afx_msg void OnSetFocus(CWnd* pOldWnd)
    {
        Record(std::string("focus from ") + (pOldWnd != nullptr ? "a window" : "none"));
        CWnd::OnSetFocus(pOldWnd);
    }
    afx_msg LRESULT OnAppMessage(WPARAM wParam, LPARAM lParam)
    {
        return static_cast<LRESULT>(wParam) + lParam;
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM) { return 77; }
    afx_msg void OnMount() { Record("mount"); }
    afx_msg void OnDisabled() { Record("disabled ran"); }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnRange(UINT nID) { Record("range " + std::to_string(nID)); }
    afx_msg BOOL OnCommandEx(UINT nID)
    {
        Record("ex " + std::to_string(nID));
        return FALSE;  // not handled after all: the command goes on (to the range below)
    }
    afx_msg void OnDestroy()
    {
        Record("destroy");
        CWnd::OnDestroy();
    }
    void PostNcDestroy() override { postNcDestroyed = true; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRecorderWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_SETFOCUS()
ON_WM_DESTROY()
ON_MESSAGE(kAppMessage, OnAppMessage)
ON_REGISTERED_MESSAGE(g_registeredMessage, OnRegistered)
ON_COMMAND(kMountCommand, OnMount)
ON_COMMAND(kDisabledCommand, OnDisabled)
ON_UPDATE_COMMAND_UI(kDisabledCommand, OnUpdateDisabled)
ON_COMMAND_EX(kExCommand, OnCommandEx)
ON_COMMAND_RANGE(kRangeFirst, kRangeLast, OnRange)
END_MESSAGE_MAP()

// A derived class's entries come before its base's; the base's others still apply.
class CDerivedRecorder : public CRecorderWnd {
protected:
    afx_msg void OnMountHere() { Record("derived mount"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedRecorder, CRecorderWnd)
ON_COMMAND(kMountCommand, OnMountHere)
END_MESSAGE_MAP()

class Windows : public ::testing::Test {
protected:
    void TearDown() override
    {
        headless::PumpMessages();
        CWnd::DeleteTempMap();
    }
    template <class T> void Create(T& wnd, int tag = 0)
    {
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "recorder",
                                 WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                                 &tag));
    }
};

TEST_F(Windows, CreateExAttachesTheObjectBeforeWmCreate)
{
    CRecorderWnd wnd;
    int tag = 0;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "recorder", WS_POPUP, 0, 0, 200, 100,
                             nullptr, nullptr, &tag));
    ASSERT_NE(wnd.m_hWnd, nullptr);
    ASSERT_GE(wnd.log.size(), 1u);
    EXPECT_EQ(wnd.log[0], "create");
    EXPECT_EQ(wnd.createParam, &tag);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    // The same arguments give the same framework class.
    EXPECT_STREQ(AfxRegisterWndClass(0), AfxRegisterWndClass(0));
    EXPECT_STRNE(AfxRegisterWndClass(0), AfxRegisterWndClass(CS_DBLCLKS));
}

TEST_F(Windows, WindowMessagesReachTheirHandlersUnpacked)
{
    CRecorderWnd wnd;
    Create(wnd);
    wnd.SetWindowPos(nullptr, 0, 0, 240, 130, SWP_NOMOVE | SWP_NOZORDER);
    CRect client;
    wnd.GetClientRect(&client);
    EXPECT_EQ(wnd.Last(),
              "size 0 " + std::to_string(client.Width()) + " " + std::to_string(client.Height()));
    wnd.SendMessage(WM_KEYDOWN, VK_F5, 0x003F0002);
    EXPECT_EQ(wnd.Last(), "key 116 2 63");
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 9));
    EXPECT_EQ(wnd.Last(), "lbutton 1 -5 9");
    // Real input goes the same way.
    wnd.SetFocus();
    EXPECT_EQ(wnd.Last().rfind("focus from", 0), 0u);
    headless::PressKey('Q');
    headless::PumpMessages();
    EXPECT_EQ(wnd.Last().rfind("key 81 1", 0), 0u);
}

TEST_F(Windows, UserAndRegisteredMessagesGiveTheirHandlersResult)
{
    CRecorderWnd wnd;
    Create(wnd);
    EXPECT_EQ(wnd.SendMessage(kAppMessage, 2, 3), 5);
    EXPECT_EQ(wnd.SendMessage(g_registeredMessage, 0, 0), 77);
    // A message without an entry gets the default processing.
    wnd.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("set by default"));
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "set by default");
}

TEST_F(Windows, CommandsRangesAndTheDerivedMapFirst)
{
    struct Case {
        WPARAM wParam;
        const char* base;
        const char* derived;
    } cases[] = {
        {kMountCommand, "mount", "derived mount"},
        {kRangeFirst + 5, "range 205", "range 205"},
        {MAKEWPARAM(kMountCommand, 1), "mount", "derived mount"},  // from an accelerator
    };
    CRecorderWnd base;
    CDerivedRecorder derived;
    Create(base);
    Create(derived);
    for (const Case& c : cases) {
        EXPECT_EQ(base.SendMessage(WM_COMMAND, c.wParam, 0), 1);
        EXPECT_EQ(base.Last(), c.base);
        derived.SendMessage(WM_COMMAND, c.wParam, 0);
        EXPECT_EQ(derived.Last(), c.derived);
    }
    // An extended handler that declines leaves the command to the entries after it... of
    // which there is none for 102: the command is unhandled and gets the default.
    base.log.clear();
    EXPECT_EQ(base.SendMessage(WM_COMMAND, kExCommand, 0), 0);
    EXPECT_EQ(base.log, std::vector<std::string>{"ex 102"});
}

TEST_F(Windows, AMenuCommandItsUpdateHandlerDisablesDoesNotRun)
{
    CRecorderWnd wnd;
    Create(wnd);
    wnd.log.clear();
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, kDisabledCommand, 0), 1);  // taken, not run
    EXPECT_TRUE(wnd.log.empty());
    // From a control the update handlers are not asked.
    HWND button = ::CreateWindowExA(
        0, "Button", "b", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kDisabledCommand)), nullptr, nullptr);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(kDisabledCommand, BN_CLICKED),
                    reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(wnd.Last(), "disabled ran");
}

TEST_F(Windows, DestructionRunsTheHandlersAndDetaches)
{
    CRecorderWnd wnd;
    Create(wnd);
    HWND hWnd = wnd.m_hWnd;
    ASSERT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.Last(), "destroy");
    EXPECT_TRUE(wnd.postNcDestroyed);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
    // An object destroyed with its window takes the window along.
    HWND second;
    {
        CRecorderWnd scoped;
        Create(scoped);
        second = scoped.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(second));
}

// ---- The handle map ----

TEST_F(Windows, ForeignHandlesGetTemporaryObjectsUntilTheMapIsCleared)
{
    HWND foreign = ::CreateWindowExA(0, "Static", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr,
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    CWnd* temporary = CWnd::FromHandle(foreign);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, foreign);
    EXPECT_EQ(CWnd::FromHandle(foreign), temporary);  // the same object while it lives
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    CString text;
    temporary->GetWindowText(text);
    EXPECT_STREQ(text, "foreign");
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(foreign));  // releasing a temporary object leaves the window
    EXPECT_EQ(CWnd::FromHandle(foreign)->m_hWnd, foreign);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    ::DestroyWindow(foreign);
}

TEST_F(Windows, AttachAndDetach)
{
    HWND hWnd = ::CreateWindowExA(0, "Static", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.Attach(hWnd));
        EXPECT_EQ(CWnd::FromHandle(hWnd), &wnd);
        EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &wnd);
        CWnd other;
        EXPECT_FALSE(other.Attach(hWnd));  // one object per window
        EXPECT_FALSE(wnd.Attach(hWnd));
        EXPECT_EQ(wnd.Detach(), hWnd);
        EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
        EXPECT_TRUE(other.Attach(hWnd));
        other.Detach();
    }
    EXPECT_TRUE(::IsWindow(hWnd));  // a detached object leaves the window alone
    {
        CWnd owner;
        owner.Attach(hWnd);
    }
    EXPECT_FALSE(::IsWindow(hWnd));  // an attached one takes it along
    CWnd none;
    EXPECT_FALSE(none.Attach(nullptr));
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

class CCountingEdit : public CEdit {
public:
    int preSubclass = 0;
    int setTexts = 0;

protected:
    void PreSubclassWindow() override { ++preSubclass; }
    afx_msg LRESULT OnSetText(WPARAM, LPARAM)
    {
        ++setTexts;
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingEdit, CEdit)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

TEST_F(Windows, SubclassDlgItemPutsTheObjectInFrontOfTheControlAndUnsubclassRemovesIt)
{
    HWND dialog =
        ::CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_SETTINGS), nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND edit = ::GetDlgItem(dialog, IDC_DELAY);
    auto original = ::GetWindowLongPtrA(edit, GWLP_WNDPROC);
    CCountingEdit control;
    ASSERT_TRUE(control.SubclassDlgItem(IDC_DELAY, CWnd::FromHandle(dialog)));
    EXPECT_EQ(control.preSubclass, 1);
    EXPECT_EQ(control.m_hWnd, edit);
    EXPECT_EQ(CWnd::FromHandle(dialog)->GetDlgItem(IDC_DELAY), &control);
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dialog, IDC_NAME)), nullptr);
    ::SetDlgItemTextA(dialog, IDC_DELAY, "750");
    EXPECT_EQ(control.setTexts, 1);
    CString text;
    control.GetWindowText(text);
    EXPECT_STREQ(text, "750");  // the control's own procedure still did the work
    EXPECT_FALSE(control.SubclassWindow(edit));
    EXPECT_EQ(control.UnsubclassWindow(), edit);
    EXPECT_EQ(::GetWindowLongPtrA(edit, GWLP_WNDPROC), original);
    ::SetDlgItemTextA(dialog, IDC_DELAY, "1");
    EXPECT_EQ(control.setTexts, 1);
    EXPECT_FALSE(control.SubclassDlgItem(4242, CWnd::FromHandle(dialog)));
    ::DestroyWindow(dialog);
}

// ---- Drawing objects ----

class CPaintingWnd : public CWnd {
public:
    int paints = 0;
    COLORREF seen = CLR_INVALID;

protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        ++paints;
        CBrush brush(RGB(10, 20, 30));
        CRect client;
        GetClientRect(&client);
        dc.FillRect(&client, &brush);
        seen = dc.GetPixel(1, 1);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintingWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(Windows, PaintDcValidatesAndSelectionReturnsThePreviousObject)
{
    CPaintingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "paint", WS_POPUP | WS_VISIBLE, 0, 0, 50,
                             50, nullptr, nullptr));
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 1);
    EXPECT_EQ(wnd.seen, RGB(10, 20, 30));
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 1);  // EndPaint validated the window
    CClientDC dc(&wnd);
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(90, "Tahoma"));
    CFont* previous = dc.SelectObject(&font);
    ASSERT_NE(previous, nullptr);
    EXPECT_NE(previous, &font);
    EXPECT_EQ(dc.SelectObject(previous), &font);  // the program's object, not a temporary
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    ASSERT_NE(oldPen, nullptr);
    EXPECT_TRUE(oldPen->IsKindOf(RUNTIME_CLASS(CPen)));  // a temporary of the handle's kind
    CGdiObject* stock = dc.SelectStockObject(BLACK_PEN);
    EXPECT_EQ(stock, &pen);
    dc.SelectObject(oldPen);
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC), &dc);
    LOGFONT logFont{};
    EXPECT_GT(font.GetLogFont(&logFont), 0);
    EXPECT_LT(logFont.lfHeight, 0);
}

}  // namespace
