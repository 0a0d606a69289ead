// The list view in report view, in a dialog made from a resource template laid out as the
// program's main window, driven by the headless mouse and keyboard: columns and rows
// built, filled and sorted by a comparison; selection by clicks and keys with
// LVN_ITEMCHANGED in Windows' order; custom draw colouring one column; grid lines and full
// row selection in the snapshot's pixels; the scroll bar, the wheel and scrolling that
// repaints only the rows coming into view; the Delete key reaching the owner's
// pre-translation; info tips; header notifications passed on and columns reordered by
// dragging their headers; and WM_ERASEBKGND through a subclass.
#include "ControlTestSupport.h"
#include "resources/DriveListIds.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/MessageLog.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using comctl_test::OnScreen;
using testing_support::ExpectedMessage;
using testing_support::LoggedMessage;
using testing_support::MessageLog;

constexpr COLORREF kSizeColumnBack = RGB(255, 200, 0);
constexpr COLORREF kSizeColumnText = RGB(0, 0, 160);
constexpr COLORREF kEraseColor = RGB(0, 160, 80);

struct DialogBehaviour {
    MessageLog* log = nullptr;
    // The dialog's answer to WM_NOTIFY (its DWLP_MSGRESULT); null: 0.
    std::function<LRESULT(NMHDR*)> answer;
    // What the owner's message loop does with a key before the dialog manager sees it.
    std::function<void(const MSG&)> preTranslate;
};
DialogBehaviour g_dialog;

INT_PTR CALLBACK DriveListProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_NOTIFY)
        return FALSE;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (g_dialog.log != nullptr && header->code != NM_CUSTOMDRAW) {
        std::string state = comctl_test::DescribeNotification(header);
        if (header->hwndFrom == ListView_GetHeader(GetDlgItem(dialog, IDC_DRIVES)))
            state += " (from the header)";
        g_dialog.log->Record(dialog, msg, header->idFrom, lParam, state);
    }
    LRESULT answer = g_dialog.answer ? g_dialog.answer(header) : 0;
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
    return TRUE;
}

struct Row {
    const char* drive;
    const char* path;
    const char* size;
    LPARAM bytes;
};

const Row kRows[] = {
    {"G:", "Z:\\images\\games.iso", "650 MB", 681574400},
    {"E:", "Z:\\images\\boot.img", "1440 kB", 1474560},
    {"F:", "Z:\\images\\system.img", "2.00 GB", 2147483647},
    {"H:", "Z:\\images\\tools.img", "720 kB", 737280},
};

int CALLBACK BySize(LPARAM a, LPARAM b, LPARAM descending)
{
    int order = a < b ? -1 : (a > b ? 1 : 0);
    return descending ? -order : order;
}

class DriveList : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        g_dialog = DialogBehaviour{};
        g_dialog.log = &log;
        dialog =
            CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_DRIVELIST), nullptr, DriveListProc, 0);
        ASSERT_NE(dialog, nullptr);
        list = GetDlgItem(dialog, IDC_DRIVES);
        ASSERT_NE(list, nullptr);
        header = ListView_GetHeader(list);
        ASSERT_NE(header, nullptr);
        ShowWindow(dialog, SW_SHOW);
        UpdateWindow(dialog);
        Pump();
    }
    void TearDown() override
    {
        if (dialog != nullptr && IsWindow(dialog))
            DestroyWindow(dialog);
        headless::PumpMessages();
        g_dialog = DialogBehaviour{};
    }
    // The program's message loop: its pre-translation, then the dialog manager.
    void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (g_dialog.preTranslate && msg.message == WM_KEYDOWN)
                g_dialog.preTranslate(msg);
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    // The main window's three columns, the size right-aligned.
    void AddColumns(int pathWidth = 260)
    {
        struct Column {
            const char* title;
            int width;
            int format;
        };
        const Column columns[] = {{"Drive", 60, LVCFMT_LEFT},
                                  {"Image File", pathWidth, LVCFMT_LEFT},
                                  {"Size", 90, LVCFMT_RIGHT}};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
            column.pszText = const_cast<char*>(columns[i].title);
            column.cx = columns[i].width;
            column.fmt = columns[i].format;
            column.iSubItem = i;
            ASSERT_EQ(ListView_InsertColumn(list, i, &column), i);
        }
    }
    int AddRow(const Row& row)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = ListView_GetItemCount(list);
        item.pszText = const_cast<char*>(row.drive);
        item.lParam = row.bytes;
        int index = ListView_InsertItem(list, &item);
        ListView_SetItemText(list, index, 1, const_cast<char*>(row.path));
        ListView_SetItemText(list, index, 2, const_cast<char*>(row.size));
        return index;
    }
    void AddRows()
    {
        for (const Row& row : kRows)
            AddRow(row);
    }
    // Rows "D0".."Dn-1", enough to overflow the list.
    void AddManyRows(int count)
    {
        for (int i = 0; i < count; ++i) {
            std::string name = "D" + std::to_string(i);
            AddRow(Row{name.c_str(), "Z:\\images\\many.img", "1 kB", i});
        }
    }
    std::string Text(int item, int subItem)
    {
        char text[260] = {};
        ListView_GetItemText(list, item, subItem, text, sizeof text);
        return text;
    }
    std::vector<std::string> Column(int subItem)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < ListView_GetItemCount(list); ++i)
            texts.push_back(Text(i, subItem));
        return texts;
    }
    RECT Cell(int item, int subItem)
    {
        RECT r{};
        EXPECT_TRUE(ListView_GetSubItemRect(list, item, subItem, LVIR_LABEL, &r));
        if (subItem == 0) {
            // The label of column 0 only, not the whole row.
            EXPECT_TRUE(ListView_GetItemRect(list, item, &r, LVIR_LABEL));
        }
        return r;
    }
    POINT CellMiddle(int item, int subItem)
    {
        RECT r = Cell(item, subItem);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void ClickCell(int item, int subItem)
    {
        POINT p = CellMiddle(item, subItem);
        comctl_test::ClickAt(list, p.x, p.y);
        Pump();
    }
    void Press(UINT vk)
    {
        headless::PressKey(vk);
        Pump();
    }
    void Repaint()
    {
        Pump();
        UpdateWindow(dialog);
    }
    // The notifications the log holds of one kind, as the dialog noted them.
    MessageLog Notes(const char* prefix)
    {
        std::string wanted = prefix;
        return log.Where(
            [&](const LoggedMessage& entry) { return entry.state.rfind(wanted, 0) == 0; });
    }
    int RowHeight()
    {
        RECT r{};
        ListView_GetItemRect(list, 0, &r, LVIR_BOUNDS);
        return r.bottom - r.top;
    }

    MessageLog log;
    HWND dialog = nullptr, list = nullptr, header = nullptr;
};

