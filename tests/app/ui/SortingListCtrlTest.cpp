// The sortable list on the headless display: keys sorted by their column's type (numbers
// by their full 64-bit value, texts character by character without regard to case), the
// header clicks that pick the column and flip the direction, the direction shown by the
// header's sort flags under common controls 6.0 and by an owner-drawn triangle under
// 5.82, the sorted column's tint in its cells and in the strip below the rows, the
// columns that stretch with the control's width, the row flags, and the rows' records
// freed when rows are deleted one by one, all at once or with the window (the
// AddressSanitizer build reports a record that is not).
#include "app/ui/SortingListCtrl.h"

#include "tests/app/ui/ToolkitTestSupport.h"
#include "tests/app/ui/resources/ToolkitIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using toolkit_test::PumpMessages;

// The list's parent, counting the notifications it sees of the list.
class ListParent : public CWnd {
public:
    int columnClicks = 0;
    int customDraws = 0;

protected:
    afx_msg void OnColumnClick(NMHDR*, LRESULT*) { ++columnClicks; }
    afx_msg void OnCustomDraw(NMHDR*, LRESULT*) { ++customDraws; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ListParent, CWnd)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_LIST, OnColumnClick)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_LIST, OnCustomDraw)
END_MESSAGE_MAP()

class SortingList : public ::testing::Test {
protected:
    void TearDown() override
    {
        list.DestroyWindow();
        parent.DestroyWindow();
        CWnd::DeleteTempMap();
        CImageList::DeleteTempMap();
    }
    // The list of the main window's shape: a text column, a second column of the type
    // given, a third of numbers; made under the common controls version given.
    void MakeList(int secondType = CSortingListCtrl::KEY_TEXT, const char* version = "6.0")
    {
        toolkit_test::WritePlatformConf(std::string("common-controls = ") + version + "\n");
        toolkit_test::InitApplication();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE,
                                    CRect(50, 50, 450, 350), nullptr, 0));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT,
                                CRect(10, 10, 390, 250), &parent, IDC_LIST));
        ASSERT_EQ(list.InsertColumn(0, "Drive", LVCFMT_LEFT, 60), 0);
        ASSERT_EQ(list.InsertColumn(1, "Key", LVCFMT_LEFT, 150, 1), 1);
        ASSERT_EQ(list.InsertColumn(2, "Size", LVCFMT_RIGHT, 80, 2), 2);
        list.SetColumnTypes(CSortingListCtrl::KEY_TEXT, secondType, CSortingListCtrl::KEY_NUMBER);
    }
    // Appends a row as the main window does: insert, first key with row -1, then the rest.
    int AddRow(const char* label)
    {
        list.InsertItem(list.GetItemCount(), label);
        list.SetItemKeyText(label, -1, 0);
        return list.GetItemCount() - 1;
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> labels;
        for (int row = 0; row < list.GetItemCount(); ++row)
            labels.push_back(list.GetItemText(row, 0).str());
        return labels;
    }
    UINT HeaderFormat(int column)
    {
        HDITEM item{};
        item.mask = HDI_FORMAT;
        EXPECT_TRUE(list.GetHeaderCtrl()->GetItem(column, &item));
        return static_cast<UINT>(item.fmt);
    }
    void ClickHeader(int column)
    {
        CRect item;
        ASSERT_TRUE(list.GetHeaderCtrl()->GetItemRect(column, &item));
        toolkit_test::ClickAt(list.GetHeaderCtrl()->m_hWnd, item.CenterPoint().x,
                              item.CenterPoint().y);
        PumpMessages();
    }

    ListParent parent;
    CSortingListCtrl list;
};

using Labels = std::vector<std::string>;

struct KeyCase {
    const char* what;
    int type;
    std::vector<std::string> texts;  // the keys of a text column
    std::vector<LONGLONG> numbers;   // the keys of a number column
    Labels ascending;                // the rows' labels in ascending order
};

const LONGLONG kGiB = 1LL << 30;

