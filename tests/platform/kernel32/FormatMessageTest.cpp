// FormatMessageA with system texts: allocated and caller buffers, unknown codes and
// languages, as the error-message composition relies on them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const DWORD kSystemFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;

std::string SystemText(DWORD code, DWORD* length)
{
    LPSTR buffer = nullptr;
    *length = FormatMessageA(kSystemFlags, nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0,
                             nullptr);
    std::string text = buffer ? std::string(buffer) : std::string();
    LocalFree(buffer);
    return text;
}

TEST(FormatMessage, SystemTextsEndInALineBreak)
{
    struct Case {
        DWORD code;
        const char* text;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process.\r\n"},
        {ERROR_NEGATIVE_SEEK,
         "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
        {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running.\r\n"},
    };
    for (const Case& c : cases) {
        DWORD length = 0;
        EXPECT_EQ(c.text, SystemText(c.code, &length)) << c.code;
        EXPECT_EQ(strlen(c.text), length);
    }
}

TEST(FormatMessage, UnknownCodesAndLanguagesGiveNothing)
{
    DWORD length = 1;
    EXPECT_EQ("", SystemText(0x0000BEEF, &length));
    EXPECT_EQ(0u, length);
    EXPECT_EQ(static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND), GetLastError());

    LPSTR buffer = nullptr;
    EXPECT_EQ(0u, FormatMessageA(kSystemFlags, nullptr, ERROR_ACCESS_DENIED, 0x0407,
                                 reinterpret_cast<LPSTR>(&buffer), 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND), GetLastError());
}

TEST(FormatMessage, CallerBuffersMustHoldTheText)
{
    char small[8];
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    EXPECT_EQ(
        0u, FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0, small, sizeof(small), nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    char large[64];
    EXPECT_EQ(
        19u, FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0, large, sizeof(large), nullptr));
    EXPECT_STREQ("Access is denied.\r\n", large);
}

}  // namespace
