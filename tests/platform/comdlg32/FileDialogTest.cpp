// GetOpenFileNameA and GetSaveFileNameA driven as a user drives them, by the virtual
// keyboard and mouse of the headless display, over a folder tree of the test's own mapped
// as drives D: and E:. A script runs one step per tick of a thread timer while the modal
// dialog (and the message boxes it shows) run: a timer message only comes when nothing
// else is queued, so each step sees what the previous one caused. The cases cover typing
// a name or a path, double clicks, folders and Backspace, drives, file types and typed
// patterns, the default extension, the must-exist refusals, the create, read-only and
// overwrite questions, the read-only box, the buffer size, cancelling, the structure
// checks, the first folder, and resizing with OFN_ENABLESIZING.
#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include "platform/ntdll/DriveMap.h"
#include "platform/ntdll/Prefix.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kTitle[] = "Pick an image";
const char kFilter[] = "Image Files (*.img; *.ifu)\0*.img;*.ifu\0Text Files (*.txt)\0*.txt\0"
                       "All Files (*.*)\0*.*\0";

// Runs one step per timer tick while a modal loop of this thread runs. Once the steps are
// done, a dialog still open fails the test and is closed, so a script that went wrong
// never leaves the test hanging.
class Script {
public:
    using Step = std::function<void()>;
    Script& Then(Step step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }
    void Start()
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 10, &Script::Tick);
    }
    ~Script()
    {
        if (timer_ != 0)
            KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Done() const { return steps_.empty(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* self = current_;
        if (self == nullptr || self->running_)
            return;
        if (self->steps_.empty()) {
            if (++self->idleTicks_ > 300) {
                ADD_FAILURE() << "the script ended with a dialog still open";
                if (HWND active = GetActiveWindow())
                    EndDialog(active, IDCANCEL);
            }
            return;
        }
        Step step = std::move(self->steps_.front());
        self->steps_.pop_front();
        self->running_ = true;
        step();
        self->running_ = false;
    }

    static inline Script* current_ = nullptr;
    std::deque<Step> steps_;
    UINT_PTR timer_ = 0;
    bool running_ = false;
    int idleTicks_ = 0;
};

// The file dialog of this test (the message boxes share its caption).
HWND FileDialog()
{
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w != nullptr;
         w = FindWindowExA(nullptr, w, "#32770", nullptr))
        if (GetDlgItem(w, lst1) != nullptr && IsWindowVisible(w))
            return w;
    return nullptr;
}

// The message box over the file dialog, or null.
HWND MessageBoxWindow()
{
    for (HWND w = FindWindowExA(nullptr, nullptr, "#32770", nullptr); w != nullptr;
         w = FindWindowExA(nullptr, w, "#32770", nullptr))
        if (GetDlgItem(w, lst1) == nullptr && GetDlgItem(w, 0xFFFF) != nullptr &&
            IsWindowVisible(w))
            return w;
    return nullptr;
}

std::string TextOf(HWND window)
{
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

HWND Control(int id)
{
    return GetDlgItem(FileDialog(), id);
}

void ClickWindow(HWND window)
{
    ASSERT_NE(window, nullptr);
    RECT r;
    GetWindowRect(window, &r);
    headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// What the list shows, in its order.
std::vector<std::string> Listed()
{
    HWND list = Control(lst1);
    std::vector<std::string> items;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char text[300] = {};
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        items.push_back(text);
    }
    return items;
}

void ClickItem(const std::string& shown, int clicks)
{
    HWND list = Control(lst1);
    int index = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)shown.c_str());
    ASSERT_NE(index, LB_ERR) << shown << " is not listed";
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, index, (LPARAM)&r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    for (int i = 0; i < clicks; ++i)
        headless::Click(p.x, p.y);
}

// Clicks into the file name field, selects what it holds and types over it.
void TypeName(const std::string& text)
{
    HWND edit = Control(edt1);
    ClickWindow(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    headless::TypeText(text.c_str());
}

void ExpectMessage(const std::string& text)
{
    HWND box = MessageBoxWindow();
    ASSERT_NE(box, nullptr) << "no message box for: " << text;
    EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), text);
    EXPECT_EQ(TextOf(box), kTitle);
}