TEST_F(DriveList, ColumnsAndRowsAreBuiltFilledAndReadBack)
{
    AddColumns();
    EXPECT_EQ(Header_GetItemCount(header), 3);
    EXPECT_EQ(ListView_GetColumnWidth(list, 1), 260);
    char title[16] = {};
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    ASSERT_TRUE(ListView_GetColumn(list, 2, &column));
    EXPECT_STREQ(title, "Size");
    EXPECT_EQ(column.fmt, LVCFMT_RIGHT);
    EXPECT_EQ(column.cx, 90);
    EXPECT_EQ(column.iSubItem, 2);
    ASSERT_TRUE(ListView_SetColumnWidth(list, 2, 100));
    EXPECT_EQ(ListView_GetColumnWidth(list, 2), 100);

    AddRows();
    EXPECT_EQ(ListView_GetItemCount(list), 4);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"G:", "E:", "F:", "H:"}));
    EXPECT_EQ(Column(1)[2], "Z:\\images\\system.img");
    EXPECT_EQ(Column(2)[3], "720 kB");
    EXPECT_TRUE(
        MatchesSequence(Notes("insert"), {ExpectedMessage(WM_NOTIFY, IDC_DRIVES).In("insert 0"),
                                          ExpectedMessage(WM_NOTIFY).In("insert 1"),
                                          ExpectedMessage(WM_NOTIFY).In("insert 2"),
                                          ExpectedMessage(WM_NOTIFY).In("insert 3")}));

    LVITEMA item{};
    char text[4] = {};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    item.iItem = 2;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    item.stateMask = LVIS_SELECTED;
    ASSERT_TRUE(ListView_GetItem(list, &item));
    EXPECT_STREQ(text, "F:");
    EXPECT_EQ(item.lParam, 2147483647);
    EXPECT_EQ(item.state, 0u);
    item.iItem = 4;
    EXPECT_FALSE(ListView_GetItem(list, &item));
    item.iItem = 0;
    item.iSubItem = 3;  // no such column
    EXPECT_FALSE(ListView_GetItem(list, &item));

    // An index past the end appends; a negative one is refused.
    LVITEMA appended{};
    appended.mask = LVIF_TEXT;
    appended.iItem = 99;
    appended.pszText = const_cast<char*>("K:");
    EXPECT_EQ(ListView_InsertItem(list, &appended), 4);
    appended.iItem = -1;
    EXPECT_EQ(ListView_InsertItem(list, &appended), -1);
}

TEST_F(DriveList, SortingByAComparisonReordersRowsWithTheirStateAndData)
{
    AddColumns();
    AddRows();
    ListView_SetItemState(list, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(ListView_SortItems(list, BySize, 0));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"H:", "E:", "G:", "F:"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"720 kB", "1440 kB", "650 MB", "2.00 GB"}));
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 3);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 3);
    ASSERT_TRUE(ListView_SortItems(list, BySize, 1));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"F:", "G:", "E:", "H:"}));

    // LVM_SORTITEMSEX hands the comparison the rows' indices instead of their data.
    static HWND sorted;
    sorted = list;
    auto byDrive = [](LPARAM a, LPARAM b, LPARAM) -> int {
        char first[8] = {}, second[8] = {};
        ListView_GetItemText(sorted, static_cast<int>(a), 0, first, sizeof first);
        ListView_GetItemText(sorted, static_cast<int>(b), 0, second, sizeof second);
        return lstrcmpiA(first, second);
    };
    ASSERT_TRUE(ListView_SortItemsEx(list, byDrive, 0));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"E:", "F:", "G:", "H:"}));
    EXPECT_FALSE(ListView_SortItems(list, nullptr, 0));
}

