// Image names through quillonctl analyze, mount, read and create as a user runs them:
// the file the driver serves is the file the analysis read, whatever the path's form;
// names the driver would convert into another name, Unix names that no Windows path
// carries, and nodes that are no files (a FIFO) are refused with a message, promptly.
#include "platform/ntdll/DosPath.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::FileContents;
using testing_support::ProcessResult;
using testing_support::TempDir;
using testing_support::WindowsPath;
using testing_support::WriteTestFile;

// A hang is a failure of its own: the run is killed after a generous limit and then
// shows as status 137.
ProcessResult Ctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"/usr/bin/timeout", "-s", "KILL", "60", QUILLONCTL_PATH});
    return testing_support::RunProgram(arguments);
}

// 64 kB of bytes that say which file they came from.
std::string Contents(char tag)
{
    std::string bytes(64 << 10, tag);
    for (size_t i = 0; i < bytes.size(); i += 512)
        bytes[i + 1] = static_cast<char>(i >> 9);
    return bytes;
}

std::string Json(const std::string& text)
{
    std::string json;
    for (char c : text)
        json += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return json;
}

// Runs with the current folder in folder, for relative paths, and goes back after.
class InFolder {
public:
    explicit InFolder(const std::string& folder)
    {
        EXPECT_NE(nullptr, getcwd(saved_, sizeof(saved_)));
        EXPECT_EQ(0, chdir(folder.c_str()));
    }
    ~InFolder() { EXPECT_EQ(0, chdir(saved_)); }

private:
    char saved_[4096];
};

class ImageNamesCli : public ::testing::Test {
protected:
    void TearDown() override { Ctl({"stop"}); }

    testing_support::PrivateRuntime runtime_;
    TempDir temp_;
};

// The driver converts the name to Unicode; an ill-formed name would turn into one with
// replacement characters, and the drive would serve that other file, read-write.
TEST_F(ImageNamesCli, ANameTheDriverWouldConvertIsRefused)
{
    std::string bad = temp_.File("bad\xFF\xFE.img");
    std::string lookalike = temp_.File("bad\xEF\xBF\xBD\xEF\xBF\xBD.img");
    WriteTestFile(bad, Contents('A'));
    WriteTestFile(lookalike, Contents('B'));
    std::string message =
        "The name of " + WindowsPath(bad) +
        " cannot be passed to the driver unchanged.\n\nNo mapping for the Unicode "
        "character exists in the target multi-byte code page. (error: 0x00000459)\n";

    ProcessResult analyzed = Ctl({"analyze", bad});
    EXPECT_EQ(1, analyzed.status);
    EXPECT_EQ("", analyzed.out);
    EXPECT_EQ(message, analyzed.err);
    ProcessResult mounted = Ctl({"mount", "E:", bad});
    EXPECT_EQ(1, mounted.status);
    EXPECT_EQ(message, mounted.err);
    EXPECT_EQ("", Ctl({"list"}).out) << "no drive serves the other file";

    // The other file, by its own well-formed name, mounts and serves its own bytes.
    ASSERT_EQ(0, Ctl({"mount", "E:", lookalike}).status);
    EXPECT_EQ(Contents('B').substr(0, 4096), Ctl({"read", "E:", "0", "4096"}).out);
    EXPECT_EQ(0, Ctl({"unmount", "E:"}).status);
}

// Windows opens "t.img." as t.img; the record names t.img, so the drive serves the file
// the analysis read and not the other file named "t.img." on Linux.
TEST_F(ImageNamesCli, ATrailingDotServesTheFileThatWasAnalysed)
{
    std::string plain = temp_.File("t.img");
    WriteTestFile(plain, Contents('A'));
    WriteTestFile(plain + ".", Contents('B') + Contents('B'));
    std::string windows = WindowsPath(plain);

    ProcessResult analyzed = Ctl({"analyze", windows + "."});
    ASSERT_EQ(0, analyzed.status) << analyzed.err;
    EXPECT_EQ("{\"FileName\":\"" + Json("\\??\\" + windows) +
                  "\",\"ImageOffset\":0,\"DiskLength\":65536," +
                  "\"ReadOnly\":0,\"DriveKind\":1,\"PartitionType\":0}\n",
              analyzed.out);
    ProcessResult mounted = Ctl({"mount", "F:", windows + "."});
    ASSERT_EQ(0, mounted.status) << mounted.err;
    ProcessResult read = Ctl({"read", "F:"});
    EXPECT_EQ(0, read.status) << read.err;
    EXPECT_TRUE(read.out == Contents('A'))
        << "served " << read.out.size() << " bytes of " << (read.out.empty() ? '?' : read.out[0]);
    EXPECT_EQ(0, Ctl({"unmount", "F:"}).status);
}

