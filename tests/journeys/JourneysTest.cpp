// Whole journeys through the program as a user makes them: build/bin/quillon as a real
// process on an X server of the test's own with a real notification area (trayer), driven
// with real X input (XTEST through xdotool), in the test's private session. Each journey
// ends cleanly: the program ended, the session host stopped, the X server gone and nothing
// left mounted. Screenshots of the windows go to the build's journey-screenshots folder.
//  - mounting an ISO and a floppy through the mount dialog, reading the drives' bytes,
//    unmounting one with Delete after the question;
//  - creating a sparse image through the Create button, shrinking one through the File
//    menu with the progress dialog, freeing what fallocate --dig-holes frees;
//  - hiding to the tray with the close box and coming back by a double click on the
//    icon; the icon's menu on a right click;
//  - a second start with an image bringing back the hidden first and ending;
//  - the end through the File menu writing "LastMounts", and the next start with
//    "MountPrevious" mounting the drives again.
#include <windows.h>

#include "app/core/RegistryKey.h"
#include "tests/support/TestSession.h"
#include "tests/support/TestSupport.h"

#include "tests/journeys/Desktop.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

using journeys::Centre;
using journeys::ControlRect;
using journeys::Desktop;
using journeys::DialogLayout;
using journeys::ScreenRect;
using testing_support::ChildProgram;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

const char kMain[] = "Quillon";
const char kMountTitle[] = "加载映像文件";
const char kCreateTitle[] = "创建映像文件";
const char kShrinkTitle[] = "压缩映像文件";
const DialogLayout kMainLayout{385, 148};
const DialogLayout kMountLayout{313, 122};
const DialogLayout kCreateLayout{313, 122};
const DialogLayout kShrinkLayout{313, 105};
// The list's rows: below its header, 17 pixels each.
const int kHeaderPixels = 21;
const int kRowPixels = 17;

bool WaitUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string Runtime()
{
    const char* folder = getenv("QUILLON_RUNTIME_DIR");
    return folder != nullptr ? folder : "";
}

// The file through which quillonctl and the desktop read a drive, from "quillonctl list";
// empty while the drive is not there.
std::string DriveFile(const std::string& drive)
{
    testing_support::ProcessResult listed = testing_support::RunProgram({QUILLONCTL, "list"});
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, drive.size() + 1, drive + "\t") == 0)
            return line.substr(line.rfind('\t') + 1);
    return std::string();
}

bool DriveDefined(const char* drive)
{
    char target[MAX_PATH];
    return QueryDosDeviceA(drive, target, sizeof target) != 0;
}

// Something is mounted at or below the folder (the session's drives folder).
bool MountedBelow(const std::string& folder)
{
    std::ifstream mounts("/proc/self/mounts");
    for (std::string device, point, rest; mounts >> device >> point && std::getline(mounts, rest);)
        if (point.compare(0, folder.size(), folder) == 0)
            return true;
    return false;
}

std::string LastMounts()
{
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, "Software\\%s\\%s\\Settings", "Halvorsk", "Quillon") !=
        ERROR_SUCCESS)
        return "(no key)";
    BYTE* data = nullptr;
    DWORD size = 0;
    if (key.ReadValue("LastMounts", data, size) != ERROR_SUCCESS)
        return "(none)";
    std::string value(reinterpret_cast<char*>(data), size);
    free(data);
    return value;
}

// The main window's placement saved at its end: position and size.
std::vector<DWORD> Placement()
{
    RegistryKey key;
    key.Open(HKEY_CURRENT_USER, "Software\\%s\\%s\\Init", "Halvorsk", "Quillon");
    std::vector<DWORD> values;
    for (const char* name : {"HorizPos", "VertPos", "HorizSize", "VertSize"}) {
        DWORD value = 0;
        key.ReadDword(name, value, 0);
        values.push_back(value);
    }
    key.Close();
    return values;
}

