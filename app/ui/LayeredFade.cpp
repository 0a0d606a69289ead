// The drag translucency of the dialogs: the process-wide fade values and the two fade
// threads. Every fade started takes the next number on the user-interface thread; a
// thread first counts itself as running in its direction, then waits until no thread of
// the other direction and no other thread of its own runs, and its loop looks before
// every step whether a newer fade was started, and stops then. Starting a fade thus ends
// the one before it, and only the newest fade writes the window's alpha. A thread that is
// overtaken while it still waits leaves without a step, so two fades started at almost
// the same time never wait for each other.
#include "app/ui/LayeredFade.h"

#include "app/ui/DialogSettings.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr WPARAM kCaptionMove = SC_MOVE | HTCAPTION;  // a move started by a caption drag

// Set by Enable; read by the fade threads.
std::atomic<int> g_normalAlpha{0};
std::atomic<int> g_movingAlpha{0};
std::atomic<int> g_stepDelay{0};
// Written by whichever fade thread runs; read by Observe on the user-interface thread.
std::atomic<int> g_currentAlpha{0};
// How many fade threads of each direction run (raised first thing, lowered last).
std::atomic<int> g_fadingToMoving{0};
std::atomic<int> g_fadingToNormal{0};
// The number of the latest fade started (by Observe, on the user-interface thread); a
// thread whose number is no longer the latest has been overtaken.
std::atomic<unsigned> g_fadeGeneration{0};

// What a fade thread is started with: its window and its number.
struct FadeRequest {
    HWND window;
    unsigned generation;
};

int ClampAlpha(int alpha)
{
    return std::clamp(alpha, 0, 255);
}

// One direction of the fade: its own running count, the other's, the sign of its steps
// and its end.
struct FadeDirection {
    std::atomic<int>& own;
    std::atomic<int>& other;
    float sign;                  // -1 towards the moving alpha, +1 back to normal
    bool (*reached)(int alpha);  // the fade's end
    bool (*needed)(int alpha);   // the fade has anything to do at all
};

bool AtOrBelowMoving(int alpha)
{
    return alpha <= g_movingAlpha.load();
}

bool AboveMoving(int alpha)
{
    return alpha > g_movingAlpha.load();
}

bool AtOrAboveNormal(int alpha)
{
    return alpha >= g_normalAlpha.load();
}

bool BelowNormal(int alpha)
{
    return alpha < g_normalAlpha.load();
}

const FadeDirection kToMoving{g_fadingToMoving, g_fadingToNormal, -1.0f, AtOrBelowMoving,
                              AboveMoving};
const FadeDirection kToNormal{g_fadingToNormal, g_fadingToMoving, +1.0f, AtOrAboveNormal,
                              BelowNormal};

// Waits until no thread of the other direction and no other of this one runs (each stops
// at its next step once overtaken); false when a newer fade overtook this one meanwhile.
bool WaitForTurn(const FadeDirection& fade, unsigned generation)
{
    while (fade.other.load() > 0 || fade.own.load() > 1) {
        if (g_fadeGeneration.load() != generation)
            return false;
        Sleep(1);
    }
    return g_fadeGeneration.load() == generation;
}

bool StillWanted(const FadeDirection& fade, unsigned generation)
{
    return fade.other.load() == 0 && g_fadeGeneration.load() == generation;
}

void RunFade(const FadeDirection& fade, HWND hWnd, unsigned generation)
{
    fade.own.fetch_add(1);
    if (WaitForTurn(fade, generation)) {
        float step = static_cast<float>(g_normalAlpha.load() - g_movingAlpha.load()) * 0.1f;
        int alpha = ClampAlpha(g_currentAlpha.load());
        g_currentAlpha.store(alpha);
        float x = static_cast<float>(alpha) + fade.sign * step;
        if (fade.needed(alpha)) {
            while (StillWanted(fade, generation)) {
                alpha = ClampAlpha(static_cast<int>(x + 0.5f));
                g_currentAlpha.store(alpha);
                Sleep(static_cast<DWORD>(g_stepDelay.load()));
                SetLayeredWindowAttributes(hWnd, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
                x += fade.sign * step;
                if (fade.reached(alpha))
                    break;
            }
        }
    }
    fade.own.fetch_sub(1);
}

template <const FadeDirection& fade> UINT FadeThread(LPVOID pParam)
{
    auto* request = static_cast<FadeRequest*>(pParam);
    RunFade(fade, request->window, request->generation);
    delete request;
    return 0;
}

// Starts a fade as the newest one; the fade before it stops at its next step.
void StartFade(AFX_THREADPROC thread, HWND hWnd)
{
    auto* request = new FadeRequest{hWnd, g_fadeGeneration.fetch_add(1) + 1};
    if (AfxBeginThread(thread, request) == nullptr)
        delete request;
}

}  // namespace

// The running counts are not cleared here: they belong to fade threads that may still
// run for another dialog.
LayeredFade::LayeredFade() : m_captionPressed(FALSE) {}

LayeredFade::~LayeredFade() = default;

void LayeredFade::Enable(CWnd* pWnd, int movingAlpha, int normalAlpha, int stepDelay)
{
    if (!g_AlphaSwitch)
        return;
    HMODULE user32 = LoadLibraryA("USER32.DLL");
    if (user32 == nullptr || GetProcAddress(user32, "SetLayeredWindowAttributes") == nullptr) {
        g_AlphaSwitch = FALSE;
        return;
    }
    g_movingAlpha.store(movingAlpha);
    g_stepDelay.store(stepDelay);
    g_normalAlpha.store(normalAlpha);
    g_currentAlpha.store(normalAlpha);
    pWnd->ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(pWnd->m_hWnd, 0, static_cast<BYTE>(normalAlpha), LWA_ALPHA);
}

void LayeredFade::Observe(CWnd* pWnd, UINT message, WPARAM wParam)
{
    if (!g_AlphaSwitch)
        return;
    switch (message) {
    case WM_NCLBUTTONDOWN: m_captionPressed = TRUE; break;
    case WM_SYSCOMMAND:
        if (wParam == kCaptionMove && m_captionPressed)
            StartFade(FadeThread<kToMoving>, pWnd->m_hWnd);
        break;
    case WM_SETCURSOR:
        if (m_captionPressed) {
            m_captionPressed = FALSE;
            if (g_currentAlpha.load() < g_normalAlpha.load())
                StartFade(FadeThread<kToNormal>, pWnd->m_hWnd);
        }
        break;
    default: break;
    }
}

int LayeredFade::CurrentAlpha()
{
    return g_currentAlpha.load();
}

BOOL LayeredFade::Fading()
{
    return g_fadingToMoving.load() > 0 || g_fadingToNormal.load() > 0;
}