TEST_F(DriveList, ClicksSelectWithItemChangedInWindowsOrder)
{
    AddColumns();
    AddRows();
    log.Clear();
    ClickCell(0, 0);
    ClickCell(2, 1);  // without full row selection a click beside column 0 selects nothing
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    ClickCell(1, 2);
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 1);
    EXPECT_EQ(ListView_GetSelectedCount(list), 1u);
    EXPECT_TRUE(MatchesSequence(log.Where([](const LoggedMessage& e) {
        return e.state.find("chang") == 0 || e.state.find("click") == 0;
    }),
                                {
                                    ExpectedMessage(WM_NOTIFY).In("changing 0: 0 -> 3 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 0: 0 -> 3 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("click 0,0"),
                                    // beside the label: the selection goes, the focus stays
                                    ExpectedMessage(WM_NOTIFY).In("changing 0: 3 -> 1 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 0: 3 -> 1 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("click -1,1"),
                                    ExpectedMessage(WM_NOTIFY).In("changing 0: 1 -> 0 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 0: 1 -> 0 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changing 1: 0 -> 3 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 1: 0 -> 3 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("click 1,2"),
                                }));
    EXPECT_EQ(GetFocus(), list);
}

TEST_F(DriveList, ArrowAndPageKeysMoveTheSelection)
{
    AddColumns();
    AddManyRows(30);
    ClickCell(0, 0);
    log.Clear();
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_UP);
    EXPECT_TRUE(MatchesSequence(Notes("changed"),
                                {
                                    ExpectedMessage(WM_NOTIFY).In("changed 0: 3 -> 0 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 1: 0 -> 3 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 1: 3 -> 0 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 2: 0 -> 3 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 2: 3 -> 0 (8)"),
                                    ExpectedMessage(WM_NOTIFY).In("changed 1: 0 -> 3 (8)"),
                                }));
    // Each key reaches the owner first.
    EXPECT_TRUE(MatchesSequence(Notes("key"), {ExpectedMessage(WM_NOTIFY).In("key 28"),
                                               ExpectedMessage(WM_NOTIFY).In("key 28"),
                                               ExpectedMessage(WM_NOTIFY).In("key 26")}));

    int page = ListView_GetCountPerPage(list);
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 30);
    struct KeyCase {
        UINT vk;
        int selected;
        int top;
    };
    const KeyCase keys[] = {
        {VK_END, 29, 30 - page},        {VK_HOME, 0, 0},
        {VK_NEXT, page - 1, 0},         {VK_NEXT, 2 * page - 2, page - 1},
        {VK_PRIOR, page - 1, page - 1}, {VK_PRIOR, 0, 0},
    };
    for (const KeyCase& key : keys) {
        Press(key.vk);
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), key.selected) << key.vk;
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), key.selected) << key.vk;
        EXPECT_EQ(ListView_GetTopIndex(list), key.top) << key.vk;
        EXPECT_EQ(ListView_GetSelectedCount(list), 1u);
    }
    EXPECT_EQ(GetFocus(), list);  // the arrows stayed with the list, as DLGC_WANTARROWS asks
}

TEST_F(DriveList, DoubleClickNotifiesAndActivates)
{
    AddColumns();
    AddRows();
    POINT p = OnScreen(list, CellMiddle(3, 0).x, CellMiddle(3, 0).y);
    headless::Click(p.x, p.y);
    headless::Click(p.x, p.y);
    Pump();
    EXPECT_TRUE(MatchesSequence(log.Where([](const LoggedMessage& e) {
        return e.state.find("click") != std::string::npos || e.state.find("activate") == 0;
    }),
                                {ExpectedMessage(WM_NOTIFY).In("click 3,0"),
                                 ExpectedMessage(WM_NOTIFY).In("double click 3,0"),
                                 ExpectedMessage(WM_NOTIFY).In("activate 3")}));
}

TEST_F(DriveList, ItemStateAndDataChangesAreNotifiedAndCanBeRefused)
{
    AddColumns();
    AddRows();
    log.Clear();
    LVITEMA change{};
    change.mask = LVIF_PARAM;
    change.iItem = 1;
    change.lParam = 42;
    ASSERT_TRUE(ListView_SetItem(list, &change));
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, 3, LVIS_SELECTED, LVIS_SELECTED);  // single selection: 1 goes
    g_dialog.answer = [](NMHDR* h) { return h->code == LVN_ITEMCHANGING ? TRUE : FALSE; };
    ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
    g_dialog.answer = nullptr;
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 3);
    EXPECT_TRUE(
        MatchesSequence(Notes("chang"), {
                                            ExpectedMessage(WM_NOTIFY).In("changing 1: 0 -> 0 (4)"),
                                            ExpectedMessage(WM_NOTIFY).In("changed 1: 0 -> 0 (4)"),
                                            ExpectedMessage(WM_NOTIFY).In("changing 1: 0 -> 2 (8)"),
                                            ExpectedMessage(WM_NOTIFY).In("changed 1: 0 -> 2 (8)"),
                                            ExpectedMessage(WM_NOTIFY).In("changing 1: 2 -> 0 (8)"),
                                            ExpectedMessage(WM_NOTIFY).In("changed 1: 2 -> 0 (8)"),
                                            ExpectedMessage(WM_NOTIFY).In("changing 3: 0 -> 2 (8)"),
                                            ExpectedMessage(WM_NOTIFY).In("changed 3: 0 -> 2 (8)"),
                                            ExpectedMessage(WM_NOTIFY).In("changing 3: 2 -> 0 (8)"),
                                        }));
    LVITEMA read{};
    read.mask = LVIF_PARAM;
    read.iItem = 1;
    ASSERT_TRUE(ListView_GetItem(list, &read));
    EXPECT_EQ(read.lParam, 42);
    EXPECT_EQ(ListView_GetItemState(list, 3, LVIS_SELECTED | LVIS_FOCUSED),
              static_cast<UINT>(LVIS_SELECTED));
}