void WriteSetting(const char* name, DWORD value)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\%s\\%s\\Settings", "Halvorsk", "Quillon"),
              ERROR_SUCCESS);
    EXPECT_EQ(key.WriteDword(name, value), ERROR_SUCCESS);
    key.Close();
}

std::string Entry(const std::string& drive, const std::string& image, const char* readOnly)
{
    return drive + '\0' + image + '\0' + readOnly + '\0';
}

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

std::string Head(const std::string& path, size_t bytes)
{
    std::string all = testing_support::FileContents(path);
    return all.substr(0, std::min(bytes, all.size()));
}

// The program started on the desktop, with its main window up.
class Quillon {
public:
    Quillon(Desktop& desktop, const std::vector<std::string>& arguments = {})
        : desktop_(desktop), process_(Argv(arguments), desktop.Environment())
    {
        main = desktop_.WaitForWindow(process_.Pid(), kMain);
    }
    pid_t Pid() const { return process_.Pid(); }
    ScreenRect MainRect() { return desktop_.Rect(main); }

    void ClickMainControl(int x, int y, int width, int height)
    {
        auto [cx, cy] = Centre(ControlRect(MainRect(), kMainLayout, x, y, width, height));
        desktop_.Click(cx, cy);
    }
    // The File menu opened by a click on the menu bar and an item chosen by the keyboard:
    // Down goes through its items from the first (greyed ones included), Up from the last.
    void ChooseFromFileMenu(const std::string& keys)
    {
        ScreenRect rect = MainRect();
        std::vector<XWindow> before = desktop_.WindowsOf(Pid());
        desktop_.Click(rect.x + 28, rect.y + 32);
        XWindow menu = desktop_.WaitForNewWindow(Pid(), before);
        EXPECT_NE(menu, 0u) << "a click on File opened no menu";
        Pause(200);
        desktop_.Keys(keys + " Return");
    }
    // The list's row (0 the first) as a screen rectangle, its drive and size columns.
    ScreenRect Row(int row)
    {
        ScreenRect list = ControlRect(MainRect(), kMainLayout, 20, 22, 346, 76);
        return {list.x + 2, list.y + 1 + kHeaderPixels + row * kRowPixels, list.width - 4,
                kRowPixels - 2};
    }
    bool RowShown(int row) { return desktop_.DarkPixels(Row(row)) > 20; }

    // Ends it through File > Exit and answers its exit status (-1 when it did not end).
    int EndThroughFileMenu()
    {
        ChooseFromFileMenu("Up");
        return process_.Wait();
    }
    XWindow main = 0;

private:
    static std::vector<std::string> Argv(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {QUILLON_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    Desktop& desktop_;
    ChildProgram process_;
};

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.Start())
            GTEST_SKIP() << desktop.Problem();
    }
    // The clean end every journey owes: after the program's end, its session host stopped
    // with nothing left mounted, then the tray and the X server gone.
    void TearDown() override
    {
        EXPECT_TRUE(testing_support::StopSessionHost(Runtime()));
        EXPECT_FALSE(MountedBelow(Runtime())) << "a drives folder is still mounted";
        desktop.Stop();
    }

    // Mounts the image through the mount dialog that the main window's Mount button opens:
    // the path typed into its path box, OK clicked, the dialog gone.
    void MountThroughDialog(Quillon& quillon, const std::string& image, const char* shot = nullptr)
    {
        quillon.ClickMainControl(21, 109, 65, 20);
        XWindow dialog = desktop.WaitForWindow(quillon.Pid(), kMountTitle);
        ASSERT_NE(dialog, 0u) << "the Mount button opened no mount dialog";
        ScreenRect rect = desktop.Rect(dialog);
        auto [px, py] = Centre(ControlRect(rect, kMountLayout, 21, 30, 270, 12));
        desktop.Click(px, py);
        desktop.Type(image);
        if (shot != nullptr)
            desktop.Screenshot(dialog, shot);
        auto [ox, oy] = Centre(ControlRect(rect, kMountLayout, 182, 101, 50, 14));
        desktop.Click(ox, oy);
        ASSERT_TRUE(desktop.WaitUntilHidden(dialog)) << "the mount dialog stayed open";
    }

    // A message box of the program (titled like the main window, not the main window),
    // answered with the keys.
    void Answer(Quillon& quillon, const std::string& keys, const char* shot)
    {
        XWindow box = desktop.WaitForWindow(quillon.Pid(), kMain, quillon.main);
        ASSERT_NE(box, 0u) << "no message box came";
        Pause(300);
        desktop.Screenshot(box, shot);
        desktop.Keys(keys);
        ASSERT_TRUE(desktop.WaitUntilHidden(box)) << "the message box stayed";
    }

    Desktop desktop;
    TempDir folder;
};