void Answer(int button)
{
    HWND box = MessageBoxWindow();
    ASSERT_NE(box, nullptr);
    ClickWindow(GetDlgItem(box, button));
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.Path() + "/root";
        other = dir.Path() + "/other";
        for (const std::string& folder : {root, other, root + "/Images", root + "/alpha",
                                          root + "/.hidden", root + "/Images/deeper"})
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
        for (const char* name : {"disk.img", "Beta.IMG", "data.ifu", "notes.txt", "readonly.img",
                                 ".secret.img", "Images/inner.img"})
            testing_support::WriteTestFile(root + "/" + name, std::string("image"));
        chmod((root + "/readonly.img").c_str(), 0444);
        testing_support::WriteTestFile(other + "/far.img", std::string("far"));
        ASSERT_TRUE(platform::SaveDriveMap({{"C:", platform::HomeDirectory()},
                                            {"D:", root},
                                            {"E:", other},
                                            {"F:", dir.Path() + "/gone"},
                                            {"Z:", "/"}}));
        owner = CreateWindowExA(0, "Static", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                nullptr, nullptr, nullptr);
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = fileTitle;
        ofn.nMaxFileTitle = sizeof fileTitle;
        ofn.lpstrInitialDir = "D:\\";
        ofn.lpstrTitle = kTitle;
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
        ofn.lpstrDefExt = "img";
    }
    void TearDown() override
    {
        chmod((root + "/readonly.img").c_str(), 0644);
        if (IsWindow(owner))
            DestroyWindow(owner);
        headless::PumpMessages();
    }
    // Runs the dialog with the script; the call's result and CommDlgExtendedError.
    BOOL Run(Script& script, bool save = false)
    {
        script.Start();
        BOOL result = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
        error = CommDlgExtendedError();
        EXPECT_TRUE(script.Done()) << "the dialog closed before the script ended";
        return result;
    }
    std::string Chosen() const { return file; }

    testing_support::TempDir dir;
    std::string root, other;
    HWND owner = nullptr;
    OPENFILENAMEA ofn{};
    char file[261] = "";
    char fileTitle[64] = "";
    DWORD error = 0xDEAD;
};

TEST(OpenFileNameStructure, HasWindowsLayoutAndBothSizes)
{
    // The Windows layout of the build's pointer size: 76 and 88 bytes for 32-bit
    // programs, 136 and 152 for 64-bit ones.
    bool wide = sizeof(void*) == 8;
    EXPECT_EQ(OPENFILENAME_SIZE_VERSION_400A, wide ? 136u : 76u);
    EXPECT_EQ(sizeof(OPENFILENAMEA), wide ? 152u : 88u);
    EXPECT_EQ(offsetof(OPENFILENAMEA, nFilterIndex), wide ? 44u : 24u);
    EXPECT_EQ(offsetof(OPENFILENAMEA, Flags), wide ? 96u : 52u);
    EXPECT_EQ(offsetof(OPENFILENAMEA, nFileOffset), wide ? 100u : 56u);
    EXPECT_EQ(offsetof(OPENFILENAMEA, nFileExtension), wide ? 102u : 58u);
    EXPECT_EQ(offsetof(OPENFILENAMEA, lpstrDefExt), wide ? 104u : 60u);
    EXPECT_EQ(offsetof(OPENFILENAMEA, FlagsEx), wide ? 148u : 84u);
    EXPECT_EQ(FNERR_BUFFERTOOSMALL, 0x3003);
    EXPECT_EQ(CDERR_DIALOGFAILURE, 0xFFFF);
}

