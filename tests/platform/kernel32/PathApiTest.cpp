// kernel32's calls on names: GetFullPathNameA and its buffer rules, MoveFileExA with and
// without replacing (read-only, folder and held targets), MultiByteToWideChar on
// well-formed and ill-formed UTF-8, and opens of nodes that are not files (FIFOs,
// sockets, character devices) with GetFileType.
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testing_support::FileContents;
using testing_support::TempDir;
using testing_support::WindowsPath;
using testing_support::WriteTestFile;

TEST(GetFullPathName, FormsAndBufferSizes)
{
    TempDir temp;
    std::string folder = WindowsPath(temp.Path());
    std::string expected = folder + "\\t.img";
    std::string given = folder + "\\sub\\..\\t.img. ";
    DWORD needed = GetFullPathNameA(given.c_str(), 0, nullptr, nullptr);
    EXPECT_EQ(expected.size() + 1, needed) << "the size needed counts the terminator";
    std::vector<char> buffer(needed, 'x');
    EXPECT_EQ(needed, GetFullPathNameA(given.c_str(), needed - 1, buffer.data(), nullptr))
        << "one short of the terminator";
    EXPECT_EQ('x', buffer[0]) << "a short buffer is not written";
    LPSTR filePart = nullptr;
    EXPECT_EQ(expected.size(), GetFullPathNameA(given.c_str(), needed, buffer.data(), &filePart));
    EXPECT_EQ(expected, std::string(buffer.data()));
    ASSERT_NE(nullptr, filePart);
    EXPECT_EQ("t.img", std::string(filePart));

    char root[8];
    EXPECT_EQ(3u, GetFullPathNameA("z:/", sizeof(root), root, &filePart));
    EXPECT_EQ("z:\\", std::string(root));
    EXPECT_EQ(nullptr, filePart) << "a folder path ending in a backslash has no file part";

    // A Unix name that no Windows path carries fails rather than naming another file.
    std::string backslash = temp.File("back\\slash.img");
    EXPECT_EQ(0u, GetFullPathNameA(backslash.c_str(), sizeof(root), root, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
    EXPECT_EQ(0u, GetFullPathNameA(nullptr, sizeof(root), root, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

class MoveFileTest : public ::testing::Test {
protected:
    std::string Win(const std::string& name) { return WindowsPath(temp_.File(name)); }
    BOOL Move(const std::string& from, const std::string& to, DWORD flags)
    {
        return MoveFileExA(Win(from).c_str(), Win(to).c_str(), flags);
    }

    TempDir temp_;
};

TEST_F(MoveFileTest, ReplacesOnlyWhenAsked)
{
    WriteTestFile(temp_.File("new"), "new");
    WriteTestFile(temp_.File("old"), "old");
    EXPECT_FALSE(Move("new", "old", 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ("old", FileContents(temp_.File("old")));
    ASSERT_TRUE(Move("new", "old", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ("new", FileContents(temp_.File("old")));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Win("new").c_str()));
    ASSERT_TRUE(Move("old", "moved", 0)) << "a free name needs no flag";
    EXPECT_EQ("new", FileContents(temp_.File("moved")));
}

TEST_F(MoveFileTest, TargetsThatCannotBeReplaced)
{
    WriteTestFile(temp_.File("source"), "source");
    WriteTestFile(temp_.File("read-only"), "kept");
    ASSERT_EQ(0, chmod(temp_.File("read-only").c_str(), 0444));
    ASSERT_EQ(0, mkdir(temp_.File("folder").c_str(), 0755));
    WriteTestFile(temp_.File("held"), "kept");
    HANDLE holder =
        CreateFileA(Win("held").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    ASSERT_EQ(0, mkfifo(temp_.File("fifo").c_str(), 0644));
    struct Case {
        const char* target;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {"read-only", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"held", MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION},
        {"fifo", MOVEFILE_REPLACE_EXISTING, ERROR_CANT_ACCESS_FILE},
        {"free", MOVEFILE_COPY_ALLOWED, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Move("source", c.target, c.flags)) << c.target;
        EXPECT_EQ(c.error, GetLastError()) << c.target;
    }
    CloseHandle(holder);
    EXPECT_EQ("kept", FileContents(temp_.File("read-only")));
    EXPECT_EQ("kept", FileContents(temp_.File("held")));
    EXPECT_EQ("source", FileContents(temp_.File("source")));

    EXPECT_FALSE(Move("missing", "free", 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    HANDLE source = CreateFileA(Win("source").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(Move("source", "free", 0)) << "its holder does not share deletion";
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(source);
}

TEST(MultiByteToWideChar, WellFormedUtf8Only)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string lenient;  // without MB_ERR_INVALID_CHARS
        bool wellFormed;
    } cases[] = {
        {"ASCII", "a.img", u"a.img", true},
        {"two, three and four bytes", "\xC3\xA4\xE6\x98\xA0\xF0\x9F\x98\x80",
         u"\u00E4\u6620\U0001F600", true},
        {"the replacement character itself", "\xEF\xBF\xBD", u"\uFFFD", true},
        {"bytes that cannot lead", "bad\xFF\xFE.img", u"bad\uFFFD\uFFFD.img", false},
        {"an overlong slash",
         "a\xC0\xAF"
         "b",
         u"a\uFFFD\uFFFDb", false},
        {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
        {"a surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"a sequence cut short",
         "\xE6\x98"
         "x",
         u"\uFFFDx", false},
        {"a sequence cut by the end", "x\xF0\x9F\x98", u"x\uFFFD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int length = static_cast<int>(c.bytes.size());
        WCHAR wide[32];
        int strict =
            MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c.bytes.data(), length, wide, 32);
        if (c.wellFormed) {
            EXPECT_EQ(std::u16string(wide, static_cast<size_t>(strict)), c.lenient);
        } else {
            EXPECT_EQ(0, strict);
            EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
        }
        int lenient = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), length, wide, 32);
        EXPECT_EQ(c.lenient, std::u16string(wide, static_cast<size_t>(lenient)));
        EXPECT_EQ(lenient, MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), length, nullptr, 0));
    }
}

TEST(MultiByteToWideChar, SizesAndArguments)
{
    WCHAR wide[8];
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0)) << "with the terminator";
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 8));
    EXPECT_EQ(u'\0', wide[3]);
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", -1, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(1252, 0, "abc", -1, wide, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// A node without data of its own cannot be opened as a file, and the open says so at
// once instead of waiting for a peer; a character device opens and says what it is.
TEST(SpecialFiles, FifosAndSocketsAreRefusedAtOnce)
{
    TempDir temp;
    std::string fifo = temp.File("p.img");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::string socketPath = temp.File("s.img");
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 1));
    auto started = std::chrono::steady_clock::now();
    for (const std::string& path : {fifo, socketPath}) {
        for (DWORD access :
             {DWORD(GENERIC_READ), DWORD(GENERIC_WRITE), DWORD(GENERIC_READ | GENERIC_WRITE)}) {
            for (DWORD disposition :
                 {DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS)}) {
                SCOPED_TRACE(testing::Message() << path << " access " << std::hex << access
                                                << " disposition " << disposition);
                HANDLE h = CreateFileA(WindowsPath(path).c_str(), access, FILE_SHARE_READ, nullptr,
                                       disposition, 0, nullptr);
                EXPECT_EQ(INVALID_HANDLE_VALUE, h);
                EXPECT_EQ(static_cast<DWORD>(ERROR_CANT_ACCESS_FILE), GetLastError());
            }
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
        << "no open waited for a peer";
    close(listener);
    struct stat info;
    EXPECT_EQ(0, stat(fifo.c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "a refused CREATE_ALWAYS leaves the node";

    HANDLE null =
        CreateFileA("/dev/null", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, null);
    EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_CHAR), GetFileType(null));
    CloseHandle(null);
    std::string file = temp.File("f.img");
    WriteTestFile(file, "x");
    HANDLE regular = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_DISK), GetFileType(regular));
    CloseHandle(regular);
    EXPECT_EQ(static_cast<DWORD>(FILE_TYPE_UNKNOWN), GetFileType(regular));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

}  // namespace