TEST_F(DriveList, GetNextItemSearchesByStateAndDirection)
{
    AddColumns();
    AddRows();
    ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, 1, LVIS_FOCUSED, LVIS_FOCUSED);
    struct Case {
        int start;
        UINT flags;
        int expected;
    };
    const Case cases[] = {
        {-1, LVNI_ALL, 0},      {0, LVNI_ALL, 1},       {3, LVNI_ALL, -1},
        {-1, LVNI_SELECTED, 2}, {2, LVNI_SELECTED, -1}, {-1, LVNI_FOCUSED, 1},
        {3, LVNI_ABOVE, 2},     {0, LVNI_ABOVE, -1},    {3, LVNI_ABOVE | LVNI_SELECTED, 2},
        {0, LVNI_BELOW, 1},     {1, LVNI_TORIGHT, -1},  {-1, LVNI_SELECTED | LVNI_FOCUSED, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListView_GetNextItem(list, c.start, c.flags), c.expected)
            << c.start << " " << c.flags;
}

TEST_F(DriveList, DeletingRowsNotifiesEachUnlessTheOwnerDeclines)
{
    AddColumns();
    AddRows();
    log.Clear();
    ASSERT_TRUE(ListView_DeleteItem(list, 1));
    EXPECT_FALSE(ListView_DeleteItem(list, 3));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"G:", "F:", "H:"}));
    ASSERT_TRUE(ListView_DeleteAllItems(list));
    EXPECT_EQ(ListView_GetItemCount(list), 0);
    EXPECT_TRUE(MatchesSequence(Notes("delete"), {ExpectedMessage(WM_NOTIFY).In("delete 1"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete all"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete 0"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete 1"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete 2")}));
    AddRows();
    log.Clear();
    g_dialog.answer = [](NMHDR* h) { return h->code == LVN_DELETEALLITEMS ? TRUE : FALSE; };
    ASSERT_TRUE(ListView_DeleteAllItems(list));
    EXPECT_TRUE(MatchesSequence(Notes("delete"), {ExpectedMessage(WM_NOTIFY).In("delete all")}));
}

// The custom draw the sorted-column tint of the program uses: sub-item notifications
// asked for at the first two stages, then the colours of one column's cells.
LRESULT ColourSizeColumn(NMHDR* header)
{
    if (header->code != NM_CUSTOMDRAW)
        return 0;
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (draw->iSubItem == 2) {
            draw->clrTextBk = kSizeColumnBack;
            draw->clrText = kSizeColumnText;
        } else {
            draw->clrTextBk = GetSysColor(COLOR_WINDOW);
        }
        return CDRF_DODEFAULT;
    default: return CDRF_DODEFAULT;
    }
}

TEST_F(DriveList, CustomDrawColoursOneColumnsCells)
{
    AddColumns();
    AddRows();
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    g_dialog.answer = ColourSizeColumn;
    InvalidateRect(list, nullptr, TRUE);
    Repaint();
    comctl_test::Snapshot shot(dialog, "list-custom-draw");
    for (int item : {0, 2, 3}) {
        RECT size = Cell(item, 2);
        EXPECT_EQ(shot.At(list, size.left + 3, size.top + 2), kSizeColumnBack) << item;
        EXPECT_GT(shot.CountWhere(list, size, comctl_test::Bluish), 10) << item;
        RECT path = Cell(item, 1);
        EXPECT_EQ(shot.At(list, path.right - 3, path.top + 2), GetSysColor(COLOR_WINDOW)) << item;
        EXPECT_EQ(shot.Count(list, path, kSizeColumnBack), 0) << item;
    }
    // The selected row keeps the selection colours (the list has not the focus:
    // LVS_SHOWSELALWAYS shows them in the button face colour).
    RECT selected = Cell(1, 2);
    EXPECT_EQ(shot.At(list, selected.left + 3, selected.top + 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(shot.Count(list, selected, kSizeColumnBack), 0);
    // Right-aligned: the size text sits at the right end of its cell.
    RECT size = Cell(0, 2);
    int third = (size.right - size.left) / 3;
    RECT leftThird{size.left, size.top, size.left + third, size.bottom};
    RECT rightThird{size.right - third, size.top, size.right, size.bottom};
    EXPECT_EQ(shot.CountWhere(list, leftThird, comctl_test::Bluish), 0);
    EXPECT_GT(shot.CountWhere(list, rightThird, comctl_test::Bluish), 10);
}

// Where the text of a cell lies: the leftmost and rightmost dark pixels.
std::pair<int, int> TextSpan(const comctl_test::Snapshot& shot, HWND list, RECT cell)
{
    int left = cell.right, right = cell.left;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x)
            if (comctl_test::Dark(shot.At(list, x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left - cell.left, cell.right - 1 - right};
}

TEST_F(DriveList, TextAlignsAsTheColumnFormatSaysExceptInTheFirstColumn)
{
    const int formats[] = {LVCFMT_RIGHT, LVCFMT_CENTER, LVCFMT_LEFT};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<char*>("Title");
        column.cx = 150;
        column.fmt = formats[i];
        ASSERT_EQ(ListView_InsertColumn(list, i, &column), i);
    }
    AddRow(Row{"E:", "E:", "E:", 0});
    Repaint();
    comctl_test::Snapshot shot(dialog, "list-alignment");
    RECT first{}, centred = Cell(0, 1), left = Cell(0, 2);
    ListView_GetSubItemRect(list, 0, 1, LVIR_BOUNDS, &first);
    first.left = 0;
    first.right = centred.left;
    auto [firstLeft, firstRight] = TextSpan(shot, list, first);
    auto [centredLeft, centredRight] = TextSpan(shot, list, centred);
    auto [leftLeft, leftRight] = TextSpan(shot, list, left);
    EXPECT_LT(firstLeft, 10);  // LVCFMT_RIGHT means nothing for column 0
    EXPECT_GT(firstRight, 100);
    EXPECT_LE(std::abs(centredLeft - centredRight), 2);
    EXPECT_LT(leftLeft, 10);
    EXPECT_GT(leftRight, 100);
}

struct LookCase {
    const char* name;
    DWORD exStyle;
    bool gridLines;
    bool wholeRowSelected;
};

TEST_F(DriveList, GridLinesAndFullRowSelectionShowInThePixels)
{
    const LookCase cases[] = {
        {"plain", 0, false, false},
        {"grid lines", LVS_EX_GRIDLINES, true, false},
        {"full row", LVS_EX_FULLROWSELECT, false, true},
        {"both", LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT, true, true},
    };
    AddColumns();
    AddRows();
    SetFocus(list);
    ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    COLORREF line = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW),
             highlight = GetSysColor(COLOR_HIGHLIGHT);
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListView_SetExtendedListViewStyle(list, c.exStyle);
        Repaint();
        comctl_test::Snapshot shot(dialog, std::string("list-look-") +
                                               (c.gridLines ? "grid-" : "") +
                                               (c.wholeRowSelected ? "fullrow" : "label"));
        RECT path = Cell(2, 1);
        // The line along a row's bottom, and the one at a column's right edge, also below
        // the last row.
        EXPECT_EQ(shot.At(list, path.left + 20, path.bottom - 1) == line, c.gridLines);
        EXPECT_EQ(shot.At(list, path.right - 1, path.top + 3) == line, c.gridLines);
        EXPECT_EQ(shot.At(list, path.right - 1, path.bottom + RowHeight() + 5) == line,
                  c.gridLines);
        EXPECT_EQ(shot.At(list, path.left + 20, path.top + 2), window);
        RECT selectedPath = Cell(1, 1);
        EXPECT_EQ(shot.At(list, selectedPath.right - 4, selectedPath.top + 3) == highlight,
                  c.wholeRowSelected);
        RECT selectedDrive = Cell(1, 0);
        EXPECT_EQ(shot.At(list, selectedDrive.left + 3, selectedDrive.top + 3), highlight);
    }
}

