// The history combo box on the headless display: a stored history loads up to its
// 500-entry limit and saves back with an empty value after the last entry; a confirmed
// text already listed in other letter case adds nothing; Delete removes the highlighted
// entry of an open list only (the empty value then moves one place down, leaving the
// former value behind it unread); the drop-down list widens to the longest entry, plus a
// scroll bar's width when it scrolls; AddItem keeps its item data.
#include "tests/app/ui/ToolkitFixture.h"

#include "app/core/RegistryKey.h"
#include "app/ui/HistoryComboBox.h"

#include <cstdio>
#include <optional>

namespace {

using namespace toolkit_test;

constexpr char kKeyFormat[] = "Software\\%s\\%s\\Settings\\Mount Image File";
constexpr char kPrefix[] = "Image File";

std::string PathNumber(int i)
{
    char path[64];
    std::snprintf(path, sizeof path, "C:\\images\\disk%03d.img", i);
    return path;
}

std::string ValueName(int i)
{
    return kPrefix + std::to_string(i);
}

void StoreHistory(const std::vector<std::string>& values)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kKeyFormat, "Halvorsk", "Quillon"), ERROR_SUCCESS);
    for (size_t i = 0; i < values.size(); ++i)
        key.WriteString(ValueName(static_cast<int>(i)).c_str(), values[i].c_str());
    key.Close();
}

// The stored value of that index, or nothing when it is missing.
std::optional<std::string> Stored(int i)
{
    RegistryKey key;
    key.Open(HKEY_CURRENT_USER, kKeyFormat, "Halvorsk", "Quillon");
    std::string value;
    LONG result = key.ReadString(ValueName(i).c_str(), value, "");
    key.Close();
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::vector<std::string> Entries(CComboBox& combo)
{
    std::vector<std::string> entries;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString text;
        combo.GetLBText(i, text);
        entries.push_back(text.str());
    }
    return entries;
}

class HistoryCombo : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        Open(dialog, IDD_HISTORY);
        ASSERT_TRUE(path.SubclassDlgItem(IDC_PATH, &dialog));
        ASSERT_TRUE(letters.SubclassDlgItem(IDC_LETTERS, &dialog));
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        ToolkitTest::TearDown();
    }
    void Load() { path.LoadHistory(kPrefix, kKeyFormat, "Halvorsk", "Quillon"); }
    void Save() { path.SaveHistory(kPrefix, kKeyFormat, "Halvorsk", "Quillon"); }
    // Opens the list, highlights the entry and presses Delete in the control.
    static void DeleteFromOpenList(HistoryComboBox& combo, int index)
    {
        combo.ShowDropDown(TRUE);
        ASSERT_TRUE(combo.GetDroppedState());
        combo.SetCurSel(index);
        PressDelete(combo);
    }
    static void PressDelete(HistoryComboBox& combo)
    {
        HWND edit = ::GetWindow(combo.m_hWnd, GW_CHILD);
        ::SetFocus(edit != nullptr ? edit : combo.m_hWnd);
        headless::PressKey(VK_DELETE);
        Pump();
    }

    CTestDialog dialog{IDD_HISTORY};
    HistoryComboBox path;
    HistoryComboBox letters;
};

