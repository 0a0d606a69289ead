// What the toolkit's tests share: the common controls' test helpers (platform.conf,
// clicks at client points, snapshots read back pixel by pixel), the class library set
// up for a test, a pump of the thread's messages, and a program that records the
// arguments it was started with, for the links to open.
#pragma once

#include <afxwin.h>

#include "tests/platform/comctl32/ControlTestSupport.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace toolkit_test {

using comctl_test::ClickAt;
using comctl_test::Dark;
using comctl_test::Snapshot;
using comctl_test::WritePlatformConf;

// The class library and the common controls' classes, which the dialogs' templates name.
inline void InitApplication()
{
    AfxWinInit(AfxGetInstanceHandle(), nullptr, const_cast<LPTSTR>(""), SW_SHOWNORMAL);
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&classes);
}

// Runs what is ready on this thread, posted messages and paints included.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A program that writes its arguments, one a line, to a file beside it.
class RecordingProgram {
public:
    RecordingProgram()
    {
        testing_support::WriteTestFile(
            Path(), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; "
                    "done > '" +
                        Record() + ".part' && mv '" + Record() + ".part' '" + Record() + "'\n");
        chmod(Path().c_str(), 0755);
    }
    std::string Path() const { return dir_.File("record.sh"); }
    std::string Record() const { return dir_.File("arguments"); }
    // The arguments it was started with; empty when it was not started within a few
    // seconds.
    std::vector<std::string> Arguments() const
    {
        struct stat info {};
        for (int i = 0; i < 500 && stat(Record().c_str(), &info) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::string all = testing_support::FileContents(Record());
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\n', start);
            lines.push_back(all.substr(start, end - start));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }
    bool Started() const
    {
        struct stat info {};
        return stat(Record().c_str(), &info) == 0;
    }

private:
    testing_support::TempDir dir_;
};

}  // namespace toolkit_test