TEST_F(DriveList, RowsThatOverflowBringTheScrollBarAndTheWheelScrollsThem)
{
    AddColumns();
    RECT before;
    GetClientRect(list, &before);
    AddManyRows(ListView_GetCountPerPage(list));
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    AddManyRows(20);
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    RECT after;
    GetClientRect(list, &after);
    EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
    RECT headerRect;
    GetClientRect(header, &headerRect);
    EXPECT_EQ(headerRect.right, after.right);  // the header follows the client area
    Repaint();

    SetFocus(list);
    struct Turn {
        int delta;
        int top;
    };
    // A notch is three rows; smaller turns add up.
    const Turn turns[] = {{-WHEEL_DELTA, 3}, {-WHEEL_DELTA, 6}, {WHEEL_DELTA, 3},     {-40, 4},
                          {-20, 4},          {-20, 5},          {10 * WHEEL_DELTA, 0}};
    for (const Turn& turn : turns) {
        headless::Wheel(turn.delta);
        Pump();
        EXPECT_EQ(ListView_GetTopIndex(list), turn.top) << turn.delta;
    }

    // The scroll bar's down arrow scrolls one row.
    RECT window;
    GetWindowRect(list, &window);
    POINT bottomRight = OnScreen(list, after.right, after.bottom);
    headless::Click(bottomRight.x + 4, bottomRight.y - 4);
    Pump();
    EXPECT_EQ(ListView_GetTopIndex(list), 1);

    ListView_DeleteAllItems(list);
    EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(ListView_GetTopIndex(list), 0);
}

