// The shrink dialog on the headless display with real files: a shrink run through the
// dialog and its progress dialog freeing exactly what util-linux fallocate --dig-holes
// frees of the same contents, the history saved before the shrink, a read-only file
// refused, a missing file failing in the worker and closing the dialog with Cancel, a
// cancel in the progress dialog closing both without a result, a dropped file taking
// the path box, and the open dialog of Browse.
#include "app/tools/ShrinkDlg.h"

#include "app/res/resource.h"
#include "app/tools/SizeFormat.h"
#include "platform/user32/HeadlessDisplay.h"
#include "tests/app/tools/dialogs/ToolDialogTest.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

using namespace tools_dialogs_test;

constexpr ULONGLONG kMiB = 1048576;
const char kHistoryKey[] = "Shrink Image File";

// The progress dialog on the screen, known by its bar, or null.
HWND ProgressWindow()
{
    for (HWND w = ::FindWindowExA(nullptr, nullptr, "#32770", nullptr); w != nullptr;
         w = ::FindWindowExA(nullptr, w, "#32770", nullptr))
        if (::GetDlgItem(w, IDC_PROGRESS) != nullptr && ::IsWindowVisible(w))
            return w;
    return nullptr;
}

// A WM_DROPFILES block as the shell makes it: the header, then the paths, each ended by
// a zero, and one more zero.
HDROP DropBlock(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths)
        list += path + '\0';
    list += '\0';
    auto* block = static_cast<BYTE*>(calloc(1, sizeof(DROPFILES) + list.size()));
    auto* header = reinterpret_cast<DROPFILES*>(block);
    header->pFiles = sizeof(DROPFILES);
    memcpy(block + sizeof(DROPFILES), list.data(), list.size());
    return reinterpret_cast<HDROP>(block);
}

class ShrinkDialog : public ToolDialogTest {
protected:
    void EnterAndConfirm(CShrinkDlg& dialog, const std::string& path)
    {
        app.Then([&dialog, path] { dialog.SetDlgItemText(IDC_IMAGE_PATH, path.c_str()); });
        app.Then([&dialog] { ClickControl(&dialog, IDOK); });
    }
};

TEST_F(ShrinkDialog, FreesWhatDigHolesFrees)
{
    if (!testing_support::HaveProgram("fallocate"))
        GTEST_SKIP() << "util-linux fallocate is not installed";
    std::string contents = MixedContents(16 * kMiB, 21);
    std::string unixPath = dir.File("image.img");
    std::string path = Image("image.img", contents);
    std::string reference = dir.File("reference.img");
    testing_support::WriteTestFile(reference, contents);
    ASSERT_TRUE(testing_support::Shell("fallocate --dig-holes '" + reference + "'"));
    // Settled on disk, so that blocks the file system allocates late (its extent tree)
    // are counted alike.
    ASSERT_TRUE(testing_support::Shell("sync"));
    ULONGLONG before = AllocatedBytes(unixPath);
    ASSERT_GT(before, AllocatedBytes(reference)) << "the reference freed nothing";

    CShrinkDlg dialog;
    EnterAndConfirm(dialog, path);
    EXPECT_EQ(Run(dialog), IDOK);
    ULONGLONG afterAsReported = AllocatedBytes(unixPath);
    ASSERT_TRUE(testing_support::Shell("sync"));
    EXPECT_EQ(AllocatedBytes(unixPath), AllocatedBytes(reference));
    testing_support::ExpectSameBytes(contents, testing_support::FileContents(unixPath));
    ASSERT_EQ(answerer->seen.size(), 1u);
    EXPECT_EQ(answerer->seen[0].text,
              "The number of bytes the image file occupies on disk was successfully shrunk from " +
                  FormatSize(before) + " to " + FormatSize(afterAsReported) + ".");
    EXPECT_EQ(StoredHistory(kHistoryKey), std::vector<std::string>{path});
}

