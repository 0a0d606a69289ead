// The headless display: its screen (the top-level surfaces themselves, so the display
// needs no calls when windows change), the virtual mouse and keyboard that deliver raw
// input as real devices would, the speaker that counts beeps, the log of window-state
// calls, snapshots and the message pump the tests drive it with.
#include "platform/user32/HeadlessDisplay.h"

#include "platform/gdi32/ScreenResolution.h"
#include "platform/user32/Display.h"
#include "platform/user32/Input.h"
#include "platform/user32/SessionEnd.h"
#include "platform/user32/NotificationArea.h"
#include "platform/user32/Window.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

using namespace platform;

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

std::atomic<int> g_beeps{0};

constexpr size_t kKeptCalls = 256;
std::mutex g_callLock;
std::deque<headless::DisplayCall> g_calls;  // guarded by g_callLock

struct OpacityChange {
    HWND hwnd;
    BYTE alpha;
};
std::deque<OpacityChange> g_opacities;  // guarded by g_callLock

void RecordOpacity(HWND hwnd, BYTE alpha)
{
    std::lock_guard lock(g_callLock);
    g_opacities.push_back(OpacityChange{hwnd, alpha});
    if (g_opacities.size() > kKeptCalls)
        g_opacities.pop_front();
}

void RecordCall(const char* call, HWND hwnd)
{
    std::lock_guard lock(g_callLock);
    g_calls.push_back(headless::DisplayCall{call, hwnd});
    if (g_calls.size() > kKeptCalls)
        g_calls.pop_front();
}

// The screen's panel: a 30-pixel bar along the bottom until a test moves or removes it.
struct PanelState {
    bool present = true;
    UINT edge = ABE_BOTTOM;
    RECT rect{0, kScreenHeight - 30, kScreenWidth, kScreenHeight};
};
std::mutex g_panelLock;
PanelState g_panel;  // guarded by g_panelLock

std::atomic<int> g_dpi{0};  // set by a test; 0: the platform setting, else 96

// The screen is the surfaces themselves; the window-state calls are only logged.
class HeadlessDevice : public DisplayDevice {
public:
    const char* Name() const override { return "headless"; }
    SIZE ScreenSize() override { return SIZE{kScreenWidth, kScreenHeight}; }
    bool Panel(UINT* edge, RECT* rect) override
    {
        std::lock_guard lock(g_panelLock);
        if (!g_panel.present)
            return false;
        *edge = g_panel.edge;
        *rect = g_panel.rect;
        return true;
    }
    int Dpi() override
    {
        int set = g_dpi.load();
        return set != 0 ? set : startDpi_;
    }

private:
    // As on Windows, the resolution a session starts with stays until it ends.
    const int startDpi_ = ConfiguredDpi() != 0 ? ConfiguredDpi() : 96;
    void WindowMinimized(HWND hwnd) override { RecordCall("WindowMinimized", hwnd); }
    void ParentChanged(HWND hwnd) override { RecordCall("ParentChanged", hwnd); }
    void StyleChanged(HWND hwnd) override { RecordCall("StyleChanged", hwnd); }
    void IconChanged(HWND hwnd) override { RecordCall("IconChanged", hwnd); }
    void TextChanged(HWND hwnd) override { RecordCall("TextChanged", hwnd); }
    void ForegroundRequested(HWND hwnd) override { RecordCall("ForegroundRequested", hwnd); }
    void OpacityChanged(HWND hwnd, BYTE alpha) override { RecordOpacity(hwnd, alpha); }
    NotificationArea* Tray() override { return HeadlessTray(); }
};

UINT ButtonMessage(UINT vk, bool down)
{
    if (vk == VK_RBUTTON)
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
}

}  // namespace

namespace platform {

DisplayDevice* OpenHeadlessDisplay()
{
    return new HeadlessDevice();
}

}  // namespace platform

BOOL WINAPI MessageBeep(UINT)
{
    ++g_beeps;
    return TRUE;
}

