// The list view wrappers on the headless display: a three-column report list built and
// filled through CListCtrl, sorted with a comparison over item data, its selection set
// with SetItemState and walked as positions, its header reached through GetHeaderCtrl
// (the item count, a sort arrow set and read back, an item rectangle), the small image
// list swapped with the previous one handed back, and the extended styles.
#include <afxcmn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ReportList : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE,
                                    CRect(50, 50, 450, 350), nullptr, 0));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS,
                                CRect(10, 10, 390, 200), &parent, 1000));
        ASSERT_EQ(list.InsertColumn(0, "Drive", LVCFMT_LEFT, 75), 0);
        ASSERT_EQ(list.InsertColumn(1, "Image File", LVCFMT_LEFT, 200, 1), 1);
        ASSERT_EQ(list.InsertColumn(2, "Size", LVCFMT_RIGHT, 75, 2), 2);
    }
    void TearDown() override
    {
        list.DestroyWindow();
        parent.DestroyWindow();
        CWnd::DeleteTempMap();
        CImageList::DeleteTempMap();
    }
    // Appends a row of three texts and its item data; the row's index.
    int AddRow(const char* drive, const char* path, const char* size, DWORD_PTR data)
    {
        int row = list.InsertItem(list.GetItemCount(), drive, 1);
        EXPECT_TRUE(list.SetItemText(row, 1, path));
        EXPECT_TRUE(list.SetItemText(row, 2, size));
        EXPECT_TRUE(list.SetItemData(row, data));
        return row;
    }
    std::vector<std::string> DriveColumn()
    {
        std::vector<std::string> drives;
        for (int row = 0; row < list.GetItemCount(); ++row)
            drives.push_back(list.GetItemText(row, 0).str());
        return drives;
    }
    std::vector<int> SelectedRows()
    {
        std::vector<int> rows;
        POSITION pos = list.GetFirstSelectedItemPosition();
        while (pos != nullptr)
            rows.push_back(list.GetNextSelectedItem(pos));
        return rows;
    }
    void FillThreeRows()
    {
        AddRow("E:", "/images/a.iso", "650 MB", 1);
        AddRow("F:", "/images/b.img", "1440 kB", 2);
        AddRow("G:", "/images/c.vhd", "2.00 GB", 3);
    }

    CWnd parent;
    CListCtrl list;
};

TEST_F(ReportList, ColumnsAndRowsGoThroughTheWrapper)
{
    EXPECT_EQ(list.GetColumnWidth(1), 200);
    EXPECT_TRUE(list.SetColumnWidth(1, 150));
    EXPECT_EQ(list.GetColumnWidth(1), 150);
    LVCOLUMN column{};
    column.mask = LVCF_FMT | LVCF_SUBITEM;
    ASSERT_TRUE(list.GetColumn(2, &column));
    EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    EXPECT_EQ(column.iSubItem, 2);

    FillThreeRows();
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(1, 1).str(), "/images/b.img");
    EXPECT_EQ(list.GetItemText(2, 2).str(), "2.00 GB");
    EXPECT_EQ(list.GetItemData(2), 3u);
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 0;
    ASSERT_TRUE(list.GetItem(&item));
    EXPECT_EQ(item.iImage, 1);

    // A text longer than the first buffer comes back whole.
    std::string longPath = "/" + std::string(700, 'x') + ".iso";
    ASSERT_TRUE(list.SetItemText(0, 1, longPath.c_str()));
    EXPECT_EQ(list.GetItemText(0, 1).str(), longPath);

    EXPECT_TRUE(list.EnsureVisible(2, FALSE));
    EXPECT_TRUE(list.DeleteItem(1));
    EXPECT_EQ(DriveColumn(), (std::vector<std::string>{"E:", "G:"}));
    EXPECT_FALSE(list.DeleteItem(5));
    EXPECT_EQ(list.GetItemData(7), 0u) << "no such row";
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

// Orders by item data, largest first: the comparison the caller hands to SortItems.
int CALLBACK ReverseByData(LPARAM a, LPARAM b, LPARAM sortCalls)
{
    ++*reinterpret_cast<int*>(sortCalls);
    return a < b ? 1 : (a > b ? -1 : 0);
}