std::string FloppyImage(const TempDir& folder)
{
    std::string image = folder.File("floppy.img");
    EXPECT_TRUE(testing_support::Shell("/usr/sbin/mkfs.fat -C -F 12 -n FLOPPY '" + image +
                                       "' 1440 >/dev/null"));
    return image;
}

std::string IsoImage(const TempDir& folder)
{
    std::string tree = folder.File("disc");
    std::string image = folder.File("disc.iso");
    EXPECT_TRUE(testing_support::Shell("mkdir -p '" + tree +
                                       "' && head -c 3000000 /dev/urandom > '" + tree +
                                       "/data.bin' && xorriso -as mkisofs -quiet -V DISC -o '" +
                                       image + "' '" + tree + "' 2>/dev/null"));
    return image;
}

TEST_F(Journey, MountsAnIsoAndAFloppyThroughTheDialogAndUnmountsOneWithDelete)
{
    std::string floppy = FloppyImage(folder);
    std::string iso = IsoImage(folder);
    Quillon quillon(desktop);
    ASSERT_NE(quillon.main, 0u) << "no main window";
    Pause(500);
    desktop.Screenshot(quillon.main, "main-empty");
    EXPECT_FALSE(quillon.RowShown(0)) << "the empty list shows a row";

    MountThroughDialog(quillon, floppy, "mount-dialog");
    ASSERT_TRUE(WaitUntil([] { return !DriveFile("A:").empty(); })) << "A: was not mounted";
    MountThroughDialog(quillon, iso);
    ASSERT_TRUE(WaitUntil([] { return !DriveFile("B:").empty(); })) << "B: was not mounted";
    EXPECT_TRUE(WaitUntil([&] { return quillon.RowShown(0) && quillon.RowShown(1); }))
        << "the two rows were not drawn";
    Pause(300);
    desktop.Screenshot(quillon.main, "main-two-drives");

    // The drives read the images' bytes.
    testing_support::ExpectSameBytes(Head(floppy, 65536), Head(DriveFile("A:"), 65536));
    testing_support::ExpectSameBytes(testing_support::FileContents(iso),
                                     testing_support::FileContents(DriveFile("B:")));

    // The floppy's row chosen with the mouse, Delete, the question answered Yes.
    auto [rx, ry] = Centre(quillon.Row(0));
    desktop.Click(rx, ry);
    Pause(200);
    desktop.Keys("Delete");
    ASSERT_NO_FATAL_FAILURE(Answer(quillon, "Return", "unmount-question"));
    EXPECT_TRUE(WaitUntil([] { return DriveFile("A:").empty(); })) << "A: is still mounted";
    EXPECT_FALSE(DriveFile("B:").empty()) << "B: went with A:";
    EXPECT_TRUE(WaitUntil([&] { return !quillon.RowShown(1); })) << "the list still has two rows";
    EXPECT_TRUE(quillon.RowShown(0));
    desktop.Screenshot(quillon.main, "main-after-unmount");

    EXPECT_EQ(quillon.EndThroughFileMenu(), 0);
    EXPECT_EQ(LastMounts(), Entry("B:", iso, "1") + '\0');
}