TEST_F(HistoryCombo, LoadsAtMostFiveHundredAndSavesThemWithAnEmptyValueAfter)
{
    struct Case {
        const char* what;
        int stored;
        const char* typed;  // the edit field's text when saving
        int saved;          // entries written before the empty value
    };
    const Case cases[] = {
        {"600 stored, nothing typed", 600, "", 500},
        {"600 stored, a new path typed", 600, "D:\\new.iso", 501},
        {"a listed path typed in other case", 3, "c:\\IMAGES\\DISK001.IMG", 3},
        {"nothing stored, a path typed", 0, "D:\\first.img", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteKeyA(HKEY_CURRENT_USER,
                        "Software\\Halvorsk\\Quillon\\Settings\\Mount Image File");
        std::vector<std::string> stored;
        for (int i = c.stored - 1; i >= 0; --i)  // stored in reverse, shown sorted
            stored.push_back(PathNumber(i));
        StoreHistory(stored);
        Load();
        int loaded = std::min(c.stored, 500);
        ASSERT_EQ(path.GetCount(), loaded);
        // Sorted, so the first entries loaded (the highest numbers) come last.
        if (loaded > 0) {
            EXPECT_EQ(Entries(path).front(), PathNumber(c.stored - loaded));
            EXPECT_EQ(Entries(path).back(), PathNumber(c.stored - 1));
        }

        path.SetWindowText(c.typed);
        Save();
        std::vector<std::string> entries = Entries(path);
        ASSERT_EQ(static_cast<int>(entries.size()), c.saved);
        for (int i = 0; i < c.saved; ++i)
            ASSERT_EQ(Stored(i), entries[static_cast<size_t>(i)]) << "value " << i;
        EXPECT_EQ(Stored(c.saved), std::string());
        // What lies beyond the empty value stays as it was.
        for (int i = c.saved + 1; i < c.stored; ++i)
            ASSERT_EQ(Stored(i), stored[static_cast<size_t>(i)]) << "value " << i;
    }
}

TEST_F(HistoryCombo, DeleteInTheOpenListMovesTheEmptyValueAndLeavesTheOldLastBehindIt)
{
    StoreHistory({"C:\\a.img", "C:\\b.img", "C:\\c.img", "C:\\d.img", "C:\\e.img", ""});
    Load();
    ASSERT_EQ(path.GetCount(), 5);
    DeleteFromOpenList(path, 2);
    EXPECT_EQ(Entries(path),
              (std::vector<std::string>{"C:\\a.img", "C:\\b.img", "C:\\d.img", "C:\\e.img"}));
    path.ShowDropDown(FALSE);
    path.SetWindowText("");
    Save();
    EXPECT_EQ(Stored(2), "C:\\d.img");
    EXPECT_EQ(Stored(3), "C:\\e.img");
    EXPECT_EQ(Stored(4), std::string());
    EXPECT_EQ(Stored(5), std::string());  // the old terminator, never read again

    // From a history longer than the limit, the value after the moved terminator is the
    // one that was never loaded.
    std::vector<std::string> stored;
    for (int i = 0; i < 600; ++i)
        stored.push_back(PathNumber(i));
    StoreHistory(stored);
    Load();
    DeleteFromOpenList(path, 0);
    path.ShowDropDown(FALSE);
    path.SetWindowText("");
    Save();
    EXPECT_EQ(Stored(498), PathNumber(499));
    EXPECT_EQ(Stored(499), std::string());
    EXPECT_EQ(Stored(500), PathNumber(500));
    Load();
    EXPECT_EQ(path.GetCount(), 499);
}

TEST_F(HistoryCombo, DeleteInAClosedListEditsTheTextAndRemovesNothing)
{
    StoreHistory({"C:\\a.img", "C:\\b.img", ""});
    Load();
    // The entry is the selection, as after picking it from the list.
    path.SetCurSel(0);
    ASSERT_FALSE(path.GetDroppedState());
    path.SetEditSel(0, 0);
    PressDelete(path);
    CString text;
    path.GetWindowText(text);
    EXPECT_STREQ(text, ":\\a.img");
    EXPECT_EQ(path.GetCount(), 2);
}

TEST_F(HistoryCombo, DeleteInAnOpenDropDownListRemovesTheHighlightedItem)
{
    for (const char* unit : {"kB", "MB", "GB"})
        letters.AddString(unit);
    DeleteFromOpenList(letters, 1);
    EXPECT_EQ(Entries(letters), (std::vector<std::string>{"kB", "GB"}));
    // Nothing highlighted: nothing goes.
    letters.SetCurSel(-1);
    PressDelete(letters);
    EXPECT_EQ(letters.GetCount(), 2);
}

// The widest entry's width in the combo box's font plus an average character.
int FittingWidth(CComboBox& combo, const std::string& text)
{
    CDC* pDC = combo.GetDC();
    CFont* old = pDC->SelectObject(combo.GetFont());
    TEXTMETRIC metrics{};
    pDC->GetTextMetrics(&metrics);
    int width =
        pDC->GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx + metrics.tmAveCharWidth;
    pDC->SelectObject(old);
    combo.ReleaseDC(pDC);
    return width;
}

TEST_F(HistoryCombo, TheOpenListIsWideEnoughForTheLongestPathAndAScrollBarWhenItScrolls)
{
    CRect box;
    path.GetWindowRect(&box);
    const std::string longPath =
        "C:\\Documents and Settings\\someone\\My Documents\\disk images\\backup\\disk.img";
    int fitting = FittingWidth(path, longPath);
    ASSERT_GT(fitting, box.Width());

    struct Case {
        const char* what;
        int shortEntries;  // besides the long path
        bool scrolls;
    };
    const Case cases[] = {{"fits", 2, false}, {"scrolls", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        path.ResetContent();
        path.AddString(longPath.c_str());
        for (int i = 0; i < c.shortEntries; ++i)
            path.AddString(("C:\\" + std::to_string(i)).c_str());
        path.ShowDropDown(TRUE);
        int expected = fitting + (c.scrolls ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
        EXPECT_EQ(path.GetDroppedWidth(), expected);
        CRect dropped;
        path.GetDroppedControlRect(&dropped);
        EXPECT_EQ(dropped.Width(), expected);
        path.ShowDropDown(FALSE);
    }

    // Short entries, or none: the list keeps the combo box's width.
    for (int entries : {0, 2}) {
        path.ResetContent();
        for (int i = 0; i < entries; ++i)
            path.AddString("C:\\x");
        path.ShowDropDown(TRUE);
        EXPECT_EQ(path.GetDroppedWidth(), box.Width()) << entries << " entries";
        path.ShowDropDown(FALSE);
    }
}

TEST_F(HistoryCombo, AddItemKeepsTheItemDataOfEachEntryInItsSortedPlace)
{
    EXPECT_EQ(path.AddItem("C:\\b.img", 0xB0000002u), 0);
    EXPECT_EQ(path.AddItem("C:\\a.img", 0xA0000001u), 0);
    EXPECT_EQ(path.GetItemData(0), 0xA0000001u);
    EXPECT_EQ(path.GetItemData(1), 0xB0000002u);
}

}  // namespace
