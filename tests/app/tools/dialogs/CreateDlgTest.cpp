// The create dialog on the headless display, filled in and confirmed by virtual input,
// making real files: a sparse and a fully allocated image (size, allocation and boot
// sector read back from disk), the floppy sizes getting their media byte, the history
// of created paths, the question about an existing file answered No and then Yes, a
// read-only file refused, a volume without sparse files asking first, and the save
// dialog of Browse.
#include "app/tools/CreateDlg.h"

#include "app/res/resource.h"
#include "tests/app/tools/dialogs/ToolDialogTest.h"
#include "platform/kernel32/FaultSwitches.h"
#include "platform/ntdll/DriveMap.h"
#include "tests/support/ExFatVolume.h"

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

namespace {

using namespace tools_dialogs_test;

constexpr ULONGLONG kKiB = 1024;
constexpr ULONGLONG kMiB = 1048576;

const char kCreatedText[] = "Image file was successfully created.";
const char kHistoryKey[] = "Create Image File";

enum Unit { kB, MB, GB };

// The image's byte at offset 21, the media descriptor; -1 when it has none.
int MediaByte(const std::string& unixPath)
{
    unsigned char head[512];
    FILE* file = fopen(unixPath.c_str(), "rb");
    size_t got = file ? fread(head, 1, sizeof(head), file) : 0;
    if (file)
        fclose(file);
    return got > 21 ? head[21] : -1;
}

class CreateDialog : public ToolDialogTest {
protected:
    // Types the path and size, picks the unit, sets the box and presses OK, as a user
    // does.
    void FillInAndConfirm(CCreateDlg& dialog, const std::string& path, const char* size, Unit unit,
                          bool allocate = false)
    {
        app.Then([&dialog, path, size, unit, allocate] {
            dialog.SetDlgItemText(IDC_IMAGE_PATH, path.c_str());
            dialog.SetDlgItemText(IDC_SIZE, size);
            dialog.SendDlgItemMessage(IDC_SIZE_UNIT, CB_SETCURSEL, unit, 0);
            if ((dialog.IsDlgButtonChecked(IDC_ALLOCATE_ALL) == BST_CHECKED) != allocate)
                ClickControl(&dialog, IDC_ALLOCATE_ALL);
        });
        app.Then([&dialog] { ClickControl(&dialog, IDOK); });
    }
};

TEST_F(CreateDialog, MakesSparseAndFullyAllocatedImages)
{
    struct Case {
        const char* name;
        const char* size;
        Unit unit;
        bool allocate;
        ULONGLONG bytes;
    } cases[] = {
        {"sparse.img", "64", MB, false, 64 * kMiB},
        {"allocated.img", "8", MB, true, 8 * kMiB},
        {"gigabyte.img", "1", GB, false, 1024 * kMiB},
    };
    std::vector<std::string> created;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string unixPath = dir.File(c.name);
        std::string path = testing_support::WindowsPath(unixPath);
        CCreateDlg dialog;
        FillInAndConfirm(dialog, path, c.size, c.unit, c.allocate);
        EXPECT_EQ(Run(dialog), IDOK);
        ASSERT_EQ(answerer->Texts(), std::vector<std::string>{kCreatedText});
        EXPECT_EQ(answerer->seen[0].icon, IDI_ASTERISK);
        EXPECT_EQ(FileSize(unixPath), c.bytes);
        EXPECT_EQ(MediaByte(unixPath), 0xF8);
        if (c.allocate) {
            EXPECT_GE(AllocatedBytes(unixPath), c.bytes);
        } else {
            EXPECT_LT(AllocatedBytes(unixPath), kMiB);
        }
        // The path joined the history, which the path box shows sorted.
        created.push_back(path);
        std::vector<std::string> history = StoredHistory(kHistoryKey);
        std::sort(history.begin(), history.end());
        std::vector<std::string> expected = created;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(history, expected);
        answerer->seen.clear();
    }
}

