// The common controls library as a program meets it: a dialog template naming the list
// view creates only after InitCommonControls, InitCommonControlsEx checks its record, and
// "comctl32.dll" loads by name with a DllGetVersion that reports the version platform.conf
// chooses (6.0 when it says nothing), in both version records.
#include "ControlTestSupport.h"
#include "resources/DriveListIds.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

INT_PTR CALLBACK QuietDialog(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

DLLGETVERSIONPROC VersionExport()
{
    HMODULE module = LoadLibraryA("comctl32.dll");
    if (module == nullptr)
        return nullptr;
    // Through void (*)(): the address is of another type than FARPROC says, as on Windows.
    return reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetVersion")));
}

// The comparison the program makes: (major << 16) | minor against 0x60000.
DWORD PackedVersion(const DLLVERSIONINFO& info)
{
    return (info.dwMajorVersion << 16) | info.dwMinorVersion;
}

TEST(CommonControlsDeathTest, ATemplateNamingTheListViewCreatesOnlyOnceTheClassesAreRegistered)
{
    // A fresh process of its own, in which nothing has registered the classes yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool refused = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_DRIVELIST), nullptr,
                                              QuietDialog, 0) == nullptr;
            SetLastError(0);
            bool windowRefused = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP, 0, 0, 10, 10,
                                                 nullptr, nullptr, nullptr, nullptr) == nullptr &&
                                 GetLastError() == ERROR_CANNOT_FIND_WND_CLASS;
            InitCommonControls();
            HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_DRIVELIST), nullptr,
                                             QuietDialog, 0);
            char name[32] = {};
            if (dialog != nullptr)
                GetClassNameA(GetDlgItem(dialog, IDC_DRIVES), name, sizeof name);
            _exit(refused && windowRefused && std::string(name) == WC_LISTVIEWA ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CommonControls, InitCommonControlsExChecksItsRecordAndRegistersTheListClasses)
{
    INITCOMMONCONTROLSEX wrongSize{sizeof(INITCOMMONCONTROLSEX) + 4, ICC_LISTVIEW_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&wrongSize));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));

    INITCOMMONCONTROLSEX lists{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&lists));
    // Asking again is no failure: the classes stay registered.
    ASSERT_TRUE(InitCommonControlsEx(&lists));
    for (const char* name : {WC_LISTVIEWA, WC_HEADERA}) {
        WNDCLASSA info{};
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &info)) << name;
        EXPECT_TRUE(info.style & CS_DBLCLKS) << name;
    }
}

TEST(CommonControlsDeathTest, InitCommonControlsRegistersTheTooltipAndTheProgressBar)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WNDCLASSA info{};
            bool before = GetClassInfoA(nullptr, TOOLTIPS_CLASSA, &info) ||
                          GetClassInfoA(nullptr, PROGRESS_CLASSA, &info);
            InitCommonControls();
            bool after = GetClassInfoA(nullptr, TOOLTIPS_CLASSA, &info) &&
                         GetClassInfoA(nullptr, PROGRESS_CLASSA, &info);
            _exit(!before && after ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CommonControls, TheLibraryLoadsByNameAndExportsItsEntryPoints)
{
    for (const char* name : {"comctl32.dll", "COMCTL32", "C:\\Windows\\System32\\ComCtl32.DLL"}) {
        SCOPED_TRACE(name);
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr);
        EXPECT_NE(GetProcAddress(module, "DllGetVersion"), nullptr);
        auto init = reinterpret_cast<BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*)>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "InitCommonControlsEx")));
        ASSERT_NE(init, nullptr);
        INITCOMMONCONTROLSEX lists{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
        EXPECT_TRUE(init(&lists));
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, "ImageList_Nothing"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        EXPECT_TRUE(FreeLibrary(module));
    }
}

struct VersionCase {
    const char* conf;  // platform.conf's text
    DWORD major, minor, build;
    bool sortArrows;  // what the program's check decides: version 6.0 or later
};

TEST(CommonControls, DllGetVersionReportsTheVersionPlatformConfChooses)
{
    const VersionCase cases[] = {
        {"", 6, 0, 0, true},
        {"common-controls = 5.82\n", 5, 82, 0, false},
        {"common-controls=5.80 # an older one\n", 5, 80, 0, false},
        {"common-controls = 6.10.7601\n", 6, 10, 7601, true},
        {"windows-version = 5.1.2600\ncommon-controls = 6.0\n", 6, 0, 0, true},
        // Not versions: the library stays what a current Windows has.
        {"common-controls = 5\n", 6, 0, 0, true},
        {"common-controls = 5.82x\n", 6, 0, 0, true},
        {"common-controls = .82\n", 6, 0, 0, true},
        {"common-controls = 5..82\n", 6, 0, 0, true},
        {"common-controls = 70000.1\n", 6, 0, 0, true},
        {"common-controls = 6.0.1.2\n", 6, 0, 0, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.conf);
        comctl_test::WritePlatformConf(c.conf);
        DLLGETVERSIONPROC getVersion = VersionExport();
        ASSERT_NE(getVersion, nullptr);
        DLLVERSIONINFO info{};
        info.cbSize = sizeof info;
        ASSERT_EQ(getVersion(&info), S_OK);
        EXPECT_EQ(info.dwMajorVersion, c.major);
        EXPECT_EQ(info.dwMinorVersion, c.minor);
        EXPECT_EQ(info.dwBuildNumber, c.build);
        EXPECT_EQ(info.dwPlatformID, static_cast<DWORD>(DLLVER_PLATFORM_NT));
        EXPECT_EQ(PackedVersion(info) >= 0x60000, c.sortArrows);
    }
}

TEST(CommonControls, DllGetVersionFillsTheLongerRecordAndRefusesOthers)
{
    comctl_test::WritePlatformConf("common-controls = 5.82.2900\n");
    DLLGETVERSIONPROC getVersion = VersionExport();
    ASSERT_NE(getVersion, nullptr);
    DLLVERSIONINFO2 info2{};
    info2.info1.cbSize = sizeof info2;
    info2.dwFlags = 0xFFFF;
    ASSERT_EQ(getVersion(&info2.info1), S_OK);
    EXPECT_EQ(info2.info1.dwMinorVersion, 82u);
    EXPECT_EQ(info2.dwFlags, 0u);
    EXPECT_EQ(info2.ullVersion, MAKEDLLVERULL(5, 82, 2900, 0));

    for (DWORD size :
         {DWORD{0}, DWORD{sizeof(DLLVERSIONINFO) - 4}, DWORD{sizeof(DLLVERSIONINFO) + 4}}) {
        DLLVERSIONINFO2 untouched{};
        untouched.info1.cbSize = size;
        EXPECT_EQ(getVersion(&untouched.info1), E_INVALIDARG) << size;
        EXPECT_EQ(untouched.info1.dwMajorVersion, 0u);
    }
    EXPECT_EQ(getVersion(nullptr), E_INVALIDARG);
}

}  // namespace
