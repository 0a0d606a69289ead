// A window class whose procedure records every message it receives, with the window it
// went to, so a test can compare the messages a call produces with a table. Windows of
// the class otherwise behave as DefWindowProcA makes them.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace testlog {

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Logged>*& Recording()
{
    static std::vector<Logged>* recording = nullptr;
    return recording;
}

inline LRESULT CALLBACK LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Recording() != nullptr)
        Recording()->push_back(Logged{hwnd, message, wParam, lParam});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The logging class of a class style, registered on first use.
inline const char* LoggingClass(UINT classStyle = 0)
{
    static std::map<UINT, std::string> names;
    auto found = names.find(classStyle);
    if (found != names.end())
        return found->second.c_str();
    std::string& name = names[classStyle];
    name = "QuillonLoggingWindow" + std::to_string(classStyle);
    WNDCLASSA wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = name.c_str();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    return name.c_str();
}

// Records the messages of the windows of the logging class while it lives.
class MessageLog {
  public:
    MessageLog() { Recording() = &log_; }
    ~MessageLog() { Recording() = nullptr; }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // The recorded messages that are among `only`, in the order they arrived.
    std::vector<Logged> Only(const std::vector<UINT>& only) const
    {
        std::vector<Logged> kept;
        for (const Logged& entry : log_)
            for (UINT wanted : only)
                if (entry.message == wanted)
                    kept.push_back(entry);
        return kept;
    }

  private:
    std::vector<Logged> log_;
};

} // namespace testlog