TEST_F(DriveList, ScrollingByOneRowRepaintsOnlyTheRowsComingIntoView)
{
    AddColumns();
    AddManyRows(40);
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES);
    std::vector<int> painted;
    g_dialog.answer = [&](NMHDR* h) -> LRESULT {
        if (h->code != NM_CUSTOMDRAW)
            return 0;
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(h);
        if (draw->dwDrawStage == CDDS_ITEMPREPAINT)
            painted.push_back(static_cast<int>(draw->dwItemSpec));
        return draw->dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    };
    Repaint();
    int page = ListView_GetCountPerPage(list);
    for (int step : {1, -1, 2}) {
        SCOPED_TRACE(step);
        int top = ListView_GetTopIndex(list);
        painted.clear();
        ASSERT_TRUE(ListView_Scroll(list, 0, step * RowHeight()));
        Repaint();
        ASSERT_EQ(ListView_GetTopIndex(list), top + step);
        // The rows that came into view, and the one cut off at the bottom.
        ASSERT_FALSE(painted.empty());
        EXPECT_LE(painted.size(), static_cast<size_t>(std::abs(step) + 1));
        int newTop = top + step;
        for (int item : painted)
            EXPECT_TRUE(item < newTop + std::abs(step) || item >= newTop + page - std::max(step, 0))
                << item;

        // What the move left on the screen is what a whole repaint draws.
        comctl_test::Snapshot moved(dialog, "list-scrolled");
        InvalidateRect(list, nullptr, TRUE);
        Repaint();
        comctl_test::Snapshot whole(dialog, "list-repainted");
        RECT client;
        GetClientRect(list, &client);
        int differing = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                differing += moved.At(list, x, y) != whole.At(list, x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(DriveList, TheDeleteKeyReachesTheOwnersPreTranslation)
{
    AddColumns();
    AddRows();
    std::vector<HWND> seen;
    // The main window unmounts the selected drive on Delete, before the dialog manager.
    g_dialog.preTranslate = [&](const MSG& msg) {
        if (msg.wParam != VK_DELETE)
            return;
        seen.push_back(msg.hwnd);
        int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        if (selected >= 0)
            ListView_DeleteItem(list, selected);
    };
    ClickCell(2, 0);
    log.Clear();
    Press(VK_DELETE);
    EXPECT_EQ(seen, std::vector<HWND>{list});
    EXPECT_EQ(Column(0), (std::vector<std::string>{"G:", "E:", "H:"}));
    // The key then went on to the list, which told its owner.
    EXPECT_TRUE(MatchesSequence(Notes("key"), {ExpectedMessage(WM_NOTIFY).In("key 2e")}));
    EXPECT_EQ(GetFocus(), list);
}

// A tooltip stand-in given to the list with LVM_SETTOOLTIPS: it notes the texts the list
// gives its tool and the messages it relays.
struct TipRecord {
    std::vector<std::string> texts;  // TTM_ADDTOOL's text, then each TTM_UPDATETIPTEXT's
    int relayedMoves = 0;
};
TipRecord* g_tips = nullptr;

LRESULT CALLBACK RecordingTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (g_tips != nullptr && (msg == TTM_ADDTOOLA || msg == TTM_UPDATETIPTEXTA)) {
        auto* tool = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        g_tips->texts.push_back(tool->lpszText != nullptr ? tool->lpszText : "(null)");
    }
    if (g_tips != nullptr && msg == TTM_RELAYEVENT &&
        reinterpret_cast<const MSG*>(lParam)->message == WM_MOUSEMOVE)
        ++g_tips->relayedMoves;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CreateRecordingTip()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingTipProc;
        wc.lpszClassName = "QuillonRecordingTip";
        registered = RegisterClassA(&wc) != 0;
    }
    return CreateWindowExA(0, "QuillonRecordingTip", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST_F(DriveList, InfoTipsCarryTheWholeTextOfACutOffCell)
{
    AddColumns(90);  // too narrow for the image paths
    AddRows();
    LVITEMA longDrive{};
    longDrive.mask = LVIF_TEXT;
    longDrive.iItem = 1;
    longDrive.pszText = const_cast<char*>("E: (the boot floppy of the old machine)");
    ASSERT_TRUE(ListView_SetItem(list, &longDrive));
    ListView_SetExtendedListViewStyle(list, LVS_EX_INFOTIP);
    TipRecord tips;
    g_tips = &tips;
    HWND tip = CreateRecordingTip();
    ListView_SetToolTips(list, tip);
    EXPECT_EQ(ListView_GetToolTips(list), tip);
    std::vector<std::string> asked;
    g_dialog.answer = [&](NMHDR* h) -> LRESULT {
        if (h->code != LVN_GETINFOTIPA)
            return 0;
        auto* info = reinterpret_cast<NMLVGETINFOTIPA*>(h);
        asked.push_back(std::to_string(info->iItem) + " " + std::to_string(info->dwFlags) + " " +
                        info->pszText + " " + std::to_string(info->cchTextMax));
        if (info->iItem == 3)
            snprintf(info->pszText, info->cchTextMax, "%s", "H: holds the tools");
        return 0;
    };
    for (std::pair<int, int> cell : {std::pair{0, 1}, {1, 0}, {0, 2}, {3, 0}, {1, 0}}) {
        POINT p = OnScreen(list, CellMiddle(cell.first, cell.second).x,
                           CellMiddle(cell.first, cell.second).y);
        headless::MoveMouse(p.x, p.y);
        Pump();
        headless::MoveMouse(p.x + 1, p.y);  // the same cell: no new text
        Pump();
    }
    g_tips = nullptr;
    DestroyWindow(tip);
    EXPECT_EQ(tips.texts, (std::vector<std::string>{"", "Z:\\images\\games.iso",
                                                    "E: (the boot floppy of the old machine)", "",
                                                    "H: holds the tools",
                                                    "E: (the boot floppy of the old machine)"}));
    // LVN_GETINFOTIP is for sub-item 0 only: with the cut-off text, or none and
    // LVGIT_UNFOLDED, which the parent may replace.
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "1 0 E: (the boot floppy of the old machine) 1024", "3 1  1024",
                         "1 0 E: (the boot floppy of the old machine) 1024"}));
    EXPECT_EQ(tips.relayedMoves, 10);
}

