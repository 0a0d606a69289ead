// The create and shrink commands of the main window, with the real driver in the test's
// own session host: the Create and Shrink buttons and the File menu's commands each run
// their dialog modally over the disabled main window, an image is created and then
// shrunk from the buttons, and the main window is back in use after each.
#include "app/mount/MainDlg.h"

#include "app/res/resource.h"
#include "app/shell/ProcessObjects.h"
#include "tests/app/tools/dialogs/ToolDialogTest.h"

#include <afxres.h>

namespace {

using namespace tools_dialogs_test;

const char kCreateCaption[] = "创建映像文件";
const char kShrinkCaption[] = "压缩映像文件";

// The dialog of this caption when it is on the screen and in use, or null.
HWND DialogOnScreen(const char* caption)
{
    HWND dialog = ::FindWindowA("#32770", caption);
    return dialog != nullptr && ::IsWindowVisible(dialog) && ::IsWindowEnabled(dialog) ? dialog
                                                                                       : nullptr;
}

class MainWindowCommands : public ToolDialogTest {
protected:
    void SetUp() override
    {
        ToolDialogTest::SetUp();
        g_Settings.MountPrevious = FALSE;
        g_Settings.XbtnQuit = TRUE;
    }
    void TearDown() override
    {
        // The notification icon goes with its run, so the next run creates it anew.
        g_SystemTray.RemoveTrayIcon();
        if (g_SystemTray.m_hWnd != nullptr)
            g_SystemTray.DestroyWindow();
        ToolDialogTest::TearDown();
    }
    INT_PTR RunMain(CMainDlg& main)
    {
        app.m_pMainWnd = &main;
        INT_PTR result = Run(main);
        app.m_pMainWnd = nullptr;
        return result;
    }
    void WaitForMain(CMainDlg& main)
    {
        app.WaitUntil(
            [&main] {
                return main.m_hWnd != nullptr && ::IsWindowVisible(main.m_hWnd) &&
                       ::IsWindowEnabled(main.m_hWnd);
            },
            "the main window in use");
    }
    // Starts the command, waits for its dialog over the disabled main window and runs
    // inDialog on it.
    void OpenDialog(CMainDlg& main, std::function<void()> start, const char* caption,
                    std::function<void(HWND)> inDialog)
    {
        WaitForMain(main);
        app.Then(std::move(start));
        app.WaitUntil([caption] { return DialogOnScreen(caption) != nullptr; }, caption);
        app.Then([&main, caption, inDialog] {
            EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd)) << caption << " is not modal";
            inDialog(DialogOnScreen(caption));
        });
    }
};

void Cancel(HWND dialog)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

TEST_F(MainWindowCommands, TheButtonsAndTheMenuRunTheCreateAndShrinkDialogs)
{
    std::string unixPath = dir.File("made.img");
    std::string path = testing_support::WindowsPath(unixPath);
    CMainDlg main;
    auto click = [&main](int id) { return [&main, id] { ClickControl(&main, id); }; };
    auto command = [&main](int id) { return [&main, id] { main.PostMessage(WM_COMMAND, id); }; };
    OpenDialog(main, command(ID_FILE_CREATE), kCreateCaption, Cancel);
    OpenDialog(main, command(ID_FILE_SHRINK), kShrinkCaption, Cancel);
    OpenDialog(main, click(IDC_CREATE), kCreateCaption, [path](HWND dialog) {
        ::SetDlgItemTextA(dialog, IDC_IMAGE_PATH, path.c_str());
        ::SetDlgItemTextA(dialog, IDC_SIZE, "4");
        ::SendDlgItemMessageA(dialog, IDC_SIZE_UNIT, CB_SETCURSEL, 1, 0);  // MB
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    OpenDialog(main, click(IDC_SHRINK), kShrinkCaption, [path](HWND dialog) {
        ::SetDlgItemTextA(dialog, IDC_IMAGE_PATH, path.c_str());
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    WaitForMain(main);
    app.Then([&main] { main.PostMessage(WM_COMMAND, ID_APP_EXIT); });
    RunMain(main);
    ASSERT_EQ(answerer->seen.size(), 2u) << ::testing::PrintToString(answerer->Texts());
    EXPECT_EQ(answerer->seen[0].text, "Image file was successfully created.");
    EXPECT_EQ(answerer->seen[1].text.rfind("The number of bytes the image file occupies on disk "
                                           "was successfully shrunk from ",
                                           0),
              0u)
        << answerer->seen[1].text;
    EXPECT_EQ(FileSize(unixPath), 4 * 1048576ULL);
    EXPECT_LT(AllocatedBytes(unixPath), 1048576ULL);
}

}  // namespace