TEST_F(FileDialogs, RefusesABadRequestBeforeAnyDialog)
{
    struct Case {
        const char* what;
        std::function<void(OPENFILENAMEA*)> change;
        DWORD expected;
    };
    const Case cases[] = {
        {"no size", [](OPENFILENAMEA* o) { o->lStructSize = 0; }, CDERR_STRUCTSIZE},
        {"a size between", [](OPENFILENAMEA* o) { o->lStructSize = sizeof *o - 4; },
         CDERR_STRUCTSIZE},
        {"a hook flag without a hook", [](OPENFILENAMEA* o) { o->Flags |= OFN_ENABLEHOOK; },
         CDERR_NOHOOK},
        {"a template flag without an instance",
         [](OPENFILENAMEA* o) { o->Flags |= OFN_ENABLETEMPLATE; }, CDERR_NOHINSTANCE},
        {"no file buffer", [](OPENFILENAMEA* o) { o->lpstrFile = nullptr; }, CDERR_INITIALIZATION},
        {"an owner that is no window",
         [](OPENFILENAMEA* o) { o->hwndOwner = (HWND)(intptr_t)0x7654321; }, CDERR_DIALOGFAILURE},
        {"multiple selection", [](OPENFILENAMEA* o) { o->Flags |= OFN_ALLOWMULTISELECT; },
         CDERR_INITIALIZATION},
        {"a hook",
         [](OPENFILENAMEA* o) {
             o->Flags |= OFN_ENABLEHOOK | OFN_EXPLORER;
             o->lpfnHook = [](HWND, UINT, WPARAM, LPARAM) -> UINT_PTR { return 0; };
         },
         CDERR_INITIALIZATION},
        {"a template of the program's",
         [](OPENFILENAMEA* o) {
             o->Flags |= OFN_ENABLETEMPLATE;
             o->hInstance = GetModuleHandleA(nullptr);
             o->lpTemplateName = MAKEINTRESOURCEA(1536);
         },
         CDERR_FINDRESFAILURE},
        {"a template in memory",
         [](OPENFILENAMEA* o) {
             o->Flags |= OFN_ENABLETEMPLATEHANDLE;
             o->hInstance = GetModuleHandleA(nullptr);
         },
         CDERR_FINDRESFAILURE},
    };
    for (const Case& c : cases) {
        OPENFILENAMEA request = ofn;
        c.change(&request);
        EXPECT_FALSE(GetOpenFileNameA(&request)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.expected) << c.what;
        EXPECT_FALSE(GetSaveFileNameA(&request)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.expected) << c.what;
        EXPECT_EQ(FileDialog(), nullptr) << c.what;
    }
    EXPECT_FALSE(GetOpenFileNameA(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_INITIALIZATION);
}

TEST_F(FileDialogs, OpensAFileByTypingItsNameOrPath)
{
    struct Case {
        std::string typed;
        std::string expected;
        WORD nameAt, extensionAt;
        bool extensionDifferent;
    };
    const Case cases[] = {
        {"disk.img", "D:\\disk.img", 3, 8, false},
        {"disk", "D:\\disk.img", 3, 8, false},  // the default extension
        {"DISK.IMG", "D:\\DISK.IMG", 3, 8, false},
        {"Images\\inner.img", "D:\\Images\\inner.img", 10, 16, false},
        {"Images/deeper/../inner.img", "D:\\Images\\inner.img", 10, 16, false},
        {"E:\\far.img", "E:\\far.img", 3, 7, false},
        {other + "/far.img", "E:\\far.img", 3, 7, false},  // an absolute Unix path
        {"  notes.txt ", "D:\\notes.txt", 3, 9, true},     // not of the type shown
        {"\\data.ifu", "D:\\data.ifu", 3, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        file[0] = '\0';
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
        Script script;
        script.Then([&] { TypeName(c.typed); }).Then([] { headless::PressKey(VK_RETURN); });
        EXPECT_TRUE(Run(script)) << c.typed;
        EXPECT_EQ(Chosen(), c.expected) << c.typed;
        EXPECT_EQ(ofn.nFileOffset, c.nameAt) << c.typed;
        EXPECT_EQ(ofn.nFileExtension, c.extensionAt) << c.typed;
        EXPECT_EQ(std::string(fileTitle), c.expected.substr(c.nameAt)) << c.typed;
        EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.extensionDifferent) << c.typed;
        EXPECT_EQ(ofn.nFilterIndex, 1u);
    }
}

TEST_F(FileDialogs, ListsFoldersFirstThenTheFilesOfTheTypeSortedWithoutCase)
{
    struct Case {
        DWORD filterIndex;
        DWORD extraFlags;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, 0, {"alpha\\", "Images\\", "Beta.IMG", "data.ifu", "disk.img", "readonly.img"}},
        {2, 0, {"alpha\\", "Images\\", "notes.txt"}},
        {3,
         0,
         {"alpha\\", "Images\\", "Beta.IMG", "data.ifu", "disk.img", "notes.txt", "readonly.img"}},
        {3,
         OFN_FORCESHOWHIDDEN,
         {".hidden\\", "alpha\\", "Images\\", ".secret.img", "Beta.IMG", "data.ifu", "disk.img",
          "notes.txt", "readonly.img"}},
        {9, 0, {"alpha\\", "Images\\", "Beta.IMG", "data.ifu", "disk.img", "readonly.img"}},
    };
    for (const Case& c : cases) {
        ofn.nFilterIndex = c.filterIndex;
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | c.extraFlags;
        Script script;
        script.Then([&] {
            EXPECT_EQ(Listed(), c.expected) << "type " << c.filterIndex;
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\");
            EXPECT_EQ(TextOf(FileDialog()), kTitle);
            // The owner waits, disabled, while the dialog runs.
            EXPECT_FALSE(IsWindowEnabled(owner));
            headless::PressKey(VK_ESCAPE);
        });
        EXPECT_FALSE(Run(script));
        EXPECT_EQ(error, 0u);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}

TEST_F(FileDialogs, DoubleClickingAFileChoosesIt)
{
    Script script;
    script.Then([] { ClickItem("data.ifu", 2); });
    EXPECT_TRUE(Run(script));
    EXPECT_EQ(Chosen(), "D:\\data.ifu");
    EXPECT_EQ(std::string(fileTitle), "data.ifu");
}

TEST_F(FileDialogs, OpensFoldersByDoubleClickEnterAndTypingAndGoesUpWithBackspace)
{
    Script script;
    script.Then([] { ClickItem("Images\\", 2); })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\Images");
            EXPECT_EQ(Listed(), (std::vector<std::string>{"deeper\\", "inner.img"}));
            EXPECT_EQ(GetFocus(), Control(lst1));
            headless::PressKey(VK_BACK);
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\");
            // The folder just left is the one selected; Enter opens it again.
            HWND list = Control(lst1);
            int selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
            ASSERT_NE(selected, LB_ERR);
            EXPECT_EQ(Listed()[selected], "Images\\");
            headless::PressKey(VK_RETURN);
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\Images");
            ClickWindow(Control(psh1));  // the Up button
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\");
            // Backspace at a drive's root stays there.
            SetFocus(Control(lst1));
            headless::PressKey(VK_HOME);
            headless::PressKey(VK_BACK);
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\");
            // A folder typed into the name field is opened and the field emptied.
            TypeName("Images\\deeper");
            headless::PressKey(VK_RETURN);
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\Images\\deeper");
            EXPECT_TRUE(Listed().empty());
            EXPECT_EQ(TextOf(Control(edt1)), "");
            TypeName("..\\inner");
            headless::PressKey(VK_RETURN);
        });
    EXPECT_TRUE(Run(script));
    EXPECT_EQ(Chosen(), "D:\\Images\\inner.img");
}

