// The toolkit's controls on the X11 display, with the theme on and off: the test process
// starts its own Xvfb, a dialog made from its template binds a sortable list, two icon
// buttons and a link, and XTest clicks them as a user would: the list's header sorts
// and flips the direction, a button is drawn with its icon and reports its click, and
// the link shows the hand under the pointer and opens its target on a click.
#include "app/ui/HyperLink.h"
#include "app/ui/MyButton.h"
#include "app/ui/SortingListCtrl.h"
#include "platform/user32/Display.h"

#include "tests/app/ui/ToolkitTestSupport.h"
#include "tests/app/ui/resources/ToolkitIds.h"

#include <uxtheme.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros (None, Bool, Status...) would break the headers above.
#define Window XWindow
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Window

#include "tests/support/XServer.h"

namespace {

testing_support::ProgramXServer* const g_server = &testing_support::ProgramXServer::Get();

using testing_support::XUser;

class ControlsDialog : public CDialog {
public:
    ControlsDialog() : CDialog(IDD_CONTROLS) {}
    int clicks = 0;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        list.SubclassDlgItem(IDC_LIST, this);
        mount.SubclassDlgItem(IDC_BUTTON_A, this);
        unmount.SubclassDlgItem(IDC_BUTTON_B, this);
        link.SubclassDlgItem(IDC_LINK, this);
        return TRUE;
    }
    afx_msg void OnUnmount() { ++clicks; }
    DECLARE_MESSAGE_MAP()

public:
    CSortingListCtrl list;
    CMyButton mount, unmount;
    CHyperLink link;
};

BEGIN_MESSAGE_MAP(ControlsDialog, CDialog)
ON_BN_CLICKED(IDC_BUTTON_B, OnUnmount)
END_MESSAGE_MAP()

class X11Controls : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!g_server->Problem().empty())
            GTEST_SKIP() << g_server->Problem();
        ASSERT_STREQ(CurrentDisplay().Name(), "x11");
        ASSERT_NE(user.Get(), nullptr);
        toolkit_test::InitApplication();
        ASSERT_EQ(EnableTheming(GetParam() ? TRUE : FALSE), S_OK);
        // The buttons read the theme when they are made.
        dialog = std::make_unique<ControlsDialog>();
        dialog->link.SetLinkAddress(program.Path().c_str());
        ASSERT_TRUE(dialog->Create(IDD_CONTROLS));
        dialog->list.InsertColumn(0, "Drive", LVCFMT_LEFT, 60);
        dialog->list.InsertColumn(1, "Size", LVCFMT_RIGHT, 80, 1);
        dialog->list.SetColumnTypes(CSortingListCtrl::KEY_TEXT, CSortingListCtrl::KEY_NUMBER);
        const char* drives[] = {"F:", "E:", "G:"};
        const LONGLONG sizes[] = {5LL << 30, 1440 * 1024, 650LL << 20};
        for (int i = 0; i < 3; ++i) {
            dialog->list.InsertItem(i, drives[i]);
            dialog->list.SetItemKeyText(drives[i], -1, 0);
            dialog->list.SetItemKeyValue(sizes[i], i, 1);
        }
        dialog->list.SortByColumn(0, true);
        dialog->mount.SetIcons(0, 0, 0, 2, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED);
        dialog->unmount.SetIcons(0, 0, 0, 2, BUTTON_IMAGELIST_ALIGN_LEFT, IDI_RED, 0, 0, IDI_GREEN);
        dialog->ShowWindow(SW_SHOW);
        dialog->UpdateWindow();
        Pump();
    }
    void TearDown() override
    {
        if (dialog != nullptr && dialog->m_hWnd != nullptr)
            dialog->DestroyWindow();
        Pump();
        dialog.reset();
        EnableTheming(TRUE);
        CWnd::DeleteTempMap();
    }
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (dialog == nullptr || dialog->m_hWnd == nullptr ||
                !dialog->PreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }
    bool WaitUntil(const std::function<bool()>& done)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    static POINT Centre(CWnd* window, const CRect& r)
    {
        CPoint p = r.CenterPoint();
        window->ClientToScreen(&p);
        return p;
    }
    std::vector<std::string> Drives()
    {
        std::vector<std::string> drives;
        for (int row = 0; row < dialog->list.GetItemCount(); ++row)
            drives.push_back(dialog->list.GetItemText(row, 0).str());
        return drives;
    }
    int RedPixels(CWnd* window)
    {
        CRect client;
        window->GetClientRect(&client);
        HDC dc = ::GetDC(window->m_hWnd);
        int red = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                red += GetPixel(dc, x, y) == RGB(255, 0, 0);
        ::ReleaseDC(window->m_hWnd, dc);
        return red;
    }

    XUser user;
    toolkit_test::RecordingProgram program;
    std::unique_ptr<ControlsDialog> dialog;
};

TEST_P(X11Controls, ListButtonsAndLinkWorkUnderTheMouse)
{
    CHeaderCtrl* header = dialog->list.GetHeaderCtrl();
    CRect size;
    ASSERT_TRUE(header->GetItemRect(1, &size));
    user.Click(Centre(header, size));
    ASSERT_TRUE(WaitUntil([&] { return dialog->list.GetSortColumn() == 1; }));
    EXPECT_TRUE(dialog->list.IsSortAscending());
    EXPECT_EQ(Drives(), (std::vector<std::string>{"E:", "G:", "F:"}));
    user.Click(Centre(header, size));
    ASSERT_TRUE(WaitUntil([&] { return !dialog->list.IsSortAscending(); }));
    EXPECT_EQ(Drives(), (std::vector<std::string>{"F:", "G:", "E:"}));

    EXPECT_EQ(dialog->unmount.IsThemed(), GetParam());
    EXPECT_EQ(dialog->unmount.GetStyle() & BS_TYPEMASK,
              GetParam() ? UINT(BS_PUSHBUTTON) : UINT(BS_OWNERDRAW));
    EXPECT_GT(RedPixels(&dialog->unmount), 100) << "the icon, drawn by the system or the button";
    CRect client;
    dialog->unmount.GetClientRect(&client);
    user.Click(Centre(&dialog->unmount, client));
    ASSERT_TRUE(WaitUntil([&] { return dialog->clicks == 1; }));

    dialog->link.GetClientRect(&client);
    POINT over = Centre(&dialog->link, client);
    user.MoveTo(over);
    ASSERT_TRUE(WaitUntil([&] {
        ICONINFO info{};
        HCURSOR shown = ::GetCursor();
        bool hand = shown != nullptr && ::GetIconInfo(shown, &info) && info.xHotspot == 5;
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
        if (info.hbmMask != nullptr)
            DeleteObject(info.hbmMask);
        return hand;
    })) << "the hand under the pointer";
    user.Click(over);
    ASSERT_TRUE(WaitUntil([&] { return dialog->link.IsVisited(); }));
    program.Arguments();
    EXPECT_TRUE(program.Started());
    EXPECT_EQ(CWnd::GetFocus(), &dialog->link);
}

INSTANTIATE_TEST_SUITE_P(Theme, X11Controls, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Themed" : "Classic");
                         });

}  // namespace
