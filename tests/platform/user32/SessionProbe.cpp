// A small program with one top-level window, for the tests of the session's end and of
// settings changes: it prints "ready <display>" once its window shows, then one line per
// WM_QUERYENDSESSION, WM_ENDSESSION and WM_SETTINGCHANGE its window receives, straight
// to standard output (unbuffered, so nothing is lost when the process is ended). With
// the argument "refuse" it answers WM_QUERYENDSESSION with FALSE.
#include "platform/user32/Display.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool g_refuse = false;

void Say(const std::string& line)
{
    std::string text = line + "\n";
    (void)!write(STDOUT_FILENO, text.data(), text.size());
}

std::string Hex(LPARAM value)
{
    char text[32];
    snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
        Say("WM_QUERYENDSESSION " + Hex(lParam));
        return g_refuse ? FALSE : TRUE;
    case WM_ENDSESSION:
        Say("WM_ENDSESSION " + std::to_string(wParam) + " " + Hex(lParam));
        return 0;
    case WM_SETTINGCHANGE:
        Say(std::string("WM_SETTINGCHANGE ") +
            (lParam != 0 ? reinterpret_cast<const char*>(lParam) : "(null)"));
        return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    g_refuse = argc > 1 && strcmp(argv[1], "refuse") == 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "SessionProbe";
    RegisterClassA(&wc);
    HWND hwnd =
        CreateWindowExA(0, "SessionProbe", "Session probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                        100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr)
        return 2;
    UpdateWindow(hwnd);
    Say(std::string("ready ") + CurrentDisplay().Name());
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