TEST_F(FileDialogs, ChangesDrivesFromTheDriveBox)
{
    Script script;
    script
        .Then([] {
            HWND drives = Control(cmb2);
            char shown[8] = {};
            GetWindowTextA(drives, shown, sizeof shown);
            EXPECT_STREQ(shown, "D:");
            EXPECT_EQ(SendMessageA(drives, CB_GETCOUNT, 0, 0), 5);  // C:, D:, E:, F:, Z:
            SetFocus(drives);
            headless::PressKey(VK_DOWN);  // E:
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "E:\\");
            EXPECT_EQ(Listed(), (std::vector<std::string>{"far.img"}));
            headless::PressKey(VK_DOWN);  // F:, mapped to a folder that is gone
        })
        .Then([] { ExpectMessage("F:\\\nPath does not exist.\nCheck the path and try again."); })
        .Then([] { Answer(IDOK); })
        .Then([] {
            // The dialog stays where it was, and the box says so.
            EXPECT_EQ(TextOf(Control(stc1)), "E:\\");
            char shown[8] = {};
            GetWindowTextA(Control(cmb2), shown, sizeof shown);
            EXPECT_STREQ(shown, "E:");
            ClickItem("far.img", 2);
        });
    EXPECT_TRUE(Run(script));
    EXPECT_EQ(Chosen(), "E:\\far.img");
}

