// The mount dialog and the partition chooser on the headless display, driven as a user
// drives them: the free drive letters offered, OK refused with an empty path and kept
// open without a free letter, the .ifu question, the path history, a path browsed for,
// dropped or handed in; the partition list without empty entries and the entry chosen.
#include "app/mount/MountDlg.h"
#include "app/mount/PartitionDlg.h"
#include "app/res/resource.h"
#include "platform/ntdll/DriveMap.h"
#include "platform/user32/HeadlessDisplay.h"
#include "tests/app/mount/dialogs/UserScript.h"
#include "tests/support/TestSupport.h"

#include <dlgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mount_dialogs_test::ClickControl;
using mount_dialogs_test::FindDialog;
using mount_dialogs_test::UserScript;
using mount_dialogs_test::WindowTextOf;

// Every script step finds its window by this caption, so it must match the title the dialog shows,
// or the step never runs and the script stays unfinished.
const char kMountCaption[] = "加载映像文件";
const char kPartitionCaption[] = "选择分区";
// Compared whole with the text of the message box, line break included.
const char kIfuQuestion[] = "IFU image files can currently only be mounted in read-only mode.\n"
                            "Do you want to continue?";

// Reads the list part of a combo box in the order shown, so tests can check sorting as well as
// content. It must run while the dialog is open, that is, inside a script step.
std::vector<std::string> ComboEntries(HWND dialog, int id)
{
    std::vector<std::string> entries;
    HWND combo = ::GetDlgItem(dialog, id);
    int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // CB_GETLBTEXT takes no buffer size, so an entry must fit in 511 characters plus the
        // terminator.
        char text[512] = {};
        ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

// Returns the text the combo box displays, not an index, so it can be compared directly with an
// entry from ComboEntries.
std::string ComboSelection(HWND dialog, int id)
{
    return WindowTextOf(::GetDlgItem(dialog, id));
}

void SetPath(HWND dialog, const std::string& path)
{
    ::SetWindowTextA(::GetDlgItem(dialog, IDC_IMAGE_PATH), path.c_str());
}

class MountDialogs : public ::testing::Test {
protected:
    // The fixture's members are constructed before SetUp runs, so the application object already
    // exists when MFC is initialised here.
    void SetUp() override
    {
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    }
    // Drops MFC's temporary window wrappers so that none outlasts the test whose windows they
    // stood for.
    void TearDown() override { CWnd::DeleteTempMap(); }
    // Runs the dialog under the script; the script must have ended by the dialog's end.
    INT_PTR Run(CDialog& dialog, UserScript& script)
    {
        // DoModal blocks until the dialog closes, so the script's steps must be queued before Run
        // is called and do their work during this call.
        INT_PTR result = dialog.DoModal();
        EXPECT_TRUE(script.Done()) << "the dialog ended before the script did";
        // The failure message lists the texts of the boxes, which shows what question came up
        // without being planned for.
        EXPECT_FALSE(script.unexpectedQuestion) << ::testing::PrintToString(script.Texts());
        return result;
    }
    // Maps the letters given (and Z:) to the test's folder, so they are in use.
    void MapLetters(const std::string& letters)
    {
        std::vector<platform::DriveMapping> map;
        for (char letter : letters)
            map.push_back({std::string(1, letter) + ":", temp.Path()});
        // Z: stands for the root, not the test's folder, so "Z:" followed by a path from
        // temp.File() names that file. As it is added in every call, Z: is never among the free
        // letters.
        map.push_back({"Z:", "/"});
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(platform::SaveDriveMap(map));
    }

    // MFC expects one application object; as a fixture member it is created anew for each test and
    // outlives the dialogs made in the test body.
    CWinApp app;
    testing_support::TempDir temp;
};

TEST_F(MountDialogs, OffersOnlyTheFreeLettersStartingWithTheFirst)
{
    // The map has to be saved before the dialog opens and fills its list of letters.
    MapLetters("CDEF");
    CMountDlg dialog;
    std::vector<std::string> offered;
    std::string selected;
    UserScript script;
    script.OnDialog(kMountCaption, [&](HWND d) {
        // Copied into locals of the test because the controls are gone once DoModal returns.
        offered = ComboEntries(d, IDC_DRIVE);
        selected = ComboSelection(d, IDC_DRIVE);
        ClickControl(d, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog, script), IDCANCEL);
    ASSERT_EQ(offered.size(), 21u) << "26 letters less C: to F: and Z:";
    EXPECT_EQ(offered[0], "A:");
    EXPECT_EQ(offered[1], "B:");
    EXPECT_EQ(offered[2], "G:");
    EXPECT_EQ(offered.back(), "Y:");
    EXPECT_EQ(selected, "A:");
}

TEST_F(MountDialogs, OkWithAnEmptyPathStaysOpenSilentlyAndCancelCloses)
{
    CMountDlg dialog;
    UserScript script;
    script.OnDialog(kMountCaption, [&](HWND d) { ClickControl(d, IDOK); });
    // Finding the dialog a second time is the proof that OK left it open. Had OK closed it, this
    // step would have stayed pending and Run would report an unfinished script.
    script.OnDialog(kMountCaption, [&](HWND d) { ClickControl(d, IDCANCEL); });
    EXPECT_EQ(Run(dialog, script), IDCANCEL);
    EXPECT_TRUE(script.seen.empty());
}

TEST_F(MountDialogs, OkReturnsThePathTheLetterAndReadOnlyAndKeepsThePathInTheHistory)
{
    MapLetters("C");
    std::string path = "Z:" + temp.File("first.img");
    {
        // The scope ends the first dialog before the second is made, so the path seen later can
        // only come from a history kept outside the dialog object.
        CMountDlg dialog;
        UserScript script;
        script.OnDialog(kMountCaption, [&](HWND d) {
            SetPath(d, path);
            ::SendDlgItemMessageA(d, IDC_DRIVE, CB_SETCURSEL, 3, 0);  // A:, B:, D:, E:
            ClickControl(d, IDC_READ_ONLY);
            ClickControl(d, IDOK);
        });
        ASSERT_EQ(Run(dialog, script), IDOK);
        EXPECT_EQ(dialog.m_imagePath.str(), path);
        // C: is taken, so the list runs A:, B:, D:, E: and index 3 gives E:, not D:.
        EXPECT_EQ(dialog.m_drive.str(), "E:");
        EXPECT_TRUE(dialog.m_readOnly);
    }
    CMountDlg again;
    std::vector<std::string> history;
    // Preset to a value the field cannot hold by itself, so that an empty result proves the field
    // was read.
    std::string shown = "unread";
    UserScript script;
    script.OnDialog(kMountCaption, [&](HWND d) {
        history = ComboEntries(d, IDC_IMAGE_PATH);
        shown = WindowTextOf(::GetDlgItem(d, IDC_IMAGE_PATH));
        ClickControl(d, IDCANCEL);
    });
    EXPECT_EQ(Run(again, script), IDCANCEL);
    EXPECT_EQ(history, std::vector<std::string>{path});
    EXPECT_EQ(shown, "") << "no initial path: the edit field starts empty";
    EXPECT_FALSE(again.m_readOnly) << "false at construction";
}

TEST_F(MountDialogs, AnIfuImageAsksUnlessReadOnlyIsTickedAndNoKeepsTheEntries)
{
    // Each row gives the file name, whether read-only is ticked, the answers for the message boxes
    // and how many boxes must appear. The rows cover an extension in capitals, a ticked box that
    // makes the question needless, and a name where .ifu is not the last extension.
    struct Case {
        const char* name;
        bool tickReadOnly;
        std::deque<int> answers;
        size_t questions;
    } cases[] = {
        {"disk.IFU", false, {IDNO, IDYES}, 2},
        {"disk.ifu", true, {}, 0},
        {"disk.ifu.img", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "Z:" + temp.File(c.name);
        CMountDlg dialog;
        UserScript script(c.answers);
        std::string kept;
        script.OnDialog(kMountCaption, [&](HWND d) {
            SetPath(d, path);
            if (c.tickReadOnly)
                ClickControl(d, IDC_READ_ONLY);
            ClickControl(d, IDOK);
        });
        if (c.questions == 2) {
            // No: the dialog is still there with what was entered; OK again, then Yes.
            script.WaitUntil([&] { return script.seen.size() == 1; }, "the question");
            // Queued behind the wait, so the second OK is not clicked before the first question
            // has appeared. That question takes IDNO, the one raised here takes IDYES.
            script.OnDialog(kMountCaption, [&](HWND d) {
                kept = WindowTextOf(::GetDlgItem(d, IDC_IMAGE_PATH));
                ClickControl(d, IDOK);
            });
        }
        ASSERT_EQ(Run(dialog, script), IDOK);
        ASSERT_EQ(script.seen.size(), c.questions);
        for (const auto& box : script.seen) {
            EXPECT_EQ(box.text, kIfuQuestion);
            EXPECT_EQ(box.buttons, static_cast<UINT>(MB_YESNO));
        }
        if (c.questions == 2) {
            EXPECT_EQ(kept, path);
        }
        EXPECT_EQ(dialog.m_readOnly, c.tickReadOnly ? TRUE : FALSE)
            << "Yes goes on with read-only as it was";
    }
}

TEST_F(MountDialogs, WithEveryLetterTakenOkSaysWhyAndKeepsTheDialogOpen)
{
    // These 25 letters and the Z: that MapLetters adds use up all 26.
    MapLetters("ABCDEFGHIJKLMNOPQRSTUVWXY");
    CMountDlg dialog;
    UserScript script;
    // Starts non-empty, so that an empty list at the end proves the step ran and found no entries.
    std::vector<std::string> offered{"unread"};
    script.OnDialog(kMountCaption, [&](HWND d) {
        offered = ComboEntries(d, IDC_DRIVE);
        // A path is filled in so that the missing letter, not an empty path, is what stops OK.
        SetPath(d, "Z:" + temp.File("disk.img"));
        ClickControl(d, IDOK);
    });
    script.WaitUntil([&] { return !script.seen.empty(); }, "the message");
    script.OnDialog(kMountCaption, [&](HWND d) { ClickControl(d, IDCANCEL); });
    EXPECT_EQ(Run(dialog, script), IDCANCEL);
    EXPECT_TRUE(offered.empty());
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text,
              "Every drive letter is in use.\nPlease free a drive letter to mount the image.");
    EXPECT_EQ(script.seen[0].buttons, static_cast<UINT>(MB_OK));
}

TEST_F(MountDialogs, AnInitialPathADropAndBrowsingFillThePathField)
{
    // D: is the test's folder here, so the D:\browsed.img typed below is the file written in the
    // next statement.
    ASSERT_TRUE(platform::SaveDriveMap({{"D:", temp.Path()}, {"Z:", "/"}}));
    testing_support::WriteTestFile(temp.File("browsed.img"), std::string(512, '\0'));
    CMountDlg dialog;
    // Set before DoModal, since the dialog takes its initial path from this member. No such file
    // is created, so the field shows the path without the file having to exist.
    dialog.m_imagePath = "D:\\given.iso";
    std::string initial, dropped, browsed, browseCaption;
    UserScript script;
    script.OnDialog(kMountCaption, [&](HWND d) {
        initial = WindowTextOf(::GetDlgItem(d, IDC_IMAGE_PATH));
        mount_dialogs_test::DropFiles(d, {"D:\\first.img", "D:\\second.img"});
    });
    script.WaitUntil(
        [&] {
            // Looked up and read again on each poll; the wait ends once the text differs from the
            // initial path, and the last value read is the one checked.
            HWND d = FindDialog(kMountCaption);
            dropped = WindowTextOf(::GetDlgItem(d, IDC_IMAGE_PATH));
            return dropped != initial;
        },
        "the dropped path");
    script.OnDialog(kMountCaption, [&](HWND d) { ClickControl(d, IDC_BROWSE); });
    // The file dialog runs on top of the mount dialog, so this step looks for a different caption.
    script.OnDialog("Open Image File", [&](HWND f) {
        browseCaption = WindowTextOf(f);
        // edt1 is the file name field of the common dialog. Its whole text is selected first so
        // that typing replaces whatever is there.
        HWND edit = ::GetDlgItem(f, edt1);
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        headless::TypeText("D:\\browsed.img");
        headless::PressKey(VK_RETURN);
    });
    // The path field may be read only after the file dialog has closed and handed back its choice.
    script.WaitUntil([] { return FindDialog("Open Image File") == nullptr; },
                     "the file dialog's end");
    script.OnDialog(kMountCaption, [&](HWND d) {
        browsed = WindowTextOf(::GetDlgItem(d, IDC_IMAGE_PATH));
        ClickControl(d, IDCANCEL);
    });
    EXPECT_EQ(Run(dialog, script), IDCANCEL);
    EXPECT_EQ(initial, "D:\\given.iso");
    EXPECT_EQ(dropped, "D:\\first.img") << "the first of the dropped files only";
    EXPECT_EQ(browsed, "D:\\browsed.img");
}

TEST_F(MountDialogs, ThePartitionListLeavesOutEmptyEntriesAndReturnsTheChosenEntry)
{
    CPartitionDlg dialog;
    dialog.m_entryTexts[0] = "Partition 0, FAT16 (16.00 MB)";
    // Entries 1 and 3 spell the word differently, so both must be left out whatever the case of
    // the letters.
    dialog.m_entryTexts[1] = "Unallocated";
    dialog.m_entryTexts[2] = "Partition 2, FAT32 (32.00 MB)";
    dialog.m_entryTexts[3] = "UNALLOCATED";
    std::vector<std::string> offered;
    std::string first;
    UserScript script;
    script.OnDialog(kPartitionCaption, [&](HWND d) {
        offered = ComboEntries(d, IDC_PARTITION);
        first = ComboSelection(d, IDC_PARTITION);
        ::SendDlgItemMessageA(d, IDC_PARTITION, CB_SETCURSEL, 1, 0);
        ClickControl(d, IDOK);
    });
    ASSERT_EQ(Run(dialog, script), IDOK);
    EXPECT_EQ(offered, (std::vector<std::string>{"Partition 0, FAT16 (16.00 MB)",
                                                 "Partition 2, FAT32 (32.00 MB)"}));
    EXPECT_EQ(first, "Partition 0, FAT16 (16.00 MB)");
    EXPECT_EQ(dialog.m_selectedEntry, 2);
}

TEST_F(MountDialogs, ThePartitionListSortsByTextAndKeepsEachLinesEntry)
{
    CPartitionDlg dialog;
    dialog.m_entryTexts[0] = "Unallocated";
    dialog.m_entryTexts[1] = "b second";
    dialog.m_entryTexts[2] = "Unallocated";
    dialog.m_entryTexts[3] = "a first";
    std::vector<std::string> offered;
    UserScript script;
    script.OnDialog(kPartitionCaption, [&](HWND d) {
        offered = ComboEntries(d, IDC_PARTITION);
        ClickControl(d, IDOK);  // the first line, "a first", is selected
    });
    ASSERT_EQ(Run(dialog, script), IDOK);
    EXPECT_EQ(offered, (std::vector<std::string>{"a first", "b second"}));
    EXPECT_EQ(dialog.m_selectedEntry, 3);

    // A separate dialog and script check that Cancel is passed on as the result even when there
    // are entries to choose from.
    CPartitionDlg cancelled;
    cancelled.m_entryTexts[0] = "x";
    cancelled.m_entryTexts[1] = "y";
    UserScript cancel;
    cancel.OnDialog(kPartitionCaption, [&](HWND d) { ClickControl(d, IDCANCEL); });
    EXPECT_EQ(Run(cancelled, cancel), IDCANCEL);
}

}  // namespace