// A row's label: its text key, or its number key in words.
std::string LabelOf(const KeyCase& c, size_t i)
{
    if (c.type == CSortingListCtrl::KEY_TEXT)
        return c.texts[i];
    LONGLONG n = c.numbers[i];
    if (n >= kGiB)
        return std::to_string(n / kGiB) + "G" + (n % kGiB ? "+" + std::to_string(n % kGiB) : "");
    return std::to_string(n);
}

class SortingKeys : public SortingList, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SortingKeys, SortByTheirColumnsTypeBothWays)
{
    const KeyCase& c = GetParam();
    MakeList(c.type);
    size_t count = c.type == CSortingListCtrl::KEY_TEXT ? c.texts.size() : c.numbers.size();
    for (size_t i = 0; i < count; ++i) {
        int row = AddRow(LabelOf(c, i).c_str());
        list.SetItemText(row, 1, "shown");  // the cell shows something else than its key
        if (c.type == CSortingListCtrl::KEY_TEXT)
            list.SetItemKeyText(c.texts[i].c_str(), row, 1);
        else
            list.SetItemKeyValue(c.numbers[i], row, 1);
    }
    list.SortByColumn(1, true);
    EXPECT_EQ(Order(), c.ascending);
    list.SortByColumn(1, false);
    EXPECT_EQ(Order(), Labels(c.ascending.rbegin(), c.ascending.rend()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SortingKeys,
    ::testing::Values(
        KeyCase{"numbers", CSortingListCtrl::KEY_NUMBER, {}, {10, 9, 100}, {"9", "10", "100"}},
        KeyCase{"digits_as_text",
                CSortingListCtrl::KEY_TEXT,
                {"10", "9", "100"},
                {},
                {"10", "100", "9"}},
        // Compared by their low 32 bits, these would come out 4G+1, 5G, 2G, 3G.
        KeyCase{"sizes_above_4_GiB",
                CSortingListCtrl::KEY_NUMBER,
                {},
                {5 * kGiB, 2 * kGiB, 4 * kGiB + 1, 3 * kGiB},
                {"2G", "3G", "4G+1", "5G"}},
        KeyCase{"signed_numbers", CSortingListCtrl::KEY_NUMBER, {}, {0, -1, 1}, {"-1", "0", "1"}},
        KeyCase{"text_without_regard_to_case",
                CSortingListCtrl::KEY_TEXT,
                {"beta", "Alpha", "alpha2", "BETA2"},
                {},
                {"Alpha", "alpha2", "beta", "BETA2"}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.what); });

TEST_F(SortingList, HeaderClicksFlipTheSortColumnAndPickAnotherAscending)
{
    MakeList();
    const char* drives[] = {"F:", "E:", "G:"};
    const char* keys[] = {"b", "c", "a"};
    for (int i = 0; i < 3; ++i)
        list.SetItemKeyText(keys[i], AddRow(drives[i]), 1);
    list.SortByColumn(0, true);
    EXPECT_EQ(Order(), (Labels{"E:", "F:", "G:"}));

    ClickHeader(0);  // the sort column: the direction flips
    EXPECT_EQ(list.GetSortColumn(), 0);
    EXPECT_FALSE(list.IsSortAscending());
    EXPECT_EQ(Order(), (Labels{"G:", "F:", "E:"}));
    ClickHeader(0);  // and back
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(Order(), (Labels{"E:", "F:", "G:"}));

    ClickHeader(0);  // descending again; another column then sorts ascending
    ClickHeader(1);
    EXPECT_EQ(list.GetSortColumn(), 1);
    EXPECT_TRUE(list.IsSortAscending());
    EXPECT_EQ(Order(), (Labels{"G:", "F:", "E:"}));  // keys a, b, c
    EXPECT_EQ(parent.columnClicks, 4) << "the parent sees every click too";
}

TEST_F(SortingList, SortingAgainKeepsTheColumnAndDirection)
{
    MakeList();
    list.SetItemKeyValue(20, AddRow("twenty"), 2);
    list.SetItemKeyValue(10, AddRow("ten"), 2);
    list.SortByColumn(2, false);
    EXPECT_EQ(Order(), (Labels{"twenty", "ten"}));
    list.SetItemKeyValue(15, AddRow("fifteen"), 2);
    list.SortByColumn(-1, true);
    EXPECT_EQ(list.GetSortColumn(), 2);
    EXPECT_FALSE(list.IsSortAscending());
    EXPECT_EQ(Order(), (Labels{"twenty", "fifteen", "ten"}));
}

TEST_F(SortingList, VersionSixShowsTheHeadersSortFlags)
{
    MakeList(CSortingListCtrl::KEY_TEXT, "6.0");
    list.SortByColumn(1, true);
    EXPECT_EQ(HeaderFormat(1) & (HDF_SORTUP | HDF_SORTDOWN | HDF_OWNERDRAW), UINT(HDF_SORTUP));
    EXPECT_EQ(HeaderFormat(0) & (HDF_SORTUP | HDF_SORTDOWN | HDF_OWNERDRAW), 0u);
    list.SortByColumn(0, false);
    EXPECT_EQ(HeaderFormat(0) & (HDF_SORTUP | HDF_SORTDOWN | HDF_OWNERDRAW), UINT(HDF_SORTDOWN));
    EXPECT_EQ(HeaderFormat(1) & (HDF_SORTUP | HDF_SORTDOWN | HDF_OWNERDRAW), 0u)
        << "the former sort column loses its flag";
    EXPECT_EQ(HeaderFormat(2) & (HDF_SORTUP | HDF_SORTDOWN), 0u);
}

// Under 5.82 the sort column's item is drawn by the list: the button face, the text and
// a one-pixel triangle whose lines lie where the item's height puts them.
TEST_F(SortingList, OlderCommonControlsDrawTheTriangleInAnOwnerDrawnItem)
{
    MakeList(CSortingListCtrl::KEY_TEXT, "5.82");
    CHeaderCtrl* header = list.GetHeaderCtrl();
    HWND top = parent.m_hWnd;
    list.SortByColumn(1, true);
    EXPECT_EQ(HeaderFormat(1) & (HDF_SORTUP | HDF_SORTDOWN | HDF_OWNERDRAW), UINT(HDF_OWNERDRAW));
    PumpMessages();
    CRect item;
    ASSERT_TRUE(header->GetItemRect(1, &item));
    int q = item.Height() / 4;
    int R = item.right, B = item.bottom;
    COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    {
        toolkit_test::Snapshot up(top, "sort-up");
        // The bottom edge, in the highlight colour, and the left edge in the shadow colour.
        EXPECT_EQ(up.At(header->m_hWnd, R - 2 * q, B - q - 1), highlight);
        EXPECT_EQ(up.At(header->m_hWnd, R - 3 * q - 1, B - q - 1), shadow);
        EXPECT_EQ(up.At(header->m_hWnd, R - 2 * q, q + 1), highlight) << "the apex";
        EXPECT_GT(
            up.CountWhere(header->m_hWnd, CRect(item.left, 0, R - 3 * q, B), toolkit_test::Dark), 0)
            << "the item's text";
        EXPECT_EQ(up.At(header->m_hWnd, item.left + 3, 2), GetSysColor(COLOR_BTNFACE));
    }
    list.SortByColumn(1, false);
    PumpMessages();
    {
        toolkit_test::Snapshot down(top, "sort-down");
        // The top edge in the shadow colour, the right edge in the highlight colour.
        EXPECT_EQ(down.At(header->m_hWnd, R - 2 * q, q), shadow);
        EXPECT_EQ(down.At(header->m_hWnd, R - 2 * q - 1, B - q - 1), highlight) << "the tip";
        EXPECT_NE(down.At(header->m_hWnd, R - 2 * q, B - q - 1), highlight);
    }
    list.SortByColumn(0, true);
    EXPECT_TRUE(HeaderFormat(0) & HDF_OWNERDRAW);
    EXPECT_TRUE(HeaderFormat(1) & HDF_OWNERDRAW) << "the flag stays on the former sort column";
    EXPECT_EQ(HeaderFormat(1) & (HDF_SORTUP | HDF_SORTDOWN), 0u);
}

TEST_F(SortingList, TheSortColumnIsTintedInItsCellsAndBelowTheRows)
{
    MakeList();
    for (const char* drive : {"E:", "F:"}) {
        int row = AddRow(drive);
        list.SetItemText(row, 1, "x");
    }
    list.SortByColumn(1, true);
    PumpMessages();
    CRect cell0, cell1;
    ASSERT_TRUE(ListView_GetSubItemRect(list.m_hWnd, 0, 0, LVIR_BOUNDS, &cell0));
    ASSERT_TRUE(ListView_GetSubItemRect(list.m_hWnd, 0, 1, LVIR_BOUNDS, &cell1));
    CRect client;
    list.GetClientRect(&client);
    COLORREF window = GetSysColor(COLOR_WINDOW);
    {
        toolkit_test::Snapshot shot(parent.m_hWnd, "tint");
        EXPECT_EQ(shot.At(list.m_hWnd, cell1.right - 3, cell1.top + 1),
                  CSortingListCtrl::kSortedColumnColor);
        EXPECT_EQ(shot.At(list.m_hWnd, cell0.left + 40, cell0.top + 1), window);
        EXPECT_EQ(shot.At(list.m_hWnd, cell1.left + 20, client.bottom - 2),
                  CSortingListCtrl::kSortedColumnColor)
            << "the strip below the rows";
        EXPECT_EQ(shot.At(list.m_hWnd, cell0.left + 20, client.bottom - 2), window);
    }
    EXPECT_GT(parent.customDraws, 0) << "the parent sees the custom draw too";

    list.EnableWindow(FALSE);
    list.Invalidate();
    PumpMessages();
    toolkit_test::Snapshot disabled(parent.m_hWnd, "tint-disabled");
    EXPECT_NE(disabled.At(list.m_hWnd, cell1.left + 20, client.bottom - 2),
              CSortingListCtrl::kSortedColumnColor)
        << "no strip while disabled";
}

struct StretchCase {
    int change;     // of the control's width
    int widths[3];  // then expected, from 60, 150 and 80
};

TEST_F(SortingList, StretchingColumnsTakeTheirShareOfEveryWidthChange)
{
    MakeList();
    list.SetColumnStretch(1, 100.0f);
    list.SetColumnStretch(2, 50.0f);
    CRect start;
    list.GetWindowRect(&start);
    parent.ScreenToClient(&start);
    const StretchCase cases[] = {
        {100, {60, 250, 130}}, {-100, {60, 50, 30}}, {101, {60, 251, 131}},
        {-101, {60, 49, 30}},  {0, {60, 150, 80}},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.change);
        list.MoveWindow(start.left, start.top, start.Width() + c.change, start.Height());
        PumpMessages();  // the widths are posted
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(list.GetColumnWidth(column), c.widths[column]) << "column " << column;
    }
}

TEST_F(SortingList, WidthsStayWhileADividerIsDraggedAndADraggedWidthIsForgotten)
{
    MakeList();
    list.SetColumnStretch(1, 100.0f);
    CRect start;
    list.GetWindowRect(&start);
    parent.ScreenToClient(&start);
    HWND header = list.GetHeaderCtrl()->m_hWnd;
    auto notify = [&](UINT code) {
        NMHEADERA nm{{header, 0, code}, 1, 0, nullptr};
        list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    };
    for (UINT begin : {UINT(HDN_BEGINTRACKW), UINT(HDN_BEGINTRACKA)}) {
        SCOPED_TRACE(begin == HDN_BEGINTRACKW ? "wide" : "8-bit");
        notify(begin);
        list.MoveWindow(start.left, start.top, start.Width() + 40, start.Height());
        PumpMessages();
        EXPECT_EQ(list.GetColumnWidth(1), 150);
        notify(begin == HDN_BEGINTRACKW ? HDN_ENDTRACKW : HDN_ENDTRACKA);
        list.SetColumnWidth(1, 70);  // the width the drag left
        list.MoveWindow(start.left, start.top, start.Width() + 20, start.Height());
        PumpMessages();
        EXPECT_EQ(list.GetColumnWidth(1), 170) << "back on the formula";
        list.MoveWindow(start.left, start.top, start.Width(), start.Height());
        PumpMessages();
    }
}

TEST_F(SortingList, FlagsBelongToTheirRowWhereverItIsSorted)
{
    MakeList();
    for (const char* drive : {"G:", "E:", "F:"})
        AddRow(drive);
    list.SetItemFlag(TRUE, 0, 0);  // G: read-only
    list.SetItemFlag(TRUE, 7, 1);  // E: the last flag
    list.SetItemFlag(TRUE, 3, 2);
    list.SetItemFlag(FALSE, 3, 2);
    list.SortByColumn(0, true);
    ASSERT_EQ(Order(), (Labels{"E:", "F:", "G:"}));
    struct {
        int row, flag;
        BOOL on;
    } const expected[] = {{0, 7, TRUE}, {0, 0, FALSE}, {1, 3, FALSE}, {1, 0, FALSE},
                          {2, 0, TRUE}, {2, 7, FALSE}, {2, 8, FALSE}, {5, 0, FALSE}};
    for (const auto& e : expected)
        EXPECT_EQ(list.GetItemFlag(e.flag, e.row), e.on) << "row " << e.row << " flag " << e.flag;
}

// Each deleted row frees its record (the sanitizer build reports a leak otherwise), and
// the other rows keep theirs, keys and flags.
TEST_F(SortingList, DeletedRowsTakeTheirRecordsWithThem)
{
    MakeList();
    list.RemoveAllItems();  // nothing to do on an empty list
    EXPECT_EQ(list.GetItemCount(), 0);
    const LONGLONG sizes[] = {300, 100, 200, 400};
    const char* drives[] = {"E:", "F:", "G:", "H:"};
    for (int i = 0; i < 4; ++i) {
        int row = AddRow(drives[i]);
        list.SetItemKeyValue(sizes[i], row, 2);
        list.SetItemFlag(i == 3, 0, row);
    }
    list.InsertItem(list.GetItemCount(), "no record");  // a row without one is skipped
    ASSERT_TRUE(list.DeleteItem(4));
    ASSERT_TRUE(list.DeleteItem(1));  // F:
    list.SortByColumn(2, true);
    EXPECT_EQ(Order(), (Labels{"G:", "E:", "H:"}));
    EXPECT_TRUE(list.GetItemFlag(0, 2));
    ASSERT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);