TEST_F(FileDialogs, FileTypesAndTypedPatternsChooseTheFilesListed)
{
    Script script;
    script
        .Then([] {
            SetFocus(Control(cmb1));
            headless::PressKey(VK_DOWN);  // "Text Files (*.txt)"
        })
        .Then([] {
            EXPECT_EQ(Listed(), (std::vector<std::string>{"alpha\\", "Images\\", "notes.txt"}));
            // A pattern typed into the field lists its files, and stays in the field.
            TypeName("*.ifu;b*");
            headless::PressKey(VK_RETURN);
        })
        .Then([] {
            EXPECT_EQ(Listed(),
                      (std::vector<std::string>{"alpha\\", "Images\\", "Beta.IMG", "data.ifu"}));
            EXPECT_EQ(TextOf(Control(edt1)), "*.ifu;b*");
            // A pattern with a folder opens the folder too.
            TypeName("Images\\*.img");
            headless::PressKey(VK_RETURN);
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(stc1)), "D:\\Images");
            EXPECT_EQ(Listed(), (std::vector<std::string>{"deeper\\", "inner.img"}));
            EXPECT_EQ(TextOf(Control(edt1)), "*.img");
            // Choosing a type again replaces the typed pattern.
            SetFocus(Control(cmb1));
            headless::PressKey(VK_DOWN);  // "All Files (*.*)"
        })
        .Then([] {
            EXPECT_EQ(TextOf(Control(edt1)), "");
            ClickItem("inner.img", 1);
        })
        .Then([] {
            // A file picked in the list shows in the name field; Open takes it.
            EXPECT_EQ(TextOf(Control(edt1)), "inner.img");
            ClickWindow(Control(IDOK));
        });
    EXPECT_TRUE(Run(script));
    EXPECT_EQ(Chosen(), "D:\\Images\\inner.img");
    EXPECT_EQ(ofn.nFilterIndex, 3u);
}

