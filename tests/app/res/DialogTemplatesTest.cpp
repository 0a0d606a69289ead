// Every dialog template of the program's resources created on the headless display: its
// caption, frame styles, client size and font, and each control in template order with its
// class, identifier, text, styles and place (dialog units mapped through the dialog's own
// font, as the dialog manager maps them). Combo boxes are checked without their height,
// which is the height of the dropped list, and the About dialog's icon and picture by
// their corner and their images' sizes, which image controls take. The create dialog's unit list
// comes from its initialisation data, read by the class library.
#include "app/res/resource.h"

#include <afxwin.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A table of expected dialogs drives one parameterised test per template: the fixture creates the
// dialog, then walks its child windows side by side with the rows and compares each pair. Expected
// places are in dialog units and can be converted only once the dialog exists, because the
// conversion uses its font. Styles are compared in two parts, an exact type field and a set of
// required flags. Two separate tests reuse the same resources, one for the menus of all the
// dialogs and one for the list contents that the class library loads into the create dialog.
enum Kind { Button, Edit, Static, ComboBox, ListView, Progress };

// A width of 0 in dlu marks an image control: its size is then checked against the image and not
// against the row.
struct ControlCase {
    Kind kind;
    int id;
    const char* text;  // null: not checked (an image or a text replaced at run time)
    RECT dlu;          // left, top, width, height in dialog units
    DWORD style;       // bits that must be set; the kind's type field must equal its part
};

// The rows of controls must follow the template's order, since they are matched to the child
// windows by position and not by identifier, which IDC_STATIC repeats.
struct DialogCase {
    int id;
    const char* caption;
    int cx, cy;
    // These bits must be set, and others are ignored apart from WS_THICKFRAME, which the test
    // forbids for every dialog.
    DWORD style;
    // Compared exactly for WS_EX_APPWINDOW and WS_EX_ACCEPTFILES, so a 0 here means that neither
    // may be set.
    DWORD exStyle;
    const char* face;
    std::vector<ControlCase> controls;
};

constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kPathBox = CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP;

// The result holds a width and a height where a RECT normally has its right and bottom edges, so
// it must go through Pixels before it is compared with a window's rectangle.
RECT R(int x, int y, int cx, int cy)
{
    return RECT{x, y, cx, cy};
}