namespace headless {

SIZE ScreenSize()
{
    return SIZE{kScreenWidth, kScreenHeight};
}

void MoveMouse(int x, int y)
{
    SetMousePosition(
        POINT{std::clamp(x, 0, kScreenWidth - 1), std::clamp(y, 0, kScreenHeight - 1)});
    DeliverInput(WM_MOUSEMOVE, 0);
}

void MouseButton(UINT vkButton, bool down)
{
    SetPhysicalKey(vkButton, down);
    DeliverInput(ButtonMessage(vkButton, down), 0);
}

void Click(int x, int y)
{
    MoveMouse(x, y);
    MouseButton(VK_LBUTTON, true);
    MouseButton(VK_LBUTTON, false);
}

void Wheel(int delta)
{
    DeliverInput(WM_MOUSEWHEEL, static_cast<WORD>(static_cast<short>(delta)));
}

void Key(UINT vk, bool down)
{
    DeliverInput(down ? WM_KEYDOWN : WM_KEYUP, vk);
}

void TypeCharacter(unsigned codePoint)
{
    DeliverInput(WM_KEYDOWN, VK_PACKET);
    DeliverInput(WM_CHAR, codePoint);
    DeliverInput(WM_KEYUP, VK_PACKET);
}

void PressKey(UINT vk)
{
    Key(vk, true);
    Key(vk, false);
}

void TypeText(const char* text)
{
    static const char kShifted[] = ")!@#$%^&*(";
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        UINT vk = 0;
        bool shift = false;
        if (c >= 'a' && c <= 'z') {
            vk = static_cast<UINT>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            vk = static_cast<UINT>(c);
            shift = true;
        } else if (c >= '0' && c <= '9') {
            vk = static_cast<UINT>(c);
        } else if (const char* s = strchr(kShifted, c); s != nullptr && c != '\0') {
            vk = static_cast<UINT>('0' + (s - kShifted));
            shift = true;
        } else {
            switch (c) {
            case ' ': vk = VK_SPACE; break;
            case '\n': vk = VK_RETURN; break;
            case '\t': vk = VK_TAB; break;
            case '.': vk = VK_OEM_PERIOD; break;
            case ',': vk = VK_OEM_COMMA; break;
            case '-': vk = VK_OEM_MINUS; break;
            case '\\': vk = VK_OEM_5; break;
            case '/': vk = VK_OEM_2; break;
            case ':':
                vk = VK_OEM_1;
                shift = true;
                break;
            case ';': vk = VK_OEM_1; break;
            case '|':
                vk = VK_OEM_5;
                shift = true;
                break;
            case '?':
                vk = VK_OEM_2;
                shift = true;
                break;
            case '_':
                vk = VK_OEM_MINUS;
                shift = true;
                break;
            case '<':
                vk = VK_OEM_COMMA;
                shift = true;
                break;
            case '>':
                vk = VK_OEM_PERIOD;
                shift = true;
                break;
            default: continue;
            }
        }
        if (shift)
            Key(VK_SHIFT, true);
        PressKey(vk);
        if (shift)
            Key(VK_SHIFT, false);
    }
}

bool Snapshot(HWND hwnd, const char* pngPath)
{
    PumpMessages();
    cairo_surface_t* crop = nullptr;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr)
            return false;
        Window* top = TopLevelOf(w);
        if (top->surface == nullptr)
            return false;
        POINT offset = OffsetInTopLevel(w);
        int width = std::max<LONG>(1, w->rect.right - w->rect.left);
        int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
        crop = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(crop);
        cairo_surface_flush(top->surface);
        cairo_set_source_surface(cr, top->surface, -offset.x, -offset.y);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    bool ok = cairo_surface_write_to_png(crop, pngPath) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(crop);
    return ok;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int BeepCount()
{
    return g_beeps.load();
}

std::vector<DisplayCall> DisplayCalls()
{
    std::lock_guard lock(g_callLock);
    return std::vector<DisplayCall>(g_calls.begin(), g_calls.end());
}

void ClearDisplayCalls()
{
    std::lock_guard lock(g_callLock);
    g_calls.clear();
}

std::vector<BYTE> Opacities(HWND hwnd)
{
    std::lock_guard lock(g_callLock);
    std::vector<BYTE> alphas;
    for (const OpacityChange& change : g_opacities) {
        if (change.hwnd == hwnd)
            alphas.push_back(change.alpha);
    }
    return alphas;
}

void ClearOpacities()
{
    std::lock_guard lock(g_callLock);
    g_opacities.clear();
}

bool EndSession(LPARAM reason)
{
    return platform::EndSession(reason);
}

void SetPanel(UINT edge, RECT rect)
{
    std::lock_guard lock(g_panelLock);
    g_panel = PanelState{true, edge, rect};
}

void RemovePanel()
{
    std::lock_guard lock(g_panelLock);
    g_panel.present = false;
}

void ResetPanel()
{
    std::lock_guard lock(g_panelLock);
    g_panel = PanelState{};
}

void SetDpi(int dpi)
{
    g_dpi = dpi;
}

}  // namespace headless