TEST_F(ReportList, SortItemsOrdersByTheCallersComparisonOverItemData)
{
    AddRow("F:", "/images/b.img", "1440 kB", 20);
    AddRow("E:", "/images/a.iso", "650 MB", 10);
    AddRow("G:", "/images/c.vhd", "2.00 GB", 30);
    int calls = 0;
    ASSERT_TRUE(list.SortItems(ReverseByData, reinterpret_cast<DWORD_PTR>(&calls)));
    EXPECT_GT(calls, 0) << "the caller's data reached the comparison";
    EXPECT_EQ(DriveColumn(), (std::vector<std::string>{"G:", "F:", "E:"}));
    EXPECT_EQ(list.GetItemText(0, 1).str(), "/images/c.vhd") << "sub-items move with their row";
    EXPECT_EQ(list.GetItemData(2), 10u);
}

TEST_F(ReportList, SelectionSetWithSetItemStateIsWalkedAsPositions)
{
    FillThreeRows();
    EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
    EXPECT_EQ(list.GetSelectedCount(), 0u);

    ASSERT_TRUE(list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED));
    ASSERT_TRUE(list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
    EXPECT_EQ(list.GetNextItem(0, LVNI_SELECTED), 2);

    ASSERT_TRUE(list.SetItemState(0, 0, LVIS_SELECTED));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    ASSERT_TRUE(list.SetItemState(-1, 0, LVIS_SELECTED));  // every row
    EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
}

TEST_F(ReportList, TheHeaderIsReachedAsACHeaderCtrl)
{
    CHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->IsKindOf(RUNTIME_CLASS(CHeaderCtrl)));
    EXPECT_EQ(header->GetItemCount(), 3);

    HDITEM item{};
    item.mask = HDI_FORMAT;
    ASSERT_TRUE(header->GetItem(1, &item));
    item.fmt = (item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN)) | HDF_SORTUP;
    ASSERT_TRUE(header->SetItem(1, &item));
    HDITEM back{};
    back.mask = HDI_FORMAT | HDI_TEXT;
    char text[64] = "";
    back.pszText = text;
    back.cchTextMax = sizeof text;
    ASSERT_TRUE(header->GetItem(1, &back));
    EXPECT_TRUE(back.fmt & HDF_SORTUP);
    EXPECT_FALSE(back.fmt & HDF_SORTDOWN);
    EXPECT_STREQ(text, "Image File");

    CRect rect;
    ASSERT_TRUE(header->GetItemRect(1, &rect));
    EXPECT_EQ(rect.left, 75);
    EXPECT_EQ(rect.Width(), 200);
    EXPECT_FALSE(header->GetItemRect(3, &rect));
}

TEST_F(ReportList, SetImageListHandsBackThePreviousList)
{
    CImageList first, second;
    ASSERT_TRUE(first.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1));
    ASSERT_TRUE(second.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1));
    EXPECT_EQ(list.SetImageList(&first, LVSIL_SMALL), nullptr);
    EXPECT_EQ(list.SetImageList(&second, LVSIL_SMALL), &first);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &second);
    EXPECT_EQ(list.GetImageList(LVSIL_NORMAL), nullptr) << "the lists are kept per type";

    // A list no object owns comes back as a temporary object standing for it.
    HIMAGELIST foreign = ::ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    list.SetImageList(CImageList::FromHandle(foreign), LVSIL_SMALL);
    CImageList* previous = list.SetImageList(&second, LVSIL_SMALL);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->GetSafeHandle(), foreign);
    EXPECT_EQ(CImageList::FromHandlePermanent(foreign), nullptr);
    list.SetImageList(nullptr, LVSIL_SMALL);
    CImageList::DeleteTempMap();
    EXPECT_TRUE(::ImageList_Destroy(foreign)) << "the temporary object left the list alive";
}

TEST_F(ReportList, ExtendedStylesAreReplacedAndReadBack)
{
    DWORD before = list.GetExtendedStyle();
    EXPECT_EQ(list.SetExtendedStyle(before | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), before);
    EXPECT_EQ(list.GetExtendedStyle(), before | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP);
    EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_HEADERDRAGDROP));
}

}  // namespace
