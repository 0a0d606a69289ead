// A small program with one top-level window for the tests of windows across processes.
// It prints "ready <window> <ping message> <pid>" once its window exists, then a line for
// what other processes make its window do, straight to standard output (unbuffered):
// WM_COPYDATA (its dwData, cbData and, when short, its bytes in hexadecimal), the registered
// message "QuillonPeerPing" and posted messages. Its window also hangs, sends back to another
// window, minimises itself, opens an owned pop-up and activates a window of its own that
// it does not own and shows a modal message box when asked (the kPeer* messages).
#include <windows.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT kPeerHang = WM_USER + 1;      // never returns (the test kills the peer)
constexpr UINT kPeerCallBack = WM_USER + 2;  // sends kPeerCalledBack(lParam) to wParam
constexpr UINT kPeerCalledBack = WM_USER + 3;
constexpr UINT kPeerPosted = WM_USER + 4;         // says "posted <wParam>"
constexpr UINT kPeerMinimize = WM_USER + 5;       // minimises the window
constexpr UINT kPeerForeground = WM_USER + 6;     // returns GetForegroundWindow()
constexpr UINT kPeerOpenPopup = WM_USER + 7;      // opens an owned pop-up, returns it
constexpr UINT kPeerActivateOther = WM_USER + 8;  // activates a window it owns not
constexpr UINT kPeerModal = WM_USER + 9;          // (posted) shows a message box

UINT g_ping = 0;

void Say(const std::string& line)
{
    std::string text = line + "\n";
    (void)!write(STDOUT_FILENO, text.data(), text.size());
}

std::string Hex(const void* data, size_t length)
{
    if (data == nullptr)
        return "-";
    std::string text;
    char digits[3];
    for (size_t i = 0; i < length; ++i) {
        snprintf(digits, sizeof digits, "%02x", static_cast<const unsigned char*>(data)[i]);
        text += digits;
    }
    return text.empty() ? "=" : text;
}

// Says what came (the bytes of a short block) and answers the bytes' FNV-1a hash, so
// that a sender tells a block that crossed whole from one that did not.
LRESULT OnCopyData(const COPYDATASTRUCT* copy)
{
    Say("copydata " + std::to_string(copy->dwData) + " " + std::to_string(copy->cbData) + " " +
        (copy->cbData <= 64 ? Hex(copy->lpData, copy->cbData) : std::string("...")));
    uint32_t hash = 2166136261u;
    for (DWORD i = 0; i < copy->cbData; ++i)
        hash = (hash ^ static_cast<const unsigned char*>(copy->lpData)[i]) * 16777619u;
    return static_cast<LRESULT>(hash);
}

HWND OpenPopup(HWND owner)
{
    HWND popup = CreateWindowExA(0, "QuillonPeerWindow", "Peer popup", WS_POPUP | WS_VISIBLE, 50,
                                 50, 120, 80, owner, nullptr, nullptr, nullptr);
    SetActiveWindow(popup);
    return popup;
}

LRESULT CALLBACK PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_ping && g_ping != 0) {
        Say("ping " + std::to_string(wParam));
        return static_cast<LRESULT>(wParam * 3);
    }
    switch (message) {
    case WM_COPYDATA: return OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case kPeerHang:
        Say("hanging");
        for (;;)
            pause();
    case kPeerCallBack:
        return SendMessageA(reinterpret_cast<HWND>(wParam), kPeerCalledBack, 0, lParam) + 1;
    case kPeerPosted: Say("posted " + std::to_string(wParam)); return 0;
    case kPeerMinimize: ShowWindow(hwnd, SW_MINIMIZE); return IsIconic(hwnd);
    case kPeerForeground: return reinterpret_cast<LRESULT>(GetForegroundWindow());
    case kPeerOpenPopup: return reinterpret_cast<LRESULT>(OpenPopup(hwnd));
    case kPeerActivateOther: {
        HWND other =
            CreateWindowExA(0, "QuillonPeerWindow", "Peer other", WS_OVERLAPPED | WS_VISIBLE, 60,
                            60, 100, 80, nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(other);
        return reinterpret_cast<LRESULT>(other);
    }
    case kPeerModal:
        Say("modal");
        Say("modal ended " + std::to_string(MessageBoxA(hwnd, "Modal", "Peer", MB_OK)));
        return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* title = argc > 1 ? argv[1] : "Window peer";
    WNDCLASSA wc{};
    wc.lpfnWndProc = PeerProc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "QuillonPeerWindow";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "QuillonPeerWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr)
        return 2;
    g_ping = RegisterWindowMessageA("QuillonPeerPing");
    char ready[96];
    snprintf(ready, sizeof ready, "ready %lx %x %d",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)), g_ping, getpid());
    Say(ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