TEST_F(FileDialogs, MustExistFlagsRefuseWithTheirMessagesAndKeepTheDialog)
{
    struct Case {
        bool save;
        DWORD flags;
        std::string typed;
        std::string message;   // empty: taken without a word
        int answer;            // the button pressed in the message box
        std::string expected;  // empty: the dialog stays and is cancelled
    };
    const std::string fileNotFound = "\nFile not found.\nCheck the file name and try again.";
    const std::string pathNotFound = "\nPath does not exist.\nCheck the path and try again.";
    const std::string create = "\nThis file does not exist.\nDo you want to create it?";
    const std::string readOnly =
        "\nThis file is set to read-only.\nTry again with a different file name.";
    const Case cases[] = {
        {false, OFN_FILEMUSTEXIST, "missing.img", "missing.img" + fileNotFound, IDOK, ""},
        {false, OFN_FILEMUSTEXIST, "missing", "missing.img" + fileNotFound, IDOK, ""},
        {false, OFN_FILEMUSTEXIST, "nowhere\\x.img", "nowhere\\x.img" + pathNotFound, IDOK, ""},
        {false, OFN_PATHMUSTEXIST, "nowhere\\x.img", "nowhere\\x.img" + pathNotFound, IDOK, ""},
        {false, OFN_PATHMUSTEXIST, "missing.img", "", 0, "D:\\missing.img"},
        {false, 0, "nowhere\\x.img", "", 0, "D:\\nowhere\\x.img"},
        {true, OFN_PATHMUSTEXIST, "new", "", 0, "D:\\new.img"},
        {true, OFN_PATHMUSTEXIST, "nowhere\\new.img", "nowhere\\new.img" + pathNotFound, IDOK, ""},
        {true, OFN_PATHMUSTEXIST, "bad|name.img", "bad|name.img\nThe file name is not valid.", IDOK,
         ""},
        {false, OFN_FILEMUSTEXIST, "Q:\\x.img", "Q:\\x.img" + pathNotFound, IDOK, ""},  // unmapped
        {true, OFN_CREATEPROMPT, "brand", "brand.img" + create, IDYES, "D:\\brand.img"},
        {true, OFN_CREATEPROMPT, "brand", "brand.img" + create, IDNO, ""},
        {true, OFN_CREATEPROMPT, "nowhere\\b.img", "nowhere\\b.img" + pathNotFound, IDOK, ""},
        {false, OFN_NOREADONLYRETURN, "readonly", "readonly.img" + readOnly, IDOK, ""},
        {false, OFN_NOREADONLYRETURN, "disk", "", 0, "D:\\disk.img"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + " " + std::to_string(c.flags));
        file[0] = '\0';
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | c.flags;
        Script script;
        script.Then([&] { TypeName(c.typed); }).Then([] { headless::PressKey(VK_RETURN); });
        if (!c.message.empty())
            script.Then([&] { ExpectMessage(c.message); }).Then([&] { Answer(c.answer); });
        if (c.expected.empty())
            script.Then([&] {
                // Still open, with the name as it was typed.
                EXPECT_NE(FileDialog(), nullptr);
                EXPECT_EQ(TextOf(Control(edt1)), c.typed);
                EXPECT_EQ(MessageBoxWindow(), nullptr);
                ClickWindow(Control(IDCANCEL));
            });
        BOOL chosen = Run(script, c.save);
        EXPECT_EQ(chosen != FALSE, !c.expected.empty());
        EXPECT_EQ(error, 0u);
        if (chosen) {
            EXPECT_EQ(Chosen(), c.expected);
        }
    }
}

TEST_F(FileDialogs, SaveAsksBeforeReplacingOnlyWithOverwritePrompt)
{
    struct Case {
        bool save;
        DWORD flags;
        int answer;  // 0: no question expected
        bool chosen;
    };
    const Case cases[] = {
        {true, OFN_OVERWRITEPROMPT, IDNO, false},
        {true, OFN_OVERWRITEPROMPT, IDYES, true},
        {true, 0, 0, true},
        {false, OFN_OVERWRITEPROMPT, 0, true},  // the open dialog never asks
    };
    for (const Case& c : cases) {
        file[0] = '\0';
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | c.flags;
        Script script;
        script.Then([] { TypeName("disk"); }).Then([] { headless::PressKey(VK_RETURN); });
        if (c.answer != 0)
            script
                .Then([] { ExpectMessage("disk.img already exists.\nDo you want to replace it?"); })
                .Then([&] { Answer(c.answer); });
        if (!c.chosen)
            script.Then([] {
                EXPECT_NE(FileDialog(), nullptr);
                headless::PressKey(VK_ESCAPE);
            });
        EXPECT_EQ(Run(script, c.save) != FALSE, c.chosen) << c.answer;
        EXPECT_EQ(error, 0u);
        if (c.chosen) {
            EXPECT_EQ(Chosen(), "D:\\disk.img");
        }
    }
}

TEST_F(FileDialogs, ReadOnlyBoxShowsWithoutHideReadOnlyAndReportsItsState)
{
    struct Case {
        DWORD flags;
        bool click;
        bool boxShown;
        bool readOnlyOut;
    };
    const Case cases[] = {
        {OFN_HIDEREADONLY, false, false, false},
        {OFN_HIDEREADONLY | OFN_READONLY, false, false, true},  // left as passed
        {0, false, true, false},
        {0, true, true, true},
        {OFN_READONLY, false, true, true},
        {OFN_READONLY, true, true, false},
    };
    for (const Case& c : cases) {
        file[0] = '\0';
        ofn.Flags = OFN_EXPLORER | c.flags;
        Script script;
        script.Then([&] {
            HWND box = Control(chx1);
            EXPECT_EQ(box != nullptr, c.boxShown);
            if (box != nullptr) {
                EXPECT_EQ(TextOf(box), "Open as &read-only");
                EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED,
                          (c.flags & OFN_READONLY) != 0);
                if (c.click)
                    ClickWindow(box);
            }
        });
        script.Then([] { ClickItem("disk.img", 2); });
        EXPECT_TRUE(Run(script)) << c.flags;
        EXPECT_EQ((ofn.Flags & OFN_READONLY) != 0, c.readOnlyOut) << c.flags << " " << c.click;
    }
}

