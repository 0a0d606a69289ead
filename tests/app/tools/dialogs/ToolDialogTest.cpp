// The fixture of the create and shrink dialog tests.
#include "tests/app/tools/dialogs/ToolDialogTest.h"

#include "app/core/RegistryKey.h"

#include <commctrl.h>

#include <sys/stat.h>

namespace tools_dialogs_test {

namespace {

// The %s takes the name of a history's key, so StoreHistory and StoredHistory reach the same key
// when given the same keyName.
const char kSettingsKey[] = "Software\\Halvorsk\\Quillon\\Settings\\%s";

}  // namespace

void ToolDialogTest::SetUp()
{
    AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    // The program registers the common controls' classes at its start.
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
    answerer = std::make_unique<CBoxAnswerer>();
    uiThread = ::GetCurrentThreadId();
}

void ToolDialogTest::TearDown()
{
    answerer.reset();
    // The application object must not keep a pointer to a dialog of the finished test.
    app.m_pMainWnd = nullptr;
    MSG msg;
    // Takes any leftover quit message out of this thread's queue; a later test's modal loop would
    // otherwise end on it at once.
    while (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    CWnd::DeleteTempMap();
}

INT_PTR ToolDialogTest::Run(CDialog& dialog)
{
    INT_PTR result = dialog.DoModal();
    EXPECT_TRUE(app.Done()) << "the script did not run to its end";
    return result;
}

std::string ToolDialogTest::Image(const std::string& name, const std::string& contents)
{
    std::string unixPath = dir.File(name);
    testing_support::WriteTestFile(unixPath, contents);
    return testing_support::WindowsPath(unixPath);
}

ULONGLONG AllocatedBytes(const std::string& unixPath)
{
    struct stat info;
    // st_blocks counts units of 512 bytes, so 8 blocks give 4096. A sparse file can therefore
    // report less than its length. A missing file gives 0.
    return stat(unixPath.c_str(), &info) == 0 ? static_cast<ULONGLONG>(info.st_blocks) * 512 : 0;
}

ULONGLONG FileSize(const std::string& unixPath)
{
    struct stat info;
    // A missing file gives the largest value rather than 0, which keeps it apart from an empty
    // file.
    return stat(unixPath.c_str(), &info) == 0 ? static_cast<ULONGLONG>(info.st_size) : ~0ULL;
}

std::vector<std::string> StoredHistory(const char* keyName)
{
    std::vector<std::string> paths;
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kSettingsKey, keyName) != ERROR_SUCCESS)
        return paths;
    for (int index = 0;; ++index) {
        std::string path;
        std::string name = "Image File" + std::to_string(index);
        key.ReadString(name.c_str(), path, "");
        if (path.empty())
            break;
        paths.push_back(path);
    }
    key.Close();
    return paths;
}

void StoreHistory(const char* keyName, const std::vector<std::string>& paths)
{
    RegistryKey key;
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kSettingsKey, keyName), ERROR_SUCCESS);
    // Runs one step past the last path to write the terminator: two paths fill values 0 and 1 and
    // leave value 2 empty, so StoredHistory stops there even if a longer history stood in the key.
    // An empty list writes just an empty value 0.
    for (size_t index = 0; index <= paths.size(); ++index) {
        std::string name = "Image File" + std::to_string(index);
        key.WriteString(name.c_str(), index < paths.size() ? paths[index].c_str() : "");
    }
    key.Close();
}

}  // namespace tools_dialogs_test