TEST_F(Journey, CreatesASparseImageAndShrinksOneFreeingWhatDigHolesFrees)
{
    Quillon quillon(desktop);
    ASSERT_NE(quillon.main, 0u) << "no main window";

    // Create: path, 8 in the size box, MB in the unit box (Down from kB), sparse, OK.
    std::string created = folder.File("new.img");
    quillon.ClickMainControl(207, 109, 65, 20);
    XWindow create = desktop.WaitForWindow(quillon.Pid(), kCreateTitle);
    ASSERT_NE(create, 0u) << "the Create button opened no create dialog";
    ScreenRect rect = desktop.Rect(create);
    auto [px, py] = Centre(ControlRect(rect, kCreateLayout, 21, 30, 270, 12));
    desktop.Click(px, py);
    desktop.Type(testing_support::WindowsPath(created));
    auto [sx, sy] = Centre(ControlRect(rect, kCreateLayout, 37, 49, 32, 12));
    desktop.Click(sx, sy);
    desktop.Type("8");
    desktop.Keys("Tab Down");
    Pause(300);
    desktop.Screenshot(create, "create-dialog");
    auto [ox, oy] = Centre(ControlRect(rect, kCreateLayout, 182, 101, 50, 14));
    desktop.Click(ox, oy);
    ASSERT_NO_FATAL_FAILURE(Answer(quillon, "Return", "create-succeeded"));
    EXPECT_TRUE(desktop.WaitUntilHidden(create)) << "the create dialog stayed after success";
    struct stat made = StatOf(created);
    EXPECT_EQ(made.st_size, 8 << 20);
    EXPECT_LT(made.st_blocks * 512, 1 << 20) << "the new image is not sparse";
    EXPECT_EQ(static_cast<unsigned char>(Head(created, 22)[21]), 0xF8);

    // An image with data at its start, its middle and its end and zero runs between,
    // all written; its twin has the holes dug by fallocate for the expected result.
    std::string image = folder.File("zeros.img");
    std::string twin = folder.File("twin.img");
    for (const std::string& path : {image, twin})
        ASSERT_TRUE(testing_support::Shell(
            "head -c 512M /dev/zero > '" + path +
            "' && head -c 1000000 /dev/zero | tr '\\0' 'q' > " + folder.File("q") +
            " && for at in 0 200 511; do dd if=" + folder.File("q") + " of='" + path +
            "' bs=1M seek=$at conv=notrunc status=none; done"));
    // Written out first, so that both files have their blocks allocated, not reserved.
    ASSERT_TRUE(testing_support::Shell("sync '" + image + "' '" + twin + "'"));
    ASSERT_TRUE(testing_support::Shell("fallocate --dig-holes '" + twin + "'"));
    ASSERT_GT(StatOf(image).st_blocks, StatOf(twin).st_blocks);

    quillon.ChooseFromFileMenu("Down Down Down Down");  // Mount, Unmount, Create, Shrink
    XWindow shrink = desktop.WaitForWindow(quillon.Pid(), kShrinkTitle);
    ASSERT_NE(shrink, 0u) << "File > Shrink opened no shrink dialog";
    rect = desktop.Rect(shrink);
    auto [qx, qy] = Centre(ControlRect(rect, kShrinkLayout, 21, 30, 270, 12));
    desktop.Click(qx, qy);
    desktop.Type(testing_support::WindowsPath(image));
    desktop.Screenshot(shrink, "shrink-dialog");
    auto [kx, ky] = Centre(ControlRect(rect, kShrinkLayout, 182, 84, 50, 14));
    desktop.Click(kx, ky);

    // The progress dialog: its title says the percentage; it ends by itself.
    XWindow progress = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (XWindow w : desktop.WindowsOf(quillon.Pid()))
                if (desktop.Title(w).compare(0, 10, "Progress [") == 0 ||
                    desktop.Title(w) == "进度")
                    progress = w;
            return progress != 0;
        },
        20000))
        << "no progress dialog appeared";
    // While it runs, its title follows the percentage: one screenshot with the figures.
    // The worker's result box comes while it is still up.
    bool shotRunning = false;
    WaitUntil([&] {
        if (!shotRunning && progress != 0 &&
            desktop.Title(progress).compare(0, 10, "Progress [") == 0) {
            desktop.Screenshot(progress, "progress-dialog");
            shotRunning = true;
        }
        for (XWindow w : desktop.WindowsOf(quillon.Pid()))
            if (desktop.Title(w) == kMain && w != quillon.main)
                return true;
        return false;
    });
    ASSERT_NO_FATAL_FAILURE(Answer(quillon, "Return", "shrink-result"));
    if (progress != 0) {
        EXPECT_TRUE(desktop.WaitUntilHidden(progress)) << "the progress dialog stayed";
    }
    EXPECT_TRUE(desktop.WaitUntilHidden(shrink)) << "the shrink dialog stayed after the shrink";
    testing_support::Shell("sync '" + image + "' '" + twin + "'");
    EXPECT_EQ(StatOf(image).st_blocks, StatOf(twin).st_blocks)
        << "the shrink freed other than what fallocate --dig-holes frees";
    // The twin holds the same bytes (digging holes changes none): so must the image.
    EXPECT_TRUE(testing_support::Shell("cmp -s '" + image + "' '" + twin + "'"))
        << "the shrink changed the bytes";

    EXPECT_EQ(quillon.EndThroughFileMenu(), 0);
}