TEST_F(FileDialogs, ABufferTooSmallFailsAndHoldsTheSizeItNeeds)
{
    struct Case {
        DWORD size;
        BOOL chosen;
    };
    // "D:\Images\inner.img" needs 20 characters with its null.
    for (Case c : {Case{19, FALSE}, Case{20, TRUE}, Case{4, FALSE}}) {
        memset(file, 'x', sizeof file);
        file[0] = '\0';
        ofn.nMaxFile = c.size;
        Script script;
        script.Then([] { TypeName("Images\\inner.img"); }).Then([] {
            headless::PressKey(VK_RETURN);
        });
        EXPECT_EQ(Run(script), c.chosen) << c.size;
        if (c.chosen) {
            EXPECT_EQ(error, 0u);
            EXPECT_EQ(Chosen(), "D:\\Images\\inner.img");
            continue;
        }
        EXPECT_EQ(error, (DWORD)FNERR_BUFFERTOOSMALL) << c.size;
        WORD needed;
        memcpy(&needed, file, sizeof needed);
        EXPECT_EQ(needed, 20) << c.size;
        EXPECT_EQ(file[c.size], 'x') << "written past nMaxFile";
    }
}

TEST_F(FileDialogs, CancelReturnsFalseWithNoErrorAndLeavesTheBuffer)
{
    struct Case {
        const char* how;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        {"Escape", [] { headless::PressKey(VK_ESCAPE); }},
        {"the Cancel button", [] { ClickWindow(Control(IDCANCEL)); }},
        {"the close box",
         [] {
             HWND dialog = FileDialog();
             RECT r;
             GetWindowRect(dialog, &r);
             int frame = GetSystemMetrics(SM_CXDLGFRAME);
             int x = r.right - frame - 2 - (GetSystemMetrics(SM_CXSIZE) - 2) / 2;
             int y = r.top + frame + 2 + (GetSystemMetrics(SM_CYSIZE) - 4) / 2;
             ASSERT_EQ(SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y)), HTCLOSE);
             headless::Click(x, y);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        strcpy(file, "disk.img");
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
        Script script;
        script.Then([&] {
            EXPECT_EQ(TextOf(Control(edt1)), "disk.img");  // the name it was given
            c.cancel();
        });
        EXPECT_FALSE(Run(script)) << c.how;
        EXPECT_EQ(error, 0u) << c.how;
        EXPECT_STREQ(file, "disk.img") << c.how;
    }
}

