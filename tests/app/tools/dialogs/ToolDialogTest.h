// The fixture of the create and shrink dialog tests: the class library set up on the
// headless display, the scripted application, the message box answerer, a folder of
// the test's own, and what the tests read back from disk and the registry.
#pragma once

#include "tests/app/tools/dialogs/DialogScript.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tools_dialogs_test {

class ToolDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The modal run, checking that the script ran to its end.
    INT_PTR Run(CDialog& dialog);

    // Writes the file and gives its Windows path.
    std::string Image(const std::string& name, const std::string& contents);

    CScriptApp app;
    testing_support::TempDir dir;
    std::unique_ptr<CBoxAnswerer> answerer;
    DWORD uiThread = 0;
};

// Bytes the file occupies on disk.
ULONGLONG AllocatedBytes(const std::string& unixPath);
ULONGLONG FileSize(const std::string& unixPath);
// The history values "Image File0", "Image File1", ... of the key below
// HKEY_CURRENT_USER\Software\Halvorsk\Quillon\Settings, up to the first empty or missing
// one.
std::vector<std::string> StoredHistory(const char* keyName);
void StoreHistory(const char* keyName, const std::vector<std::string>& paths);

}  // namespace tools_dialogs_test