TEST_F(Journey, HidesToTheTrayWithTheCloseBoxAndComesBackByADoubleClickOnTheIcon)
{
    WriteSetting("XbtnQuit", 0);  // the close box hides the window
    Quillon quillon(desktop);
    ASSERT_NE(quillon.main, 0u) << "no main window";
    XWindow icon = 0;
    ASSERT_TRUE(WaitUntil([&] { return (icon = desktop.TrayIcon()) != 0; }))
        << "the icon never entered trayer's panel";
    auto [ix, iy] = Centre(desktop.Rect(icon));

    // A right click opens the icon's menu, a pop-up of the program; Escape closes it.
    std::vector<XWindow> shown = desktop.WindowsOf(quillon.Pid());
    desktop.Click(ix, iy, 3);
    XWindow menu = desktop.WaitForNewWindow(quillon.Pid(), shown);
    EXPECT_NE(menu, 0u) << "a right click on the icon opened no menu";
    if (menu != 0) {
        Pause(300);
        desktop.Screenshot(menu, "tray-menu");
        desktop.Keys("Escape");
        EXPECT_TRUE(desktop.WaitUntilHidden(menu)) << "Escape left the icon's menu open";
    }

    // The close box: the rightmost of the caption's three buttons.
    ScreenRect rect = quillon.MainRect();
    desktop.Click(rect.x + rect.width - 14, rect.y + 12);
    EXPECT_TRUE(desktop.WaitUntilHidden(quillon.main)) << "the close box did not hide the window";
    EXPECT_TRUE(DriveFile("A:").empty());
    Pause(300);
    desktop.Click(ix, iy, 1, 2);
    EXPECT_TRUE(WaitUntil([&] { return desktop.IsShown(quillon.main); }))
        << "a double click on the icon did not bring the window back";
    EXPECT_EQ(quillon.EndThroughFileMenu(), 0);
}

