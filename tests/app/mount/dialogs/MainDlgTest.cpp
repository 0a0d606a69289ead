// The main window driven as a user drives it, with the real driver in the test's own
// session host: images made by real tools mounted through the mount dialog (rows, icons,
// sizes, sorting), unmounted with Delete after the question, the keys that must not end
// the window, the close box and Alt+F4 with and without XbtnQuit, the drives of the last
// run mounted again at the next start, files dropped on the window and the partition
// chooser of a partitioned image.
#include "app/mount/MainDlg.h"
#include "app/res/resource.h"
#include "app/shell/ProcessObjects.h"
#include "app/tools/SizeFormat.h"
#include "platform/ntdll/DriveMap.h"
#include "platform/user32/HeadlessDisplay.h"
#include "tests/app/mount/dialogs/UserScript.h"
#include "tests/support/TestSupport.h"

#include <afxres.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mount_dialogs_test::ClickControl;
using mount_dialogs_test::UserScript;
using testing_support::WindowsPath;

const char kMountCaption[] = "加载映像文件";
const char kPartitionCaption[] = "选择分区";

struct Row {
    std::string drive, path, size;
    int image;
    bool operator==(const Row& o) const
    {
        return drive == o.drive && path == o.path && size == o.size && image == o.image;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.drive << ", " << row.path << ", " << row.size << ", " << row.image
               << "}";
}

std::string CellText(HWND list, int row, int column)
{
    char text[512] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

std::vector<Row> Rows(HWND main)
{
    HWND list = ::GetDlgItem(main, IDC_DRIVE_LIST);
    std::vector<Row> rows;
    int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        rows.push_back(
            {CellText(list, i, 0), CellText(list, i, 1), CellText(list, i, 2), item.iImage});
    }
    return rows;
}

int RowCount(HWND main)
{
    return static_cast<int>(::SendDlgItemMessageA(main, IDC_DRIVE_LIST, LVM_GETITEMCOUNT, 0, 0));
}

void SelectRow(HWND main, int row)
{
    HWND list = ::GetDlgItem(main, IDC_DRIVE_LIST);
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    ::SetFocus(list);
}

void ClickHeader(HWND main, int column)
{
    HWND list = ::GetDlgItem(main, IDC_DRIVE_LIST);
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    RECT r;
    ::SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&r));
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(header, &centre);
    headless::Click(centre.x, centre.y);
}

bool DriveDefined(const char* drive)
{
    char target[256];
    return ::QueryDosDeviceA(drive, target, sizeof target) != 0;
}