// Without LVM_SETTOOLTIPS the list makes its own tooltips_class32 window: a cut-off cell's
// whole text shows in it after the initial delay, with the pointer resting on the cell.
TEST_F(DriveList, InfoTipsShowInTheListsOwnTooltipAfterTheInitialDelay)
{
    AddColumns(90);  // too narrow for the image paths
    AddRows();
    ListView_SetExtendedListViewStyle(list, LVS_EX_INFOTIP);
    HWND tip = ListView_GetToolTips(list);
    ASSERT_NE(tip, nullptr);
    char className[64] = "";
    GetClassNameA(tip, className, sizeof className);
    EXPECT_STREQ(className, TOOLTIPS_CLASSA);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 150);
    int asked = 0;
    g_dialog.answer = [&](NMHDR* h) -> LRESULT {
        asked += h->code == LVN_GETINFOTIPA;
        return 0;
    };
    POINT cell = CellMiddle(2, 1);
    POINT p = OnScreen(list, cell.x, cell.y);
    ULONGLONG start = GetTickCount64();
    headless::MoveMouse(p.x, p.y);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    // The real clock, with a generous safety timeout.
    ULONGLONG end = start + 10000;
    while (!IsWindowVisible(tip) && GetTickCount64() < end) {
        UINT_PTR wake = SetTimer(nullptr, 0, 20, nullptr);
        MSG msg;
        if (GetMessageA(&msg, nullptr, 0, 0) > 0 && !IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        KillTimer(nullptr, wake);
    }
    ASSERT_TRUE(IsWindowVisible(tip));
    EXPECT_GE(GetTickCount64() - start, 150u);
    EXPECT_EQ(asked, 0);  // sub-item 1: the list's own text, no LVN_GETINFOTIP
    char text[256] = "";
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    ASSERT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    tool.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(text, kRows[2].path);
    // A top-level pop-up at the pointer, wide enough for the whole text.
    EXPECT_EQ(GetAncestor(tip, GA_ROOT), tip);
    EXPECT_EQ(GetWindow(tip, GW_OWNER), dialog);  // a child cannot own a pop-up
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_GT(r.top, p.y);
    EXPECT_GT(r.right - r.left, 90);
    // The list destroys the tooltip it made.
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(DriveList, HeaderClicksAreColumnClicksAndDividerDragsReachTheOwnerIn8Bit)
{
    AddColumns();
    AddRows();
    // A subclass sees the header's own notifications, in the wide form the list asks for.
    static std::vector<UINT> subclassCodes;
    static WNDPROC original;
    subclassCodes.clear();
    original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC));
    SetWindowLongPtrA(list, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(
                          +[](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
                              if (msg == WM_NOTIFY)
                                  subclassCodes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
                              return CallWindowProcA(original, hwnd, msg, wParam, lParam);
                          }));
    RECT item;
    Header_GetItemRect(header, 2, &item);
    comctl_test::ClickAt(header, (item.left + item.right) / 2, item.bottom / 2);
    Pump();
    EXPECT_TRUE(MatchesSequence(Notes("column"),
                                {ExpectedMessage(WM_NOTIFY, IDC_DRIVES).In("column click 2")}));

    log.Clear();
    Header_GetItemRect(header, 0, &item);
    POINT divider = OnScreen(header, item.right, item.bottom / 2);
    headless::MoveMouse(divider.x, divider.y);
    headless::MouseButton(VK_LBUTTON, true);
    Pump();
    headless::MoveMouse(divider.x + 25, divider.y);
    Pump();
    headless::MouseButton(VK_LBUTTON, false);
    Pump();
    EXPECT_EQ(ListView_GetColumnWidth(list, 0), 85);
    // The owner hears of the drag in its own 8-bit form, from the header itself.
    EXPECT_TRUE(
        MatchesSequence(log, {ExpectedMessage(WM_NOTIFY, 0).In("begin track A (from the header)"),
                              ExpectedMessage(WM_NOTIFY, 0).In("item changing A (from the header)"),
                              ExpectedMessage(WM_NOTIFY, 0).In("item changed A (from the header)"),
                              ExpectedMessage(WM_NOTIFY, 0).In("end track A (from the header)")}));
    EXPECT_NE(std::find(subclassCodes.begin(), subclassCodes.end(), HDN_BEGINTRACKW),
              subclassCodes.end());
    EXPECT_NE(std::find(subclassCodes.begin(), subclassCodes.end(), HDN_ENDTRACKW),
              subclassCodes.end());
    EXPECT_EQ(std::find(subclassCodes.begin(), subclassCodes.end(), HDN_BEGINTRACKA),
              subclassCodes.end());
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

TEST_F(DriveList, DraggingAHeaderReordersTheColumnsWhenTheListAllowsIt)
{
    AddColumns();
    AddRows();
    auto drag = [&]() {
        RECT item;
        Header_GetItemRect(header, 0, &item);
        POINT from = OnScreen(header, (item.left + item.right) / 2, item.bottom / 2);
        headless::MoveMouse(from.x, from.y);
        headless::MouseButton(VK_LBUTTON, true);
        Pump();
        headless::MoveMouse(from.x + 10, from.y);
        Pump();
        headless::MoveMouse(from.x + 150, from.y);
        Pump();
        headless::MouseButton(VK_LBUTTON, false);
        Pump();
    };
    drag();
    std::vector<int> order(3);
    ASSERT_TRUE(ListView_GetColumnOrderArray(list, 3, order.data()));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    ListView_SetExtendedListViewStyle(list, LVS_EX_HEADERDRAGDROP);
    std::vector<int> drawn;
    g_dialog.answer = [&](NMHDR* h) -> LRESULT {
        if (h->code != NM_CUSTOMDRAW)
            return 0;
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        if (draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) &&
            draw->nmcd.dwItemSpec == 0)
            drawn.push_back(draw->iSubItem);
        return draw->nmcd.dwDrawStage == CDDS_PREPAINT
                   ? CDRF_NOTIFYITEMDRAW
                   : (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT ? CDRF_NOTIFYSUBITEMDRAW
                                                                  : CDRF_DODEFAULT);
    };
    drag();
    ASSERT_TRUE(ListView_GetColumnOrderArray(list, 3, order.data()));
    EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
    drawn.clear();
    InvalidateRect(list, nullptr, TRUE);
    Repaint();
    EXPECT_EQ(drawn, (std::vector<int>{1, 0, 2}));  // the cells in display order
    EXPECT_GT(Cell(0, 0).left, Cell(0, 1).left);
    comctl_test::Snapshot shot(dialog, "list-reordered");
    EXPECT_GT(shot.CountWhere(list, Cell(0, 0), comctl_test::Dark), 5);
    EXPECT_GT(shot.CountWhere(list, Cell(0, 1), comctl_test::Dark), 5);
}