const std::vector<DialogCase>& Cases()
{
    // Built at the first call and kept for the whole run, so the table doesn't depend on the order
    // of static initialisation and the references handed out stay valid.
    static const std::vector<DialogCase> cases = {
        {IDD_ABOUTBOX,
         "关于Quillon",
         310,
         114,
         kModal,
         0,
         "MS Shell Dlg",
         {
             {Static, IDC_STATIC, nullptr, R(17, 21, 0, 0), SS_ICON},
             {Static, IDC_VERSION, nullptr, R(49, 23, 120, 8), SS_LEFT},
             {Static, IDC_DATE, nullptr, R(49, 31, 120, 8), SS_LEFT},
             {Button, IDC_STATIC, "本产品信息", R(7, 7, 296, 100), BS_GROUPBOX},
             {Static, IDC_STATIC, nullptr, R(17, 50, 137, 38), SS_LEFT},
             {Static, IDC_LINK, nullptr, R(17, 88, 102, 8), SS_LEFT},
             {Static, IDC_STATIC, nullptr, R(176, 21, 0, 0), SS_BITMAP | WS_BORDER},
         }},
        {IDD_QUILLON_DIALOG,
         "Quillon",
         385,
         148,
         WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
         WS_EX_APPWINDOW | WS_EX_ACCEPTFILES,
         "Tahoma",
         {
             {Button, IDC_MOUNT, "加载映像...", R(21, 109, 65, 20), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDC_UNMOUNT, "卸载映像...", R(114, 109, 65, 20),
              BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED},
             {Button, IDC_CREATE, "创建...", R(207, 109, 65, 20), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDC_SHRINK, "压缩...", R(300, 109, 65, 20), BS_PUSHBUTTON | WS_TABSTOP},
             {ListView, IDC_DRIVE_LIST, "", R(20, 22, 346, 76),
              LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP},
             {Button, IDC_DETAILS, "详细信息", R(7, 7, 371, 134), BS_GROUPBOX},
         }},
        {IDD_SETTINGS,
         "设置",
         230,
         157,
         kModal,
         0,
         "MS Shell Dlg",
         {
             {Button, IDC_AUTOSTART, "随系统自启动", R(22, 24, 184, 10), kCheck},
             {Button, IDC_MOUNT_PREVIOUS, "保留上次载入的映像", R(22, 39, 171, 10), kCheck},
             {Button, IDC_GRIDLINES, "显示列表网格线", R(22, 54, 112, 10), kCheck},
             {Button, IDC_ALPHA_BLENDING, "启用窗口透明混合效果", R(22, 69, 136, 10), kCheck},
             {Button, IDC_XBTN_QUIT, "点击关闭按钮,退出程序", R(22, 84, 149, 10), kCheck},
             {Edit, IDC_TOOLTIP_DELAY, "", R(65, 100, 26, 12), ES_NUMBER | WS_BORDER | WS_TABSTOP},
             {Button, IDOK, "确定", R(104, 136, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
             {Button, IDCANCEL, "取消", R(163, 136, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDC_STATIC, "常规", R(7, 7, 216, 120), BS_GROUPBOX},
             {Static, IDC_STATIC, "延迟", R(22, 102, 42, 8), SS_LEFT},
             {Static, IDC_STATIC, "毫秒,显示工具提示", R(95, 102, 38, 8), SS_LEFT},
         }},
        {IDD_MOUNT,
         "加载映像文件",
         313,
         122,
         kModal,
         WS_EX_ACCEPTFILES,
         "Tahoma",
         {
             {ComboBox, IDC_IMAGE_PATH, "", R(21, 30, 270, 150), kPathBox},
             {Button, IDC_BROWSE, "浏览...", R(241, 49, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {ComboBox, IDC_DRIVE, "", R(54, 49, 29, 341),
              CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
             {Button, IDC_READ_ONLY, "只读模式", R(22, 71, 78, 10), kCheck},
             {Button, IDOK, "确定", R(182, 101, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
             {Button, IDCANCEL, "取消", R(241, 101, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDC_STATIC, "详细信息", R(7, 7, 299, 86), BS_GROUPBOX},
             {Static, IDC_STATIC, "映像文件位置", R(21, 20, 50, 8), SS_LEFT},
             {Static, IDC_STATIC, "加载到驱动器", R(22, 51, 30, 8), SS_LEFT},
         }},
        {IDD_CREATE,
         "创建映像文件",
         313,
         122,
         kModal,
         0,
         "Tahoma",
         {
             {ComboBox, IDC_IMAGE_PATH, "", R(21, 30, 270, 150), kPathBox},
             {Button, IDC_BROWSE, "浏览...", R(241, 49, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Edit, IDC_SIZE, "", R(37, 49, 32, 12),
              ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
             {ComboBox, IDC_SIZE_UNIT, "", R(72, 49, 30, 84), CBS_DROPDOWNLIST | WS_TABSTOP},
             {Button, IDC_ALLOCATE_ALL, "分配全部磁盘空间给映像文件", R(22, 71, 128, 10), kCheck},
             {Button, IDOK, "确认", R(182, 101, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
             {Button, IDCANCEL, "取消", R(241, 101, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDC_STATIC, "详细信息", R(7, 7, 299, 86), BS_GROUPBOX},
             {Static, IDC_STATIC, "大小", R(22, 51, 14, 8), SS_LEFT},
             {Static, IDC_STATIC, "映像文件路径", R(21, 20, 50, 8), SS_LEFT},
         }},
        {IDD_SHRINK,
         "压缩映像文件",
         313,
         105,
         kModal,
         WS_EX_ACCEPTFILES,
         "Tahoma",
         {
             {ComboBox, IDC_IMAGE_PATH, "", R(21, 30, 270, 150), kPathBox},
             {Button, IDC_BROWSE, "浏览...", R(241, 49, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDOK, "确认", R(182, 84, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
             {Button, IDCANCEL, "取消", R(241, 84, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDC_STATIC, "详细信息", R(7, 7, 299, 69), BS_GROUPBOX},
             {Static, IDC_STATIC, "映像文件路径", R(21, 20, 50, 8), SS_LEFT},
         }},
        {IDD_PROGRESS,
         "进度",
         317,
         130,
         kModal,
         0,
         "Tahoma",
         {
             {Button, IDCANCEL, "取消", R(256, 109, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Progress, IDC_PROGRESS, "", R(11, 11, 295, 10), WS_BORDER},
             {Button, IDC_STATIC, "状态", R(11, 31, 295, 71), BS_GROUPBOX},
             {Static, IDC_STATIC, "动作:", R(36, 45, 24, 8), SS_RIGHT},
             {Static, IDC_STATIC, "完成:", R(22, 57, 38, 8), SS_RIGHT},
             {Static, IDC_STATIC, "速度:", R(36, 69, 24, 8), SS_RIGHT},
             {Static, IDC_STATIC, "时间:", R(42, 81, 18, 8), SS_RIGHT},
             {Static, IDC_ACTION, "准备...", R(65, 45, 231, 8), SS_LEFT | SS_PATHELLIPSIS},
             {Static, IDC_DONE, "43,56 MB of 5,00 GB", R(65, 57, 231, 8), SS_LEFT},
             {Static, IDC_RATE, "734 kB/s", R(65, 69, 231, 8), SS_LEFT},
             {Static, IDC_TIME, "00:03:04 已用 / 00:01:47 剩余", R(65, 81, 231, 8), SS_LEFT},
         }},
        {IDD_PARTITION,
         "选择分区",
         218,
         86,
         kModal,
         0,
         "Tahoma",
         {
             {ComboBox, IDC_PARTITION, "", R(21, 30, 175, 123),
              CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
             {Button, IDOK, "确认", R(88, 65, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
             {Button, IDCANCEL, "取消", R(146, 65, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
             {Button, IDC_STATIC, "详细信息", R(7, 7, 204, 51), BS_GROUPBOX},
             {Static, IDC_STATIC, "分区", R(21, 20, 31, 8), SS_LEFT},
         }},
    };
    return cases;
}

const char* ClassOf(Kind kind)
{
    switch (kind) {
    case Button: return "Button";
    case Edit: return "Edit";
    case Static: return "Static";
    case ComboBox: return "ComboBox";
    case ListView: return WC_LISTVIEWA;
    case Progress: return PROGRESS_CLASSA;
    }
    // Reached only by a value outside the enumeration; the switch covers each named kind.
    return "";
}

// The bits of a style that hold one value (the control's type) rather than flags.
DWORD TypeMask(Kind kind)
{
    switch (kind) {
    case Button: return BS_TYPEMASK;
    case Static: return SS_TYPEMASK;
    // The combo box type is a number in the low two bits: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST
    // is 3. A plain flag test would take a 3 for a 2, because 3 & 2 is 2; comparing the whole
    // field tells them apart.
    case ComboBox: return 0x3;
    case ListView: return LVS_TYPEMASK;
    // Edits and progress bars have no type field here, so their type comparison becomes 0 == 0 and
    // their styles are checked as flags alone.
    default: return 0;
    }
}

INT_PTR CALLBACK KeepDialog(HWND, UINT message, WPARAM, LPARAM)
{
    // True for WM_INITDIALOG lets the dialog manager give the focus to the first control that can
    // take it, which ExpectControl has to allow for. False for other messages leaves them to the
    // default handling.
    return message == WM_INITDIALOG;
}

std::string WindowText(HWND hwnd)
{
    // Longer text would be cut to 511 characters and the terminator, so expected texts must stay
    // below that.
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

std::string ClassName(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

RECT InClient(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    // The rectangle is passed as two points, its top left and bottom right corners, and both move
    // from screen to client coordinates. With the client area's origin at (100, 50) on the screen,
    // a control at (121, 159) comes out at (21, 109).
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class DialogTemplates : public testing::TestWithParam<DialogCase> {
protected:
    // Registers the list view and progress bar classes; a template that names an unregistered
    // class can't be created.
    static void SetUpTestSuite() { InitCommonControls(); }
    // Runs after a failed assertion too, so a dialog whose checks stopped early is still
    // destroyed.
    void TearDown() override
    {
        if (dialog_ != nullptr)
            DestroyWindow(dialog_);
    }
    HWND Create(int id)
    {
        // A null module means the running executable, which has the resources linked in. The call
        // returns without a modal loop, so the test can inspect the dialog at once; null means it
        // wasn't created.
        dialog_ = CreateDialogParamA(nullptr, MAKEINTRESOURCE(id), nullptr, KeepDialog, 0);
        return dialog_;
    }
    RECT Pixels(RECT dlu) const
    {
        // Turns width and height into edges before mapping: R(21, 109, 65, 20) becomes the
        // rectangle 21, 109, 86, 129, still in dialog units.
        RECT r{dlu.left, dlu.top, dlu.left + dlu.right, dlu.top + dlu.bottom};
        // Needs dialog_ to be a live dialog, because the size of a dialog unit comes from its
        // font.
        MapDialogRect(dialog_, &r);
        return r;
    }
    void ExpectControl(HWND control, const ControlCase& c)
    {
        SCOPED_TRACE("control " + std::to_string(c.id) + " " + ClassOf(c.kind));
        // A fatal assertion leaves only this helper, so the caller's loop goes on and reports each
        // missing control under its own trace.
        ASSERT_NE(control, nullptr) << "fewer controls than the template should have";
        EXPECT_EQ(ClassName(control), ClassOf(c.kind));
        EXPECT_EQ(GetDlgCtrlID(control), c.id);
        if (c.text != nullptr && c.kind != ComboBox) {
            EXPECT_EQ(WindowText(control), c.text);
        }
        auto style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
        auto exStyle = static_cast<DWORD>(GetWindowLongA(control, GWL_EXSTYLE));
        // A working copy, since a bit that is checked in another way below must be taken out of
        // the general comparison.
        DWORD expected = c.style;
        if (c.kind == Edit && (expected & WS_BORDER)) {
            // The dialog manager draws an edit's border as the sunken client edge.
            EXPECT_TRUE((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
            // Already checked in either of its two forms; left in, it would fail an edit that has
            // only the client edge.
            expected &= ~WS_BORDER;
        }
        // Applies only where the row expects a plain push button. Having the focus turns its type
        // from BS_PUSHBUTTON, 0, into BS_DEFPUSHBUTTON, 1, which the exact type comparison would
        // reject. Only the local copy of the style is changed; the window keeps its own.
        if (c.kind == Button && (expected & BS_TYPEMASK) == BS_PUSHBUTTON && control == GetFocus())
            style &= ~BS_DEFPUSHBUTTON;  // the focused push button is the default one
        DWORD type = TypeMask(c.kind);
        // The type field must match as a whole: a group box found where a check box is expected
        // fails even if the two values share bits.
        EXPECT_EQ(style & type, expected & type) << std::hex << style;
        // Outside the type field only the expected bits are looked at, so styles the system adds,
        // such as WS_CHILD and WS_VISIBLE, don't matter.
        EXPECT_EQ(style & expected & ~type, expected & ~type) << std::hex << style;
        RECT actual = InClient(dialog_, control);
        RECT place = Pixels(c.dlu);
        EXPECT_EQ(actual.left, place.left);
        EXPECT_EQ(actual.top, place.top);
        if (c.dlu.right == 0) {
            // An image control takes its image's size: the icon's system size, the
            // About bitmap's 172 by 120 pixels inside its border.
            bool icon = (c.style & SS_TYPEMASK) == SS_ICON;
            // The border adds one pixel on each side: 172 + 2 = 174 wide and, below, 120 + 2 = 122
            // high.
            EXPECT_EQ(actual.right - actual.left, icon ? GetSystemMetrics(SM_CXICON) : 174);
            EXPECT_EQ(actual.bottom - actual.top, icon ? GetSystemMetrics(SM_CYICON) : 122);
            // With a width and height of 0 the mapped right and bottom equal the left and top, so
            // the edge checks below would fail.
            return;
        }
        EXPECT_EQ(actual.right, place.right);
        if (c.kind != ComboBox) {
            EXPECT_EQ(actual.bottom, place.bottom);
        }
    }

    // Set by Create and owned by the fixture; the helpers that map coordinates rely on it.
    HWND dialog_ = nullptr;
};

TEST_P(DialogTemplates, CreateWithTheirCaptionFrameFontAndControlsInPlace)
{
    const DialogCase& d = GetParam();
    // Everything below needs the window, so a failed creation ends the test here with the system's
    // error code.
    ASSERT_NE(Create(d.id), nullptr) << "error " << GetLastError();
    EXPECT_EQ(WindowText(dialog_), d.caption);
    auto style = static_cast<DWORD>(GetWindowLongA(dialog_, GWL_STYLE));
    EXPECT_EQ(style & d.style, d.style) << std::hex << style;
    EXPECT_EQ(style & WS_THICKFRAME, 0u) << "no template is resizable by itself";
    auto exStyle = static_cast<DWORD>(GetWindowLongA(dialog_, GWL_EXSTYLE));
    // The mask drops extended bits that the system sets by itself, such as those for the frame,
    // before the exact comparison.
    EXPECT_EQ(exStyle & (WS_EX_APPWINDOW | WS_EX_ACCEPTFILES), d.exStyle) << std::hex << exStyle;

    RECT client;
    GetClientRect(dialog_, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height, and
    // mapping a rectangle from the same origin gives values to compare directly.
    RECT size = Pixels(R(0, 0, d.cx, d.cy));
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    LOGFONTA font{};
    auto hfont = reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null when a dialog uses the system font, which would mean that the
    // template's font wasn't applied.
    ASSERT_NE(hfont, nullptr);
    // The font still belongs to the dialog, so it is only read here and not deleted.
    GetObjectA(hfont, sizeof font, &font);
    // This is the face name the font was asked for by, so "MS Shell Dlg" can be expected even
    // though it is an alias for another face.
    EXPECT_STREQ(font.lfFaceName, d.face);

    // The dialog manager creates the controls in template order and each goes behind the ones
    // before it, so the first child and its next siblings replay the template.
    HWND control = GetWindow(dialog_, GW_CHILD);
    for (const ControlCase& c : d.controls) {
        ExpectControl(control, c);
        // Once the children run out, control stays null and each remaining row fails in
        // ExpectControl, without asking for the sibling of a null window.
        if (control != nullptr)
            control = GetWindow(control, GW_HWNDNEXT);
    }
    // If the dialog has a control beyond the rows, the walk stops on it and it is still non-null
    // here.
    EXPECT_EQ(control, nullptr) << "more controls than the template should have";
}

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// output; otherwise it would dump the structure's bytes.
void PrintTo(const DialogCase& d, std::ostream* out)
{
    *out << "dialog " << d.id;
}

std::string CaseName(const testing::TestParamInfo<DialogCase>& info)
{
    // Parameterised test names must be unique and made of letters, digits or underscores; the
    // dialog's identifier gives both, while the captions wouldn't.
    return "Dialog" + std::to_string(info.param.id);
}

INSTANTIATE_TEST_SUITE_P(Quillon, DialogTemplates, testing::ValuesIn(Cases()), CaseName);

// Only the main window has a menu, and it is menu 128.
TEST(DialogTemplateMenus, TheMainWindowCarriesTheMainMenu)
{
    // This test doesn't use the fixture, so it has to register the common control classes itself
    // before it creates the dialogs.
    InitCommonControls();
    for (const DialogCase& d : Cases()) {
        HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(d.id), nullptr, KeepDialog, 0);
        ASSERT_NE(dialog, nullptr) << d.id;
        HMENU menu = GetMenu(dialog);
        if (d.id != IDD_QUILLON_DIALOG) {
            EXPECT_EQ(menu, nullptr) << d.id;
        } else {
            ASSERT_NE(menu, nullptr);
            char text[64] = {};
            // By position, 0 is the leftmost entry of the menu bar; that entry opens a submenu, so
            // it is found by its place and its text.
            GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, "文件(&F)");
            // The first command of that submenu. GetMenuItemID returns an unsigned value, hence
            // the cast of the resource constant.
            EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), static_cast<UINT>(ID_FILE_MOUNT));
        }
        // Each dialog goes before the next is created, so only one of them is on the display at a
        // time.
        DestroyWindow(dialog);
    }
}

// The create dialog's unit list, bound as the dialog binds it.
class CUnitListDlg : public CDialog {
public:
    CUnitListDlg() : CDialog(IDD_CREATE) {}
    CComboBox units;
    CComboBox paths;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        // DDX_Control attaches the member to the window on the first exchange, which CDialog's own
        // OnInitDialog starts. Until then units and paths have no window and can't be queried.
        DDX_Control(pDX, IDC_SIZE_UNIT, units);
        DDX_Control(pDX, IDC_IMAGE_PATH, paths);
    }
};

// The class library runs the template's initialisation data before OnInitDialog: the
// unit list holds kB, MB and GB in that order, unsorted; the path box starts empty.
TEST(DialogInitData, TheCreateDialogsUnitListHoldsTheThreeUnitsInOrder)
{
    CUnitListDlg dialog;
    // Creates the dialog modeless, so the call returns once initialisation is over, with the list
    // filled and both members attached.
    ASSERT_TRUE(dialog.Create(IDD_CREATE));
    // Fatal, because the loop below reads entries 0 to 2 and must not ask for one that isn't
    // there.
    ASSERT_EQ(dialog.units.GetCount(), 3);
    const char* expected[] = {"kB", "MB", "GB"};
    for (int i = 0; i < 3; ++i) {
        CString text;
        dialog.units.GetLBText(i, text);
        // The index is the position in the list, so a sorted list would fail: it would put GB
        // before kB.
        EXPECT_STREQ(text.GetString(), expected[i]) << i;
    }
    EXPECT_EQ(dialog.paths.GetCount(), 0);
    // Destroyed while the object still exists, so the C++ object and its attached members let go
    // of their windows in the normal order.
    dialog.DestroyWindow();
    // Frees the temporary CWnd objects the class library made for handles; its message loop does
    // that when idle, and no such loop runs in this test.
    CWnd::DeleteTempMap();
}

}  // namespace