// The raw data of "LastMounts", or "<none>" when the value is missing.
std::string LastMountsData()
{
    HKEY key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return "<none>";
    char data[4096];
    DWORD size = sizeof data, type = 0;
    LONG result =
        ::RegQueryValueExA(key, "LastMounts", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return "<none>";
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    return std::string(data, size);
}

std::string Entry(const std::string& drive, const std::string& path, bool readOnly)
{
    return drive + '\0' + path + '\0' + (readOnly ? "1" : "0") + '\0';
}

// A point of the window's close box, found by hit-testing along its caption.
POINT CloseBoxPoint(HWND window)
{
    RECT r;
    ::GetWindowRect(window, &r);
    for (int y = r.top + 1; y < r.top + 40; ++y) {
        for (int x = r.right - 2; x > r.right - 80; --x) {
            LRESULT hit = ::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (hit == HTCLOSE)
                return {x, y};
        }
    }
    ADD_FAILURE() << "no close box found";
    return {r.right - 10, r.top + 10};
}

// Runs one of the real tools that make the test images (mkfs.fat and sfdisk live in the
// system folders); true when it succeeds.
bool Tool(const std::string& command)
{
    return testing_support::Shell("export PATH=\"$PATH:/usr/sbin:/sbin\"; " + command +
                                  " >/dev/null 2>&1");
}

class CTestApp : public CWinApp {};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
        ::InitCommonControls();  // as the start-up does: the list is a common control
        g_Settings.MountPrevious = FALSE;
        g_Settings.XbtnQuit = TRUE;
        g_Settings.GridlinesList = TRUE;
    }
    void TearDown() override
    {
        EndTray();
        CWnd::DeleteTempMap();
    }
    // The icon of the run before goes with its window, so the next run creates it anew.
    void EndTray()
    {
        g_SystemTray.RemoveTrayIcon();
        if (g_SystemTray.m_hWnd != nullptr)
            g_SystemTray.DestroyWindow();
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    // Runs a main window under the script, as the start-up does, and cleans up after it.
    INT_PTR Run(CMainDlg& main, UserScript& script)
    {
        app.m_pMainWnd = &main;
        INT_PTR result = main.DoModal();
        app.m_pMainWnd = nullptr;
        EndTray();
        EXPECT_TRUE(script.Done()) << "the window ended before the script did";
        EXPECT_FALSE(script.unexpectedQuestion) << ::testing::PrintToString(script.Texts());
        return result;
    }
    void WaitForMain(UserScript& script, CMainDlg& main)
    {
        script.WaitUntil(
            [&main] {
                return main.m_hWnd != nullptr && ::IsWindowVisible(main.m_hWnd) &&
                       ::IsWindowEnabled(main.m_hWnd);
            },
            "the main window");
    }
    // The user's mount: the Mount button, the image's path and a drive letter in the
    // mount dialog, OK; then waits for the row (or for rowsAfter rows).
    void Mount(UserScript& script, CMainDlg& main, const std::string& path, const char* drive,
               int rowsAfter)
    {
        WaitForMain(script, main);
        script.Then([&main] { ClickControl(main.m_hWnd, IDC_MOUNT); });
        std::string letter = drive;
        script.OnDialog(kMountCaption, [path, letter](HWND d) {
            ::SetWindowTextA(::GetDlgItem(d, IDC_IMAGE_PATH), path.c_str());
            ::SendDlgItemMessageA(d, IDC_DRIVE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(letter.c_str()));
            ClickControl(d, IDOK);
        });
        script.WaitUntil([&main, rowsAfter] { return RowCount(main.m_hWnd) == rowsAfter; },
                         "the new row");
    }
    void Exit(UserScript& script, CMainDlg& main)
    {
        WaitForMain(script, main);
        script.Then([&main] { main.PostMessage(WM_COMMAND, ID_APP_EXIT); });
    }
    std::string FloppyImage(const char* name)
    {
        std::string path = temp.File(name);
        EXPECT_TRUE(Tool("mkfs.fat -C " + path + " 1440"));
        return path;
    }
    std::string IsoImage(const char* name)
    {
        std::string tree = temp.File("tree");
        testing_support::Shell("mkdir -p " + tree);
        testing_support::WriteTestFile(tree + "/HELLO.TXT", std::string("hello\n"));
        std::string path = temp.File(name);
        EXPECT_TRUE(Tool("xorriso -as mkisofs -quiet -V DISC -o " + path + " " + tree));
        return path;
    }

    CTestApp app;
    testing_support::TempDir temp;
};

TEST_F(MainWindow, ImagesMountedThroughTheDialogAreListedSortedAndSavedAtTheEnd)
{
    if (!testing_support::HaveProgram("mkfs.fat") || !testing_support::HaveProgram("xorriso"))
        GTEST_SKIP() << "mkfs.fat or xorriso is not installed";
    std::string floppy = WindowsPath(FloppyImage("floppy.img"));
    std::string iso = WindowsPath(IsoImage("disc.iso"));
    std::string disk = temp.File("disk.img");
    ASSERT_TRUE(Tool("mkfs.fat -F 32 -C " + disk + " 2097152"));
    disk = WindowsPath(disk);
    std::string isoSize = FormatSize(testing_support::ReadWholeFile(temp.File("disc.iso")).size());

    CMainDlg main;
    UserScript script;
    std::vector<Row> mounted, bySize;
    bool defined[3] = {};
    Mount(script, main, floppy, "G:", 1);
    Mount(script, main, iso, "E:", 2);
    Mount(script, main, disk, "F:", 3);
    script.Then([&] {
        mounted = Rows(main.m_hWnd);
        defined[0] = DriveDefined("E:") && DriveDefined("F:") && DriveDefined("G:");
        ClickHeader(main.m_hWnd, 2);
    });
    script.WaitUntil(
        [&] { return Rows(main.m_hWnd)[0].drive == "E:" && Rows(main.m_hWnd)[1].drive == "G:"; },
        "the rows sorted by size");
    script.Then([&] { bySize = Rows(main.m_hWnd); });
    Exit(script, main);
    Run(main, script);

    EXPECT_TRUE(script.seen.empty()) << ::testing::PrintToString(script.Texts());
    EXPECT_TRUE(defined[0]);
    // Sorted by drive after every mount; an ISO is read-only, so it shows the read-only
    // slot of the CD icon (9); the floppy (3) and the disk (1) are read-write.
    EXPECT_EQ(mounted, (std::vector<Row>{{"E:", iso, isoSize, 9},
                                         {"F:", disk, "2.00 GB", 1},
                                         {"G:", floppy, "1440 kB", 3}}));
    ASSERT_EQ(bySize.size(), 3u);
    EXPECT_EQ(bySize[2].drive, "F:") << "the largest last";
    // The end unmounted everything and wrote the list in its display order then.
    EXPECT_FALSE(DriveDefined("E:") || DriveDefined("F:") || DriveDefined("G:"));
    EXPECT_EQ(LastMountsData(), Entry("E:", iso, true) + Entry("G:", floppy, false) +
                                    Entry("F:", disk, false) + std::string(1, '\0'));
}