TEST_F(CreateDialog, FloppySizesGetTheirMediaByte)
{
    struct Case {
        const char* size;
        int media;
    } cases[] = {
        {"360", 0xFD},  {"370", 0xF8},  {"720", 0xF9},  {"1200", 0xF9},
        {"1420", 0xF0}, {"1440", 0xF0}, {"1450", 0xF8}, {"1680", 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string unixPath = dir.File(std::string(c.size) + ".img");
        CCreateDlg dialog;
        FillInAndConfirm(dialog, testing_support::WindowsPath(unixPath), c.size, kB);
        EXPECT_EQ(Run(dialog), IDOK);
        EXPECT_EQ(FileSize(unixPath), std::stoull(c.size) * kKiB);
        EXPECT_EQ(MediaByte(unixPath), c.media);
    }
}

TEST_F(CreateDialog, StartsWithTheHistoryAndKilobytes)
{
    StoreHistory(kHistoryKey, {"Z:\\tmp\\b.img", "Z:\\tmp\\a.img"});
    CCreateDlg dialog;
    app.Then([&] {
        CComboBox* paths = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_IMAGE_PATH));
        ASSERT_EQ(paths->GetCount(), 2);
        CString first;
        paths->GetLBText(0, first);
        EXPECT_STREQ(first, "Z:\\tmp\\a.img");
        EXPECT_EQ(ControlText(&dialog, IDC_SIZE_UNIT), "kB");
        EXPECT_EQ(dialog.SendDlgItemMessage(IDC_SIZE_UNIT, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(ControlText(&dialog, IDC_SIZE), "");
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_ALLOCATE_ALL), static_cast<UINT>(BST_UNCHECKED));
        ClickControl(&dialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
}

TEST_F(CreateDialog, AnExistingFileIsReplacedOnlyAfterYes)
{
    std::string unixPath = dir.File("old.img");
    std::string path = Image("old.img", "old contents");
    answerer->answers = {IDNO, IDYES};
    CCreateDlg dialog;
    // An empty path: nothing happens.
    app.Then([&] { ClickControl(&dialog, IDOK); });
    app.Then([&] { EXPECT_TRUE(answerer->seen.empty()); });
    FillInAndConfirm(dialog, path, "1440", kB);
    app.WaitUntil([&] { return answerer->seen.size() == 1; }, "the question was answered");
    app.Then([&] {
        // No: the dialog stays with its contents, the file as it was.
        EXPECT_TRUE(dialog.ContinueModal());
        EXPECT_EQ(ControlText(&dialog, IDC_SIZE), "1440");
        EXPECT_EQ(testing_support::FileContents(unixPath), "old contents");
        EXPECT_TRUE(StoredHistory(kHistoryKey).empty());
        ClickControl(&dialog, IDOK);
    });
    EXPECT_EQ(Run(dialog), IDOK);
    ASSERT_EQ(answerer->seen.size(), 3u);
    std::string question = path + " already exists.\nDo you want to replace it?";
    for (int i : {0, 1}) {
        EXPECT_EQ(answerer->seen[i].text, question);
        EXPECT_TRUE(answerer->seen[i].question);
        EXPECT_EQ(answerer->seen[i].icon, IDI_QUESTION);
    }
    EXPECT_EQ(answerer->seen[2].text, kCreatedText);
    EXPECT_FALSE(answerer->unexpectedQuestion);
    EXPECT_EQ(FileSize(unixPath), 1440 * kKiB);
    EXPECT_EQ(MediaByte(unixPath), 0xF0);
}

TEST_F(CreateDialog, AReadOnlyFileIsRefused)
{
    std::string unixPath = dir.File("locked.img");
    std::string path = Image("locked.img", "kept");
    ASSERT_EQ(chmod(unixPath.c_str(), 0444), 0);
    CCreateDlg dialog;
    FillInAndConfirm(dialog, path, "720", kB);
    app.WaitUntil([&] { return answerer->seen.size() == 1; }, "the message was shown");
    app.Then([&] {
        EXPECT_TRUE(dialog.ContinueModal());
        ClickControl(&dialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    ASSERT_EQ(answerer->seen.size(), 1u);
    EXPECT_EQ(answerer->seen[0].text, path + " is read only.");
    EXPECT_EQ(answerer->seen[0].icon, IDI_EXCLAMATION);
    EXPECT_FALSE(answerer->seen[0].question);
    EXPECT_EQ(testing_support::FileContents(unixPath), "kept");
}

TEST_F(CreateDialog, AFailureKeepsTheDialogWithItsContentsForAnotherTry)
{
    std::string unixPath = dir.File("retry.img");
    std::string path = testing_support::WindowsPath(unixPath);
    platform::faults::InjectFault(platform::faults::Fault::DiskFreeSpace);
    CCreateDlg dialog;
    FillInAndConfirm(dialog, path, "720", kB, true);
    app.WaitUntil([&] { return answerer->seen.size() == 1; }, "the failure was shown");
    app.Then([&] {
        EXPECT_TRUE(dialog.ContinueModal());
        EXPECT_EQ(ControlText(&dialog, IDC_IMAGE_PATH), path);
        EXPECT_EQ(ControlText(&dialog, IDC_SIZE), "720");
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_ALLOCATE_ALL), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(FileSize(unixPath), ~0ULL);
        EXPECT_TRUE(StoredHistory(kHistoryKey).empty()) << "the history waits for a success";
        ClickControl(&dialog, IDOK);
    });
    EXPECT_EQ(Run(dialog), IDOK);
    ASSERT_EQ(answerer->seen.size(), 2u);
    EXPECT_EQ(answerer->seen[0].text.rfind("Failed to get free disk space for ", 0), 0u)
        << answerer->seen[0].text;
    EXPECT_NE(answerer->seen[0].text.find("(error: 0x00000015)"), std::string::npos)
        << answerer->seen[0].text;
    EXPECT_EQ(answerer->seen[0].icon, IDI_EXCLAMATION);
    EXPECT_EQ(answerer->seen[1].text, kCreatedText);
    EXPECT_EQ(FileSize(unixPath), 720 * kKiB);
    EXPECT_EQ(MediaByte(unixPath), 0xF9);
}

// A Yes to allocating everything on a volume without sparse files sets only the
// dialog's flag: the box on screen stays clear.
TEST_F(CreateDialog, AVolumeWithoutSparseFilesAsksFirst)
{
    testing_support::ExFatVolume volume(dir.Path());
    if (!volume.Mounted())
        GTEST_SKIP() << "no exFAT volume can be made here";
    std::vector<platform::DriveMapping> map = platform::LoadDriveMap();
    map.push_back({"E:", volume.MountPoint()});
    ASSERT_TRUE(platform::SaveDriveMap(map));
    std::string unixPath = volume.File("full.img");
    std::string path = "E:\\full.img";
    answerer->answers = {IDNO, IDYES};
    CCreateDlg dialog;
    FillInAndConfirm(dialog, path, "2", MB);
    app.WaitUntil([&] { return answerer->seen.size() == 1; }, "the question was answered");
    app.Then([&] {
        EXPECT_TRUE(dialog.ContinueModal());
        EXPECT_EQ(FileSize(unixPath), ~0ULL) << "a No creates nothing";
        ClickControl(&dialog, IDOK);
    });
    EXPECT_EQ(Run(dialog), IDOK);
    ASSERT_EQ(answerer->seen.size(), 3u);
    EXPECT_EQ(answerer->seen[0].text.rfind("The file system on ", 0), 0u) << answerer->seen[0].text;
    EXPECT_TRUE(answerer->seen[0].question);
    EXPECT_EQ(answerer->seen[2].text, kCreatedText);
    EXPECT_EQ(FileSize(unixPath), 2 * kMiB);
    EXPECT_GE(AllocatedBytes(unixPath), 2 * kMiB);
}

TEST_F(CreateDialog, BrowseTakesTheSavedName)
{
    answerer->fileDialogName = testing_support::WindowsPath(dir.File("chosen"));
    CCreateDlg dialog;
    app.Then([&] { ClickControl(&dialog, IDC_BROWSE); });
    app.WaitUntil([&] { return !ControlText(&dialog, IDC_IMAGE_PATH).empty(); },
                  "the chosen path was taken");
    app.Then([&] {
        // The default extension is added to a name that has none.
        EXPECT_EQ(ControlText(&dialog, IDC_IMAGE_PATH), answerer->fileDialogName + ".img");
        ClickControl(&dialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(answerer->fileDialogCaptions, std::vector<std::string>{"Create Image File"});
    EXPECT_EQ(FileSize(dir.File("chosen.img")), ~0ULL) << "Browse creates nothing";
}

}  // namespace