    for (const char* drive : drives)
        AddRow(drive);
    list.RemoveAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
    for (const char* drive : drives)
        AddRow(drive);
    // The rest go with the window.
}

TEST_F(SortingList, SmallIconsComeFromTheProgramsResources)
{
    MakeList();
    list.SetSmallIcons(IDI_RED, IDI_GRAY, IDI_GREEN, IDI_RED, -1);
    CImageList* icons = list.GetImageList(LVSIL_SMALL);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->GetImageCount(), 4);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(icons->GetSafeHandle(), &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    // A second set takes the place of the first, which the control destroys.
    HIMAGELIST first = icons->GetSafeHandle();
    list.SetSmallIcons(IDI_GREEN, -1);
    HIMAGELIST second = list.GetImageList(LVSIL_SMALL)->GetSafeHandle();
    EXPECT_NE(second, first);
    EXPECT_EQ(ImageList_GetImageCount(second), 1);
    EXPECT_FALSE(ImageList_GetIconSize(first, &cx, &cy)) << "the first list is gone";
}

// A list of a dialog's template takes hold of its header when the dialog binds it.
TEST(SortingListInDialog, TakesHoldOfItsHeaderWhenSubclassed)
{
    toolkit_test::InitApplication();
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_CONTROLS));
    CSortingListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(IDC_LIST, &dialog));
    list.InsertColumn(0, "Drive", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "Size", LVCFMT_LEFT, 60, 1);
    list.SetColumnTypes(CSortingListCtrl::KEY_TEXT, CSortingListCtrl::KEY_NUMBER);
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(header->m_hWnd), header);
    for (LONGLONG size : {2LL, 1LL}) {
        list.InsertItem(list.GetItemCount(), std::to_string(size).c_str());
        list.SetItemKeyText("", -1, 0);
        list.SetItemKeyValue(size, list.GetItemCount() - 1, 1);
    }
    list.SortByColumn(1, true);
    EXPECT_EQ(list.GetItemText(0, 0).str(), "1");
    dialog.DestroyWindow();
    CWnd::DeleteTempMap();
}

}  // namespace