// The first instance hidden through its icon's menu; a second start with an image path
// brings it back and ends without a window of its own. The first instance does not read
// the path it is handed: nothing is mounted.
TEST_F(Journey, ASecondStartWithAnImageBringsBackTheHiddenFirstAndEnds)
{
    std::string floppy = FloppyImage(folder);
    Quillon first(desktop);
    ASSERT_NE(first.main, 0u) << "no main window";
    XWindow icon = 0;
    ASSERT_TRUE(WaitUntil([&] { return (icon = desktop.TrayIcon()) != 0; }))
        << "the icon never entered trayer's panel";
    auto [ix, iy] = Centre(desktop.Rect(icon));
    std::vector<XWindow> before = desktop.WindowsOf(first.Pid());
    desktop.Click(ix, iy, 3);
    ASSERT_NE(desktop.WaitForNewWindow(first.Pid(), before), 0u) << "the icon opened no menu";
    Pause(200);
    desktop.Keys("Down Down Down Return");  // About, Maximise (greyed), Minimise
    ASSERT_TRUE(desktop.WaitUntilHidden(first.main)) << "Minimise in the icon's menu did not hide";

    ChildProgram second({QUILLON_PROGRAM, floppy}, desktop.Environment());
    EXPECT_EQ(second.Wait(), 0) << "the second start did not end";
    EXPECT_TRUE(WaitUntil([&] { return desktop.IsShown(first.main); }))
        << "the hidden first instance did not come back";
    EXPECT_EQ(desktop.WaitForWindow(first.Pid(), kMain), first.main);
    Pause(300);
    desktop.Screenshot(first.main, "main-after-second-start");
    EXPECT_TRUE(DriveFile("A:").empty()) << "the hand-off mounted something";
    EXPECT_EQ(first.EndThroughFileMenu(), 0);
}

TEST_F(Journey, TheEndThroughTheFileMenuRemembersTheDrivesAndTheNextStartMountsThemAgain)
{
    std::string floppy = FloppyImage(folder);
    std::string iso = IsoImage(folder);
    WriteSetting("MountPrevious", 1);
    ScreenRect placed;
    {
        Quillon quillon(desktop);
        ASSERT_NE(quillon.main, 0u) << "no main window";
        MountThroughDialog(quillon, floppy);
        MountThroughDialog(quillon, iso);
        ASSERT_TRUE(WaitUntil([] { return !DriveFile("B:").empty(); })) << "B: was not mounted";
        placed = quillon.MainRect();
        EXPECT_EQ(quillon.EndThroughFileMenu(), 0);
    }
    // The placement saved is the window's as it was, and the next start puts it there.
    EXPECT_EQ(Placement(), (std::vector<DWORD>{DWORD(placed.x), DWORD(placed.y),
                                               DWORD(placed.width), DWORD(placed.height)}));
    EXPECT_FALSE(DriveDefined("A:")) << "the end left A: mounted";
    EXPECT_FALSE(DriveDefined("B:")) << "the end left B: mounted";
    EXPECT_EQ(LastMounts(), Entry("A:", floppy, "0") + Entry("B:", iso, "1") + '\0');

    Quillon next(desktop);
    ASSERT_NE(next.main, 0u) << "no main window at the next start";
    EXPECT_TRUE(WaitUntil([] { return !DriveFile("A:").empty() && !DriveFile("B:").empty(); }))
        << "the next start did not mount the remembered drives";
    EXPECT_TRUE(WaitUntil([&] { return next.RowShown(0) && next.RowShown(1); }));
    ScreenRect again = next.MainRect();
    EXPECT_EQ((std::vector<int>{again.x, again.y, again.width, again.height}),
              (std::vector<int>{placed.x, placed.y, placed.width, placed.height}))
        << "the window did not come back where it was";
    Pause(300);
    desktop.Screenshot(next.main, "main-restored");
    testing_support::ExpectSameBytes(testing_support::FileContents(iso),
                                     testing_support::FileContents(DriveFile("B:")));
    EXPECT_EQ(next.EndThroughFileMenu(), 0);
    EXPECT_FALSE(DriveDefined("A:"));
}

}  // namespace