// A FIFO would hold the open until a writer comes: analyze and mount say at once that
// it cannot be opened. A folder and a character device are refused too.
TEST_F(ImageNamesCli, NodesThatAreNoFilesAreRefusedPromptly)
{
    std::string fifo = temp_.File("p.img");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::string fifoMessage =
        "Failed to open " + WindowsPath(fifo) +
        ".\n\nThe file cannot be accessed by the system. (error: 0x00000780)\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"analyze", fifo}, fifoMessage},
        {{"mount", "G:", fifo}, fifoMessage},
        {{"analyze", temp_.Path()},
         "Failed to open " + WindowsPath(temp_.Path()) +
             ".\n\nAccess is denied. (error: 0x00000005)\n"},
        {{"mount", "G:", "/dev/zero"}, "Z:\\dev\\zero is a device, not an image file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        ProcessResult result = Ctl(c.arguments);
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(c.message, result.err);
    }
    EXPECT_EQ("", Ctl({"list"}).out);
}

// The forms a path takes on the command line. A Unix path keeps its backslashes as
// characters: names/back\slash.img is not names/back/slash.img, and since no Windows
// path can name it, it is refused; the same for names Windows would trim or refuses.
TEST_F(ImageNamesCli, PathFormsOfAnalyzeAndCreate)
{
    ASSERT_EQ(0, mkdir(temp_.File("names").c_str(), 0755));
    ASSERT_EQ(0, mkdir(temp_.File("names/back").c_str(), 0755));
    std::string nested = temp_.File("names/back/slash.img");
    std::string literal = temp_.File("names/back\\slash.img");
    WriteTestFile(nested, Contents('N'));
    WriteTestFile(literal, Contents('L') + Contents('L'));
    WriteTestFile(temp_.File("names/t.img."), Contents('D'));
    WriteTestFile(temp_.File("names/a:b.img"), Contents('C'));
    std::string nestedJson = Json("\\??\\" + WindowsPath(nested));
    InFolder here(temp_.Path());

    struct Case {
        std::string argument;
        std::string fileName;  // empty: refused with the message
        std::string message;
    } cases[] = {
        {"names/back/slash.img", nestedJson, ""},
        {"./names/x/../back/slash.img", nestedJson, ""},
        {nested, nestedJson, ""},
        {WindowsPath(nested), nestedJson, ""},
        {"Z:" + nested, nestedJson, ""},
        {WindowsPath(temp_.Path()) + "\\names\\back\\slash.img.", nestedJson, ""},
        {"names/back\\slash.img", "",
         "quillonctl: names/back\\slash.img cannot be written as a Windows path: its name "
         "\"back\\slash.img\" holds a backslash.\n"},
        {literal, "",
         "quillonctl: " + literal +
             " cannot be written as a Windows path: its name "
             "\"back\\slash.img\" holds a backslash.\n"},
        {"names/t.img.", "",
         "quillonctl: names/t.img. cannot be written as a Windows path: its name \"t.img.\" "
         "ends in a dot or a space.\n"},
        {"names/a:b.img", "",
         "quillonctl: names/a:b.img cannot be written as a Windows path: its name \"a:b.img\" "
         "holds a character that Windows does not allow in names.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        ProcessResult analyzed = Ctl({"analyze", c.argument});
        if (c.fileName.empty()) {
            EXPECT_EQ(1, analyzed.status);
            EXPECT_EQ("", analyzed.out);
            EXPECT_EQ(c.message, analyzed.err);
            ProcessResult created = Ctl({"create", "--yes", c.argument, "1", "MB"});
            EXPECT_EQ(1, created.status);
            EXPECT_EQ(c.message, created.err) << "refused before any question";
        } else {
            EXPECT_EQ(0, analyzed.status) << analyzed.err;
            EXPECT_EQ(0u, analyzed.out.find("{\"FileName\":\"" + c.fileName + "\","))
                << analyzed.out;
        }
    }
    EXPECT_EQ(Contents('N'), FileContents(nested)) << "no create replaced the other file";
    EXPECT_EQ(Contents('L') + Contents('L'), FileContents(literal));
    EXPECT_EQ(Contents('D'), FileContents(temp_.File("names/t.img.")));

    ProcessResult created = Ctl({"create", "--yes", "names/back/slash.img", "1", "MB"});
    EXPECT_EQ(0, created.status) << created.err;
    EXPECT_EQ(1u << 20, FileContents(nested).size()) << "a plain relative path names its file";
    EXPECT_EQ(Contents('L') + Contents('L'), FileContents(literal));
}

}  // namespace
