// The logging window classes and the one log their procedure records into.
#include "tests/support/LoggingWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace testing_support {
namespace {

MessageLog* g_recording = nullptr;  // the log of the innermost ScopedRecording

LRESULT CALLBACK LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_recording != nullptr)
        g_recording->Record(hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string RegisterLoggingClass(UINT classStyle)
{
    std::string name = "QuillonLoggingWindow" + std::to_string(classStyle);
    WNDCLASSA wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = name.c_str();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    if (RegisterClassA(&wc) == 0)
        ADD_FAILURE() << "RegisterClassA(" << name << ") failed with error " << GetLastError();
    return name;
}

}  // namespace

const char* LoggingClass(UINT classStyle)
{
    static std::map<UINT, std::string> registered;
    auto found = registered.find(classStyle);
    if (found == registered.end())
        found = registered.emplace(classStyle, RegisterLoggingClass(classStyle)).first;
    return found->second.c_str();
}

ScopedRecording::ScopedRecording(MessageLog& log) : outer_(g_recording)
{
    g_recording = &log;
}

ScopedRecording::~ScopedRecording()
{
    g_recording = outer_;
}

}  // namespace testing_support
