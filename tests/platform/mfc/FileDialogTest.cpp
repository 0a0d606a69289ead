// CFileDialog on the headless display: the structure its constructor fills in (the
// class library's "|" filter turned into pairs, the default extension, the initial name,
// the flags without a hook), and runs of the open and save dialogs driven by the virtual
// keyboard over a folder of the test's own mapped as drive D: the chosen path and its
// parts, the owner, the default extension added, cancelling, and a hook refused.
#include <afxdlgs.h>

#include "platform/user32/HeadlessDisplay.h"

#include <dlgs.h>

#include <gtest/gtest.h>

#include "platform/ntdll/DriveMap.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <deque>
#include <functional>
#include <string>

namespace {

const char kFilter[] = "Image Files (*.img)|*.img|All Files (*.*)|*.*||";

// The file dialog on the screen, or null.
HWND FileDialogWindow()
{
    for (HWND w = ::FindWindowExA(nullptr, nullptr, "#32770", nullptr); w != nullptr;
         w = ::FindWindowExA(nullptr, w, "#32770", nullptr))
        if (::GetDlgItem(w, lst1) != nullptr && ::IsWindowVisible(w))
            return w;
    return nullptr;
}

// Runs one step per tick of a thread timer once the file dialog is up; a dialog still
// open after the steps is cancelled, so a script that went wrong never hangs the test.
class Script {
public:
    explicit Script(std::deque<std::function<void(HWND)>> steps) : steps_(std::move(steps))
    {
        current_ = this;
        timer_ = ::SetTimer(nullptr, 0, 10, &Script::Tick);
    }
    ~Script()
    {
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Done() const { return steps_.empty(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* self = current_;
        HWND dialog = FileDialogWindow();
        if (self == nullptr || self->running_ || dialog == nullptr)
            return;
        if (self->steps_.empty()) {
            if (++self->idleTicks_ > 300) {
                ADD_FAILURE() << "the script ended with the dialog still open";
                ::EndDialog(dialog, IDCANCEL);
            }
            return;
        }
        auto step = std::move(self->steps_.front());
        self->steps_.pop_front();
        self->running_ = true;
        step(dialog);
        self->running_ = false;
    }

    static inline Script* current_ = nullptr;
    std::deque<std::function<void(HWND)>> steps_;
    UINT_PTR timer_ = 0;
    bool running_ = false;
    int idleTicks_ = 0;
};

void TypeName(HWND dialog, const char* name)
{
    HWND edit = ::GetDlgItem(dialog, edt1);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    headless::TypeText(name);
    headless::PressKey(VK_RETURN);
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
        testing_support::WriteTestFile(dir.Path() + "/disk.img", std::string("image"));
        ASSERT_TRUE(platform::SaveDriveMap({{"D:", dir.Path()}, {"Z:", "/"}}));
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE,
                                   CRect(0, 0, 100, 100), nullptr, 0));
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        headless::PumpMessages();
        CWnd::DeleteTempMap();
    }
    INT_PTR Run(CFileDialog& dialog, std::deque<std::function<void(HWND)>> steps)
    {
        dialog.m_ofn.lpstrInitialDir = "D:\\";
        Script script(std::move(steps));
        INT_PTR result = dialog.DoModal();
        EXPECT_TRUE(script.Done()) << "the dialog closed before the script ended";
        return result;
    }

    testing_support::TempDir dir;
    CWnd owner;
};

TEST_F(FileDialogs, TheConstructorFillsInTheStructureFromItsArguments)
{
    CFileDialog dialog(TRUE, "img", "start.img", OFN_FILEMUSTEXIST, kFilter, &owner);
    const char pairs[] = "Image Files (*.img)\0*.img\0All Files (*.*)\0*.*\0";
    ASSERT_NE(dialog.m_ofn.lpstrFilter, nullptr);
    EXPECT_EQ(memcmp(dialog.m_ofn.lpstrFilter, pairs, sizeof pairs), 0)
        << "pairs ended by an empty string";
    EXPECT_STREQ(dialog.m_ofn.lpstrDefExt, "img");
    EXPECT_STREQ(dialog.m_ofn.lpstrFile, "start.img");
    EXPECT_GE(dialog.m_ofn.nMaxFile, static_cast<DWORD>(MAX_PATH));
    EXPECT_EQ(dialog.m_ofn.lStructSize, sizeof(OPENFILENAME));
    EXPECT_TRUE(dialog.m_ofn.Flags & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(dialog.m_ofn.Flags & OFN_EXPLORER);
    EXPECT_FALSE(dialog.m_ofn.Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE));

    CFileDialog bare(FALSE);
    EXPECT_EQ(bare.m_ofn.lpstrFilter, nullptr);
    EXPECT_EQ(bare.m_ofn.lpstrDefExt, nullptr);
    EXPECT_STREQ(bare.m_ofn.lpstrFile, "");
    EXPECT_TRUE(bare.m_ofn.Flags & OFN_OVERWRITEPROMPT) << "the default flags";
    EXPECT_TRUE(bare.m_ofn.Flags & OFN_HIDEREADONLY);
}

TEST_F(FileDialogs, OpenGivesThePathAndItsPartsAndIsOwnedByTheParent)
{
    CFileDialog dialog(TRUE, "img", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, &owner);
    HWND dialogOwner = nullptr;
    INT_PTR result = Run(dialog, {[&](HWND d) {
                             dialogOwner = ::GetWindow(d, GW_OWNER);
                             TypeName(d, "disk.img");
                         }});
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialogOwner, owner.m_hWnd);
    EXPECT_EQ(dialog.GetPathName().str(), "D:\\disk.img");
    EXPECT_EQ(dialog.GetFileName().str(), "disk.img");
    EXPECT_EQ(dialog.GetFileTitle().str(), "disk");
    EXPECT_EQ(dialog.GetFileExt().str(), "img");
}

TEST_F(FileDialogs, SaveAddsTheDefaultExtensionToANameWithout)
{
    CFileDialog dialog(FALSE, "img", nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, kFilter,
                       &owner);
    ASSERT_EQ(Run(dialog, {[](HWND d) { TypeName(d, "new"); }}), IDOK);
    EXPECT_EQ(dialog.GetPathName().str(), "D:\\new.img");
    EXPECT_EQ(dialog.GetFileExt().str(), "img");
}

TEST_F(FileDialogs, CancelAndARefusedHookBothGiveIdCancelTellingThemApart)
{
    CFileDialog cancelled(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter, &owner);
    ASSERT_EQ(Run(cancelled, {[](HWND) { headless::PressKey(VK_ESCAPE); }}), IDCANCEL);
    EXPECT_EQ(::CommDlgExtendedError(), 0u);

    // A hook is customisation comdlg32 does not offer here: the dialog fails to start.
    CFileDialog hooked(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ENABLEHOOK, kFilter, &owner);
    hooked.m_ofn.lpfnHook = [](HWND, UINT, WPARAM, LPARAM) -> UINT_PTR { return 0; };
    EXPECT_EQ(hooked.DoModal(), IDCANCEL);
    EXPECT_EQ(::CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

}  // namespace