// What the program's list does under a common controls library older than 6.0: it finds
// the version through DllGetVersion, makes the sorted column's header item owner-drawn
// and draws it when the header asks its parent, the list.
TEST_F(DriveList, UnderVersion582TheListDrawsItsOwnerDrawnHeaderItem)
{
    comctl_test::WritePlatformConf("common-controls = 5.82\n");
    HMODULE library = LoadLibraryA("comctl32.dll");
    ASSERT_NE(library, nullptr);
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DllGetVersion")));
    ASSERT_NE(getVersion, nullptr);
    DLLVERSIONINFO version{};
    version.cbSize = sizeof version;
    ASSERT_EQ(getVersion(&version), S_OK);
    ASSERT_LT((version.dwMajorVersion << 16) | version.dwMinorVersion, 0x60000u);

    AddColumns();
    AddRows();
    static std::vector<std::string> drawn;
    static WNDPROC original;
    drawn.clear();
    original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC));
    SetWindowLongPtrA(list, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT msg, WPARAM wParam,
                                                     LPARAM lParam) -> LRESULT {
                          auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                          if (msg != WM_DRAWITEM || draw->CtlType != ODT_HEADER)
                              return CallWindowProcA(original, hwnd, msg, wParam, lParam);
                          drawn.push_back(
                              std::to_string(draw->itemID) + " " + std::to_string(draw->itemState) +
                              (draw->hwndItem == ListView_GetHeader(hwnd) ? " header" : " ?"));
                          HBRUSH brush = CreateSolidBrush(kSizeColumnBack);
                          FillRect(draw->hDC, &draw->rcItem, brush);
                          DeleteObject(brush);
                          return TRUE;
                      }));
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    ASSERT_TRUE(Header_GetItem(header, 0, &item));
    item.fmt |= HDF_OWNERDRAW;
    ASSERT_TRUE(Header_SetItem(header, 0, &item));
    Repaint();
    EXPECT_EQ(drawn, std::vector<std::string>{"0 0 header"});
    RECT first;
    Header_GetItemRect(header, 0, &first);
    {
        comctl_test::Snapshot shot(dialog, "list-owner-drawn-header");
        EXPECT_EQ(shot.At(header, first.right / 2, first.bottom / 2), kSizeColumnBack);
    }
    drawn.clear();
    log.Clear();
    POINT p = OnScreen(header, first.right / 2, first.bottom / 2);
    headless::MoveMouse(p.x, p.y);
    headless::MouseButton(VK_LBUTTON, true);
    Repaint();
    headless::MouseButton(VK_LBUTTON, false);
    Repaint();
    EXPECT_EQ(drawn, (std::vector<std::string>{"0 " + std::to_string(ODS_SELECTED) + " header",
                                               "0 0 header"}));
    EXPECT_TRUE(
        MatchesSequence(Notes("column"), {ExpectedMessage(WM_NOTIFY).In("column click 0")}));
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

TEST_F(DriveList, EraseBackgroundGoesThroughTheWindowProcedure)
{
    AddColumns();
    AddRows();
    static WNDPROC original;
    original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC));
    // The program's tint: the list erases first, then the subclass paints a strip.
    SetWindowLongPtrA(list, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(
                          +[](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
                              LRESULT result = CallWindowProcA(original, hwnd, msg, wParam, lParam);
                              if (msg == WM_ERASEBKGND) {
                                  RECT strip{0, 0, 40, 1000};
                                  HBRUSH brush = CreateSolidBrush(kEraseColor);
                                  FillRect(reinterpret_cast<HDC>(wParam), &strip, brush);
                                  DeleteObject(brush);
                                  return TRUE;
                              }
                              return result;
                          }));
    InvalidateRect(list, nullptr, TRUE);
    Repaint();
    comctl_test::Snapshot shot(dialog, "list-erased");
    RECT last = Cell(3, 0);
    EXPECT_EQ(shot.At(list, 10, last.bottom + 10), kEraseColor);  // below the rows
    EXPECT_EQ(shot.At(list, 60, last.bottom + 10), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(shot.At(list, 10, last.top + 2), GetSysColor(COLOR_WINDOW));  // the cells paint over
}

TEST_F(DriveList, DestroyingTheListDeletesItsRowsWithNotifications)
{
    AddColumns();
    AddRows();
    log.Clear();
    DestroyWindow(list);
    EXPECT_TRUE(MatchesSequence(Notes("delete"), {ExpectedMessage(WM_NOTIFY).In("delete all"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete 0"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete 1"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete 2"),
                                                  ExpectedMessage(WM_NOTIFY).In("delete 3")}));
}

}  // namespace