TEST_F(MainWindow, DeleteAsksBeforeUnmountingAndNoLeavesTheDriveAsItWas)
{
    if (!testing_support::HaveProgram("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is not installed";
    std::string floppy = WindowsPath(FloppyImage("floppy.img"));
    CMainDlg main;
    UserScript script({IDNO, IDYES});
    bool buttonEnabled[3] = {true, false, true};
    UINT menuState = 0, menuStateUnselected = 0;
    int rowsAfterNo = -1;
    bool definedAfterNo = false;
    Mount(script, main, floppy, "E:", 1);
    script.Then([&] {
        buttonEnabled[0] = ::IsWindowEnabled(::GetDlgItem(main.m_hWnd, IDC_UNMOUNT));
        HMENU file = ::GetSubMenu(::GetMenu(main.m_hWnd), 0);
        ::SendMessageA(main.m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        menuStateUnselected = ::GetMenuState(file, ID_FILE_UNMOUNT, MF_BYCOMMAND);
        // A click in the list below its row selects nothing; Delete then does nothing.
        ClickControl(main.m_hWnd, IDC_DRIVE_LIST);
        headless::PressKey(VK_DELETE);
    });
    script.Then([&] { SelectRow(main.m_hWnd, 0); });
    script.WaitUntil([&] { return ::IsWindowEnabled(::GetDlgItem(main.m_hWnd, IDC_UNMOUNT)); },
                     "the Unmount button enabled by the selection");
    script.Then([&] {
        buttonEnabled[1] = true;
        HMENU file = ::GetSubMenu(::GetMenu(main.m_hWnd), 0);
        ::SendMessageA(main.m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        menuState = ::GetMenuState(file, ID_FILE_UNMOUNT, MF_BYCOMMAND);
        headless::PressKey(VK_DELETE);
    });
    script.WaitUntil([&] { return script.seen.size() == 1; }, "the first question");
    WaitForMain(script, main);
    script.Then([&] {
        rowsAfterNo = RowCount(main.m_hWnd);
        definedAfterNo = DriveDefined("E:");
        headless::PressKey(VK_DELETE);
    });
    script.WaitUntil([&] { return RowCount(main.m_hWnd) == 0; }, "the row deleted");
    script.Then(
        [&] { buttonEnabled[2] = ::IsWindowEnabled(::GetDlgItem(main.m_hWnd, IDC_UNMOUNT)); });
    Exit(script, main);
    Run(main, script);

    EXPECT_FALSE(buttonEnabled[0]) << "disabled while nothing is selected";
    EXPECT_TRUE(buttonEnabled[1]);
    EXPECT_FALSE(buttonEnabled[2]) << "disabled again once the row is gone";
    EXPECT_NE(menuStateUnselected & MF_GRAYED, 0u) << "greyed while nothing is selected";
    EXPECT_EQ(menuState & (MF_GRAYED | MF_DISABLED), 0u) << "the menu item follows the selection";
    ASSERT_EQ(script.seen.size(), 2u) << "one question per Delete with a row selected";
    EXPECT_EQ(script.seen[0].text, "Are you sure you want to unmount drive E:?");
    EXPECT_EQ(script.seen[0].buttons, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(rowsAfterNo, 1);
    EXPECT_TRUE(definedAfterNo);
    EXPECT_FALSE(DriveDefined("E:"));
    EXPECT_EQ(LastMountsData(), std::string()) << "no rows: an empty value";
}

TEST_F(MainWindow, EscapeAndEnterNeverEndTheWindowAndEnterPressesAFocusedButton)
{
    CMainDlg main;
    UserScript script;
    bool stillThere = false, focusWasInList = false;
    WaitForMain(script, main);
    // The keys in the list, where a click has put the focus, and with no focus at all.
    script.Then([&] {
        ClickControl(main.m_hWnd, IDC_DRIVE_LIST);
        headless::PressKey(VK_ESCAPE);
        headless::PressKey(VK_RETURN);
    });
    script.Then([&] {
        focusWasInList = ::GetFocus() == ::GetDlgItem(main.m_hWnd, IDC_DRIVE_LIST);
        ::SetFocus(nullptr);
        headless::PressKey(VK_ESCAPE);
        headless::PressKey(VK_RETURN);
    });
    script.Then([&] {
        stillThere = ::IsWindow(main.m_hWnd) && ::IsWindowVisible(main.m_hWnd);
        ::SetFocus(::GetDlgItem(main.m_hWnd, IDC_MOUNT));
        headless::PressKey(VK_RETURN);
    });
    script.OnDialog(kMountCaption, [](HWND d) { ClickControl(d, IDCANCEL); });
    Exit(script, main);
    EXPECT_EQ(Run(main, script), IDCANCEL);
    EXPECT_TRUE(stillThere);
    EXPECT_TRUE(focusWasInList);
    EXPECT_TRUE(script.seen.empty()) << ::testing::PrintToString(script.Texts());
}

TEST_F(MainWindow, TheCloseBoxAndAltF4HideWithoutXbtnQuitAndEndWithIt)
{
    if (!testing_support::HaveProgram("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is not installed";
    std::string floppy = WindowsPath(FloppyImage("floppy.img"));
    enum Gesture { CloseBox, AltF4 };
    for (Gesture gesture : {CloseBox, AltF4}) {
        SCOPED_TRACE(gesture == CloseBox ? "close box" : "Alt+F4");
        auto press = [gesture](HWND window) {
            if (gesture == CloseBox) {
                POINT p = CloseBoxPoint(window);
                headless::Click(p.x, p.y);
            } else {
                // The keys go to the window the user last clicked in.
                ClickControl(window, IDC_DRIVE_LIST);
                headless::Key(VK_MENU, true);
                headless::PressKey(VK_F4);
                headless::Key(VK_MENU, false);
            }
        };
        CMainDlg main;
        UserScript script;
        bool hidden = false, mountedWhileHidden = false;
        UINT defaultWhileHidden = 0;
        g_Settings.XbtnQuit = FALSE;
        Mount(script, main, floppy, "E:", 1);
        script.Then([&] { press(main.m_hWnd); });
        script.WaitUntil([&] { return !::IsWindowVisible(main.m_hWnd); }, "the window hidden");
        script.Then([&] {
            hidden = ::IsWindow(main.m_hWnd) != FALSE;
            mountedWhileHidden = DriveDefined("E:");
            defaultWhileHidden = g_SystemTray.DefaultCommand();
            main.PostMessage(WM_COMMAND, ID_TRAY_RESTORE);
            g_Settings.XbtnQuit = TRUE;
        });
        WaitForMain(script, main);
        // A second click on the same spot soon after the first would be a double click.
        DWORD restoredAt = 0;
        script.Then([&] { restoredAt = ::GetTickCount(); });
        script.WaitUntil([&] { return ::GetTickCount() - restoredAt > 2 * ::GetDoubleClickTime(); },
                         "the double-click time");
        script.Then([&] { press(main.m_hWnd); });
        EXPECT_EQ(Run(main, script), IDCANCEL);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(mountedWhileHidden) << "hiding unmounts nothing";
        EXPECT_EQ(defaultWhileHidden, static_cast<UINT>(ID_TRAY_RESTORE));
        EXPECT_FALSE(DriveDefined("E:")) << "with XbtnQuit the gesture ends the program";
        EXPECT_EQ(LastMountsData(), Entry("E:", floppy, false) + std::string(1, '\0'));
    }
}

TEST_F(MainWindow, MountPreviousMountsTheLastDrivesAgainSkippingATakenLetter)
{
    if (!testing_support::HaveProgram("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is not installed";
    std::string first = WindowsPath(FloppyImage("first.img"));
    std::string second = WindowsPath(FloppyImage("second.img"));
    std::string third = WindowsPath(FloppyImage("third.img"));
    {
        CMainDlg main;
        UserScript script;
        Mount(script, main, first, "E:", 1);
        Mount(script, main, second, "F:", 2);
        Mount(script, main, third, "G:", 3);
        Exit(script, main);
        Run(main, script);
        ASSERT_TRUE(script.seen.empty()) << ::testing::PrintToString(script.Texts());
    }
    // Meanwhile F: has been given to a folder.
    ASSERT_TRUE(platform::SaveDriveMap({{"F:", temp.Path()}, {"Z:", "/"}}));
    g_Settings.MountPrevious = TRUE;
    std::vector<Row> restored;
    std::vector<std::string> messages;
    {
        CMainDlg main;
        UserScript script;
        WaitForMain(script, main);
        script.Then([&] { restored = Rows(main.m_hWnd); });
        Exit(script, main);
        Run(main, script);
        messages = script.Texts();
    }
    EXPECT_EQ(messages, std::vector<std::string>{"F: is already being used."});
    EXPECT_EQ(restored,
              (std::vector<Row>{{"E:", first, "1440 kB", 3}, {"G:", third, "1440 kB", 3}}));
    // Without MountPrevious the value is written at the end but never read at the start.
    g_Settings.MountPrevious = FALSE;
    int rowsWithoutRestore = -1;
    {
        CMainDlg main;
        UserScript script;
        WaitForMain(script, main);
        script.Then([&] { rowsWithoutRestore = RowCount(main.m_hWnd); });
        Exit(script, main);
        Run(main, script);
    }
    EXPECT_EQ(rowsWithoutRestore, 0);
    EXPECT_EQ(LastMountsData(), std::string()) << "written at every end";
}

TEST_F(MainWindow, ALastMountsValueCutInsideAnEntryMountsTheWholeEntriesOnly)
{
    if (!testing_support::HaveProgram("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is not installed";
    std::string first = WindowsPath(FloppyImage("first.img"));
    std::string data = Entry("E:", first, true) + "F:" + '\0' + first.substr(0, 5);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Halvorsk\\Quillon\\Settings", 0,
                                nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ::RegSetValueExA(key, "LastMounts", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size()));
    ::RegCloseKey(key);
    g_Settings.MountPrevious = TRUE;
    CMainDlg main;
    UserScript script;
    std::vector<Row> restored;
    WaitForMain(script, main);
    script.Then([&] { restored = Rows(main.m_hWnd); });
    Exit(script, main);
    Run(main, script);
    EXPECT_TRUE(script.seen.empty()) << ::testing::PrintToString(script.Texts());
    EXPECT_EQ(restored, (std::vector<Row>{{"E:", first, "1440 kB", 8}}))
        << "read-only from the entry's flag; the cut entry is left";
    EXPECT_FALSE(DriveDefined("F:"));
}

TEST_F(MainWindow, ADropOfSeveralFilesOpensTheMountDialogWithTheFirst)
{
    if (!testing_support::HaveProgram("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is not installed";
    std::string first = WindowsPath(FloppyImage("first.img"));
    std::string second = WindowsPath(FloppyImage("second.img"));
    CMainDlg main;
    UserScript script;
    std::string offered;
    std::vector<Row> rows;
    WaitForMain(script, main);
    script.Then([&] { mount_dialogs_test::DropFiles(main.m_hWnd, {first, second}); });
    script.OnDialog(kMountCaption, [&](HWND d) {
        offered = mount_dialogs_test::WindowTextOf(::GetDlgItem(d, IDC_IMAGE_PATH));
        ::SendDlgItemMessageA(d, IDC_DRIVE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>("H:"));
        ClickControl(d, IDOK);
    });
    script.WaitUntil([&] { return RowCount(main.m_hWnd) == 1; }, "the row");
    script.Then([&] { rows = Rows(main.m_hWnd); });
    // The pending path is used once: the next mount dialog starts empty.
    script.Then([&] { ClickControl(main.m_hWnd, IDC_MOUNT); });
    std::string next = "unread";
    script.OnDialog(kMountCaption, [&](HWND d) {
        next = mount_dialogs_test::WindowTextOf(::GetDlgItem(d, IDC_IMAGE_PATH));
        ClickControl(d, IDCANCEL);
    });
    Exit(script, main);
    Run(main, script);
    EXPECT_EQ(offered, first);
    EXPECT_EQ(rows, (std::vector<Row>{{"H:", first, "1440 kB", 3}}));
    EXPECT_EQ(next, "");
}

TEST_F(MainWindow, APartitionedImageAsksForThePartitionAndMountsTheOneChosen)
{
    if (!testing_support::HaveProgram("sfdisk"))
        GTEST_SKIP() << "sfdisk is not installed";
    std::string image = temp.File("parted.img");
    testing_support::MakeZeroFile(image, 16 << 20);
    ASSERT_TRUE(Tool("printf 'start=2048, size=4096, type=6\\nstart=8192, size=8192, type=b\\n' | "
                     "sfdisk -q " +
                     image));
    std::string path = WindowsPath(image);
    CMainDlg main;
    UserScript script;
    std::vector<std::string> offered;
    std::vector<Row> rows;
    // First the chooser is cancelled: nothing is mounted and nothing said; then the
    // second partition is chosen.
    for (bool choose : {false, true}) {
        WaitForMain(script, main);
        script.Then([&] { ClickControl(main.m_hWnd, IDC_MOUNT); });
        script.OnDialog(kMountCaption, [&](HWND d) {
            ::SetWindowTextA(::GetDlgItem(d, IDC_IMAGE_PATH), path.c_str());
            ::SendDlgItemMessageA(d, IDC_DRIVE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>("K:"));
            ClickControl(d, IDOK);
        });
        script.OnDialog(kPartitionCaption, [&, choose](HWND d) {
            if (!choose) {
                ClickControl(d, IDCANCEL);
                return;
            }
            HWND box = ::GetDlgItem(d, IDC_PARTITION);
            int count = static_cast<int>(::SendMessageA(box, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[256] = {};
                ::SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                offered.push_back(text);
            }
            ::SendMessageA(box, CB_SETCURSEL, 1, 0);
            ClickControl(d, IDOK);
        });
    }
    script.WaitUntil([&] { return RowCount(main.m_hWnd) == 1; }, "the row");
    script.Then([&] { rows = Rows(main.m_hWnd); });
    Exit(script, main);
    Run(main, script);
    EXPECT_TRUE(script.seen.empty()) << ::testing::PrintToString(script.Texts());
    EXPECT_EQ(offered, (std::vector<std::string>{"Partition 0, FAT16 >32MB (2.00 MB)",
                                                 "Partition 1, FAT32 (4.00 MB)"}));
    EXPECT_EQ(rows, (std::vector<Row>{{"K:", path, "4.00 MB", 1}}));
}

}  // namespace

namespace {

TEST_F(MainWindow, ADriverThatCannotBeInstalledEndsTheWindowBeforeItIsShown)
{
    testing_support::WriteTestFile(std::string(getenv("QUILLON_PREFIX")) + "/platform.conf",
                                   "may-create-services = no\n");
    CMainDlg main;
    UserScript script;
    bool shownWithMessage = true;
    script.onShow = [&](const mount_dialogs_test::SeenBox&) {
        shownWithMessage = main.m_hWnd != nullptr && ::IsWindowVisible(main.m_hWnd);
    };
    EXPECT_EQ(Run(main, script), IDCANCEL);
    EXPECT_EQ(script.Texts(), std::vector<std::string>{"Failed to connect to service control "
                                                       "manager.\n\nAccess is denied. (error: "
                                                       "0x00000005)"});
    EXPECT_FALSE(shownWithMessage);
    EXPECT_TRUE(g_SystemTray.m_hWnd == nullptr) << "no icon in the notification area";
    EXPECT_EQ(LastMountsData(), std::string()) << "the end writes the empty list all the same";
}

}  // namespace

namespace {

// The state of the notification-area menu's two window items as the main window's update
// handlers leave them when the menu opens: true for each item that is enabled.
std::pair<bool, bool> TrayMenuItems(HWND main)
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_TRAYMENU));
    HMENU popup = ::GetSubMenu(menu, 0);
    ::SendMessageA(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    auto enabled = [popup](UINT id) {
        return (::GetMenuState(popup, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    };
    std::pair<bool, bool> items{enabled(ID_TRAY_RESTORE), enabled(ID_TRAY_MINIMIZE)};
    ::DestroyMenu(menu);
    return items;
}

TEST_F(MainWindow, TheTrayIconTogglesTheWindowAndItsMenuNamesTheOppositeState)
{
    CMainDlg main;
    UserScript script;
    struct State {
        bool visible;
        UINT defaultCommand;
        std::pair<bool, bool> restoreAndMinimize;
    };
    std::vector<State> states;
    auto record = [&] {
        states.push_back({::IsWindowVisible(main.m_hWnd) != FALSE, g_SystemTray.DefaultCommand(),
                          TrayMenuItems(main.m_hWnd)});
    };
    auto doubleClick = [&] {
        EXPECT_TRUE(headless::DoubleClickTrayIcon(g_SystemTray.m_hWnd, IDR_TRAYMENU));
    };
    WaitForMain(script, main);
    script.Then(record);
    script.Then(doubleClick);
    script.WaitUntil([&] { return !::IsWindowVisible(main.m_hWnd); }, "the window hidden");
    script.Then(record);
    script.Then(doubleClick);
    WaitForMain(script, main);
    script.Then(record);
    // A second start hands over to a hidden window: it comes back.
    script.Then([&] { main.PostMessage(WM_COMMAND, ID_TRAY_MINIMIZE); });
    script.WaitUntil([&] { return !::IsWindowVisible(main.m_hWnd); }, "the window hidden");
    script.Then([&] {
        COPYDATASTRUCT data = {};
        ::SendMessageA(main.m_hWnd, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&data));
    });
    WaitForMain(script, main);
    script.Then(record);
    Exit(script, main);
    Run(main, script);
    ASSERT_EQ(states.size(), 4u);
    const std::pair<bool, bool> onlyMinimize{false, true}, onlyRestore{true, false};
    EXPECT_TRUE(states[0].visible);
    EXPECT_EQ(states[0].defaultCommand, static_cast<UINT>(ID_TRAY_MINIMIZE));
    EXPECT_EQ(states[0].restoreAndMinimize, onlyMinimize);
    EXPECT_FALSE(states[1].visible);
    EXPECT_EQ(states[1].defaultCommand, static_cast<UINT>(ID_TRAY_RESTORE));
    EXPECT_EQ(states[1].restoreAndMinimize, onlyRestore);
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(states[i].visible);
        EXPECT_EQ(states[i].defaultCommand, static_cast<UINT>(ID_TRAY_MINIMIZE));
        EXPECT_EQ(states[i].restoreAndMinimize, onlyMinimize);
    }
}

}  // namespace

namespace {

TEST_F(MainWindow, ADriveThatCannotBeUnmountedAtTheEndIsSavedAllTheSameAndTheWalkGoesOn)
{
    if (!testing_support::HaveProgram("mkfs.fat"))
        GTEST_SKIP() << "mkfs.fat is not installed";
    std::string first = WindowsPath(FloppyImage("first.img"));
    std::string second = WindowsPath(FloppyImage("second.img"));
    HANDLE holder = INVALID_HANDLE_VALUE;
    std::vector<std::string> endMessages;
    {
        CMainDlg main;
        UserScript script;
        Mount(script, main, first, "E:", 1);
        Mount(script, main, second, "F:", 2);
        // Another program holds the drive E: open, so its volume cannot be locked.
        script.Then([&] {
            holder = ::CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_NO_BUFFERING, nullptr);
        });
        Exit(script, main);
        Run(main, script);
        endMessages = script.Texts();
    }
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    bool stillMounted = DriveDefined("E:");
    ::CloseHandle(holder);
    ASSERT_FALSE(endMessages.empty());
    EXPECT_EQ(endMessages[0], "Failed to lock E:.\n\nAccess is denied. (error: 0x00000005)");
    EXPECT_TRUE(stillMounted);
    EXPECT_FALSE(DriveDefined("F:")) << "the failure does not stop the walk";
    EXPECT_EQ(LastMountsData(),
              Entry("E:", first, false) + Entry("F:", second, false) + std::string(1, '\0'))
        << "the entry is written all the same";
}

}  // namespace
