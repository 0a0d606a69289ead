// The program's menus and string table as the program loads them: every pop-up and item
// of menus 128 and 137 in order with its text and command (separators where they stand),
// and every string by its identifier with its exact text, Chinese included.
#include "app/res/resource.h"

#include <afxres.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ItemCase {
    const char* text;  // null for a separator
    UINT command;
};

struct PopupCase {
    const char* text;
    std::vector<ItemCase> items;
};

std::string ItemText(HMENU menu, int position)
{
    char text[128] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

void ExpectMenu(int id, const std::vector<PopupCase>& popups)
{
    SCOPED_TRACE("menu " + std::to_string(id));
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(id));
    ASSERT_NE(menu, nullptr) << GetLastError();
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(popups.size()));
    for (size_t p = 0; p < popups.size(); ++p) {
        EXPECT_EQ(ItemText(menu, static_cast<int>(p)), popups[p].text);
        HMENU popup = GetSubMenu(menu, static_cast<int>(p));
        ASSERT_NE(popup, nullptr) << popups[p].text;
        const std::vector<ItemCase>& items = popups[p].items;
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(items.size())) << popups[p].text;
        for (size_t i = 0; i < items.size(); ++i) {
            auto at = static_cast<int>(i);
            UINT state = GetMenuState(popup, static_cast<UINT>(at), MF_BYPOSITION);
            if (items[i].text == nullptr) {
                EXPECT_NE(state & MF_SEPARATOR, 0u) << popups[p].text << " item " << i;
                continue;
            }
            EXPECT_EQ(state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED), 0u);
            EXPECT_EQ(ItemText(popup, at), items[i].text);
            EXPECT_EQ(GetMenuItemID(popup, at), items[i].command) << items[i].text;
        }
    }
    DestroyMenu(menu);
}

TEST(Menus, TheMainMenuHasFileEditAndHelp)
{
    ExpectMenu(IDR_MAINFRAME, {
                                  {"文件(&F)",
                                   {{"加载映像...", 32791},
                                    {"卸载映像...", 32792},
                                    {"创建...", 32793},
                                    {"压缩...", 32794},
                                    {nullptr, 0},
                                    {"退出", 57665}}},
                                  {"编辑(&E)", {{"设置(&S)...", 32772}}},
                                  {"帮助(&H)", {{"关于(&A)...", 57664}}},
                              });
}

TEST(Menus, TheNotificationMenusFirstPopupRestoresHidesAndEnds)
{
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_TRAYMENU));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    DestroyMenu(menu);
    ExpectMenu(IDR_TRAYMENU, {{"Quillon",
                               {{"&关于...", 57664},
                                {nullptr, 0},
                                {"最大化", 32782},
                                {"最小化", 32783},
                                {nullptr, 0},
                                {"退出", 57665}}}});
}

TEST(Strings, EveryStringLoadsWithItsExactText)
{
    struct Case {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {57344, "Quillon"},
        {57345, "此程序只能运行在Win2000及2000以上操作系统下."},
        {102, "'%s'打开失败. 请检查你的安装."},
        {103, "%s 只读."},
        {104, "%s already exists.\nDo you want to replace it?"},
        {105, "%s is read only."},
        {1001, "加载一个映像文件到一个虚拟驱动器中."},
        {1002, "卸载映像和驱动器."},
        {1003, "Click this to create an empty image file."},
        {1004, "Click this to decrease the number of bytes an image file occupies on disk."},
        {1005, "此选项可使程序随 Windows 启动后自动运行并最小化到系统栏."},
        {1006, "如果选中此项,点击关闭后,程序将完全退出;反之,程序只是最小化到系统栏."},
        {1007, "此项设置后,点击窗口标题栏会出现窗口透明效果.注意,此项比较占用资源,慎用."},
        {1008, "在虚拟驱动器列表区显示网格线."},
        {1009, "设置指向工具时,提示出现的时间."},
        {1010, "浏览并选择一个映像文件."},
        {1011, "为映像选择一个虚拟盘符."},
        {1012, "Enter the size for the image file here. Choose a size of 360, 720, 800, 1200, "
               "1440 or 1680kB to create a floppy image."},
        {1013, "程序启动后,载入所有上次已经加载的映像."},
        {1027, "驱动器只读."},
        {1028, "Check this to allocate all disk space now. If this is unchecked the number of "
               "bytes the image file occupies on disk will be very low to start with. It will "
               "start to increase first after you add files to it after it has been mounted as "
               "a virtual drive."},
        {1030, "键入映像完整路径."},
        {1033, "Enter the prefix of the size for the image file here."},
    };
    for (const Case& c : cases) {
        char text[1024] = {};
        int length = LoadStringA(nullptr, c.id, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text) << c.id;
        EXPECT_EQ(length, static_cast<int>(strlen(c.text))) << c.id;
    }
}

// The controls without a tooltip have no string: the dialog base adds a tool exactly for
// the identifiers that load.
TEST(Strings, ControlsWithoutATooltipHaveNoString)
{
    const UINT withoutTip[] = {IDC_DRIVE_LIST, IDC_DETAILS, IDC_VERSION, IDC_DATE, IDC_LINK,
                               IDC_PROGRESS,   IDC_ACTION,  IDC_DONE,    IDC_RATE, IDC_TIME,
                               IDC_PARTITION,  IDOK,        IDCANCEL,    0xFFFF};
    for (UINT id : withoutTip) {
        char text[16] = {};
        EXPECT_EQ(LoadStringA(nullptr, id, text, sizeof text), 0) << id;
    }
}

}  // namespace