TEST_F(ShrinkDialog, AReadOnlyFileIsRefusedAndTheDialogStays)
{
    std::string unixPath = dir.File("locked.img");
    std::string path = Image("locked.img", std::string(kMiB, '\0'));
    ASSERT_EQ(chmod(unixPath.c_str(), 0444), 0);
    ULONGLONG before = AllocatedBytes(unixPath);
    CShrinkDlg dialog;
    EnterAndConfirm(dialog, path);
    app.WaitUntil([&] { return answerer->seen.size() == 1; }, "the message was shown");
    app.Then([&] {
        EXPECT_TRUE(dialog.ContinueModal());
        ClickControl(&dialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    ASSERT_EQ(answerer->seen.size(), 1u);
    EXPECT_EQ(answerer->seen[0].text, path + " 只读.");
    EXPECT_EQ(answerer->seen[0].icon, IDI_EXCLAMATION);
    EXPECT_EQ(AllocatedBytes(unixPath), before);
    EXPECT_TRUE(StoredHistory(kHistoryKey).empty());
}

TEST_F(ShrinkDialog, AFailedShrinkClosesTheDialogWithCancel)
{
    std::string path = testing_support::WindowsPath(dir.File("missing.img"));
    CShrinkDlg dialog;
    EnterAndConfirm(dialog, path);
    EXPECT_EQ(Run(dialog), IDCANCEL);
    ASSERT_EQ(answerer->seen.size(), 1u);
    EXPECT_EQ(answerer->seen[0].text.rfind("Failed to get size on disk for " + path + ".\n\n", 0),
              0u)
        << answerer->seen[0].text;
    EXPECT_NE(answerer->seen[0].thread, uiThread);
    // The history is saved before the shrink runs, whatever its outcome.
    EXPECT_EQ(StoredHistory(kHistoryKey), std::vector<std::string>{path});
}

TEST_F(ShrinkDialog, ACancelInTheProgressDialogClosesBothWithoutAResult)
{
    std::string unixPath = dir.File("big.img");
    testing_support::MakeZeroFile(unixPath, 5 * 1024 * kMiB);
    CShrinkDlg dialog;
    EnterAndConfirm(dialog, testing_support::WindowsPath(unixPath));
    app.WaitUntil([] { return ProgressWindow() != nullptr; }, "the progress dialog showed");
    app.Then([] {
        RECT r;
        ::GetWindowRect(::GetDlgItem(ProgressWindow(), IDCANCEL), &r);
        headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_TRUE(answerer->seen.empty()) << answerer->seen[0].text;
}

TEST_F(ShrinkDialog, ADroppedFileBecomesThePath)
{
    CShrinkDlg dialog;
    app.Then([&] {
        EXPECT_TRUE(dialog.GetExStyle() & WS_EX_ACCEPTFILES);
        // The receiver frees the block (the leak check of the sanitizer build sees it).
        dialog.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock(
                                             {"Z:\\tmp\\first.img", "Z:\\tmp\\second.img"})));
        EXPECT_EQ(ControlText(&dialog, IDC_IMAGE_PATH), "Z:\\tmp\\first.img");
        ClickControl(&dialog, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_TRUE(StoredHistory(kHistoryKey).empty());
}

TEST_F(ShrinkDialog, StartsWithTheHistoryAndBrowseTakesTheChosenFile)
{
    StoreHistory(kHistoryKey, {"Z:\\tmp\\b.img", "Z:\\tmp\\a.img"});
    std::string path = Image("chosen.img", "data");
    answerer->fileDialogName = path;
    CShrinkDlg dialog;
    app.Then([&] {
        CComboBox* paths = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_IMAGE_PATH));
        EXPECT_EQ(paths->GetCount(), 2);
        ClickControl(&dialog, IDC_BROWSE);
    });
    app.WaitUntil([&] { return ControlText(&dialog, IDC_IMAGE_PATH) == path; },
                  "the chosen path was taken");
    app.Then([&] { ClickControl(&dialog, IDCANCEL); });
    EXPECT_EQ(Run(dialog), IDCANCEL);
    EXPECT_EQ(answerer->fileDialogCaptions, std::vector<std::string>{"Shrink Image File"});
    EXPECT_EQ(StoredHistory(kHistoryKey).size(), 2u) << "a cancelled dialog keeps the history";
}

}  // namespace