TEST_F(FileDialogs, StartsInTheGivenFolderElseTheLastOneChosen)
{
    // A path in the file name comes first, then lpstrInitialDir.
    strcpy(file, "D:\\Images\\inner.img");
    Script first;
    first.Then([] {
        EXPECT_EQ(TextOf(Control(stc1)), "D:\\Images");
        EXPECT_EQ(TextOf(Control(edt1)), "inner.img");
        ClickWindow(Control(cmb2));
    });
    first.Then([] {
        // The drive box's list is open; E: is below D:.
        headless::PressKey(VK_DOWN);
        headless::PressKey(VK_RETURN);
    });
    first.Then([] {
        EXPECT_EQ(TextOf(Control(stc1)), "E:\\");
        ClickItem("far.img", 2);
    });
    EXPECT_TRUE(Run(first));
    EXPECT_EQ(Chosen(), "E:\\far.img");

    // Without a folder of its own the next dialog opens where the last file was chosen.
    file[0] = '\0';
    ofn.lpstrInitialDir = nullptr;
    ofn.lpstrTitle = nullptr;
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the older size works alike
    Script second;
    second.Then([] {
        EXPECT_EQ(TextOf(Control(stc1)), "E:\\");
        EXPECT_EQ(TextOf(FileDialog()), "Save As");  // the caption without a title
        EXPECT_EQ(TextOf(Control(IDOK)), "&Save");
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(Run(second, true));
    EXPECT_EQ(error, 0u);

    // A folder given wins over the one remembered.
    ofn.lpstrInitialDir = "D:\\Images";
    Script third;
    third.Then([] {
        EXPECT_EQ(TextOf(Control(stc1)), "D:\\Images");
        EXPECT_EQ(TextOf(FileDialog()), "Open");
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(Run(third));
}

TEST_F(FileDialogs, EnableSizingLetsTheDialogGrowAndItsControlsFollow)
{
    struct Rects {
        RECT window, list, ok, name;
    };
    auto rects = [] {
        Rects r{};
        GetWindowRect(FileDialog(), &r.window);
        GetWindowRect(Control(lst1), &r.list);
        GetWindowRect(Control(IDOK), &r.ok);
        GetWindowRect(Control(edt1), &r.name);
        return r;
    };
    auto width = [](const RECT& r) { return r.right - r.left; };
    auto height = [](const RECT& r) { return r.bottom - r.top; };
    Rects before{}, after{}, shrunk{};
    ofn.Flags |= OFN_ENABLESIZING;
    Script script;
    script
        .Then([&] {
            before = rects();
            EXPECT_TRUE(GetWindowLongA(FileDialog(), GWL_STYLE) & WS_THICKFRAME);
            headless::MoveMouse(before.window.right - 2, before.window.bottom - 2);
            headless::MouseButton(VK_LBUTTON, true);  // on the corner: the size loop runs
        })
        .Then([&] { headless::MoveMouse(before.window.right + 118, before.window.bottom + 78); })
        .Then([] { headless::MouseButton(VK_LBUTTON, false); })
        .Then([&] {
            after = rects();
            EXPECT_EQ(width(after.window), width(before.window) + 120);
            EXPECT_EQ(height(after.window), height(before.window) + 80);
            EXPECT_EQ(width(after.list), width(before.list) + 120);
            EXPECT_EQ(height(after.list), height(before.list) + 80);
            EXPECT_EQ(after.ok.left - after.window.left, before.ok.left - before.window.left + 120);
            EXPECT_EQ(after.ok.top - after.window.top, before.ok.top - before.window.top + 80);
            EXPECT_EQ(width(after.ok), width(before.ok));
            EXPECT_EQ(width(after.name), width(before.name) + 120);
            testing_support::TempDir shots;
            EXPECT_TRUE(headless::Snapshot(FileDialog(), shots.File("grown.png").c_str()));
            // It never gets smaller than it started.
            headless::MoveMouse(after.window.right - 2, after.window.bottom - 2);
            headless::MouseButton(VK_LBUTTON, true);
        })
        .Then([&] { headless::MoveMouse(before.window.left + 20, before.window.top + 20); })
        .Then([] { headless::MouseButton(VK_LBUTTON, false); })
        .Then([&] {
            shrunk = rects();
            EXPECT_EQ(width(shrunk.window), width(before.window));
            EXPECT_EQ(height(shrunk.window), height(before.window));
            EXPECT_EQ(width(shrunk.list), width(before.list));
            ClickItem("disk.img", 2);
        });
    EXPECT_TRUE(Run(script));
    EXPECT_EQ(Chosen(), "D:\\disk.img");

    // Without the flag the frame does not size.
    ofn.Flags &= ~OFN_ENABLESIZING;
    Script fixed;
    fixed.Then([] {
        HWND dialog = FileDialog();
        EXPECT_FALSE(GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME);
        RECT r;
        GetWindowRect(dialog, &r);
        EXPECT_NE(SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(r.right - 2, r.bottom - 2)),
                  HTBOTTOMRIGHT);
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(Run(fixed));
}

}  // namespace
