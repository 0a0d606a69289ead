// The window table, the user lock, the geometry helpers over the window tree, the
// sibling lists and the top-level backing surface.
#include "platform/user32/Window.h"

#include "platform/user32/SessionWindows.h"

#include <algorithm>
#include <unordered_map>

namespace {
std::unordered_map<HWND, std::unique_ptr<Window>>& Table()
{
    static auto* table =
        new std::unordered_map<HWND, std::unique_ptr<Window>>();  // guarded by UserLock()
    return *table;
}
bool HandleInUse(HWND hwnd)
{
    return Table().count(hwnd) != 0;
}
}  // namespace

Window::~Window()
{
    if (update != nullptr)
        cairo_region_destroy(update);
    if (surface != nullptr)
        cairo_surface_destroy(surface);
}

std::recursive_mutex& UserLock()
{
    static auto* lock = new std::recursive_mutex();
    return *lock;
}

Window* LookupWindow(HWND hwnd)
{
    auto& table = Table();
    auto found = table.find(hwnd);
    return found == table.end() ? nullptr : found->second.get();
}

Window* CheckWindow(HWND hwnd)
{
    Window* window = LookupWindow(hwnd);
    if (window == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

namespace platform {

HWND InsertWindow(std::unique_ptr<Window> window)
{
    // Even, like Windows', and unique in the session.
    HWND handle = NewWindowHandle(HandleInUse);
    window->handle = handle;
    Table()[handle] = std::move(window);
    return handle;
}

void RemoveWindow(HWND hwnd)
{
    Table().erase(hwnd);
}

std::vector<HWND>& TopLevelWindows()
{
    static auto* list = new std::vector<HWND>();  // guarded by UserLock()
    return *list;
}

// The thread's identifier as kernel32 gives it, so that GetWindowThreadProcessId and
// PostThreadMessage agree with GetCurrentThreadId.
DWORD CurrentThreadId()
{
    return GetCurrentThreadId();
}

POINT ClientOriginOnScreen(Window* window)
{
    RECT r = WindowRectOnScreen(window);
    return POINT{r.left + window->client.left, r.top + window->client.top};
}

RECT ClientBounds(const Window* window)
{
    return RECT{0, 0, window->client.right - window->client.left,
                window->client.bottom - window->client.top};
}

RECT ClientRectOnScreen(Window* window)
{
    RECT r = ClientBounds(window);
    POINT origin = ClientOriginOnScreen(window);
    OffsetRect(&r, origin.x, origin.y);
    return r;
}

RECT WindowRectOnScreen(Window* window)
{
    RECT r = window->rect;
    if (window->parent != nullptr) {
        if (Window* parent = LookupWindow(window->parent)) {
            POINT origin = ClientOriginOnScreen(parent);
            OffsetRect(&r, origin.x, origin.y);
        }
    }
    return r;
}

Window* TopLevelOf(Window* window)
{
    while (window != nullptr && window->parent != nullptr)
        window = LookupWindow(window->parent);
    return window;
}

POINT OffsetInTopLevel(Window* window)
{
    Window* top = TopLevelOf(window);
    RECT mine = WindowRectOnScreen(window);
    return POINT{mine.left - top->rect.left, mine.top - top->rect.top};
}

bool IsVisibleOnScreen(Window* window)
{
    for (Window* w = window; w != nullptr; w = w->parent ? LookupWindow(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE))
            return false;
        if (w->parent == nullptr)
            return true;
    }
    return false;
}

std::vector<HWND>& SiblingsOf(Window* w)
{
    if (w->parent != nullptr)
        if (Window* parent = LookupWindow(w->parent))
            return parent->children;
    return TopLevelWindows();
}

void Unlink(Window* w)
{
    auto& siblings = SiblingsOf(w);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w->handle), siblings.end());
}

void LinkAtTop(Window* w)
{
    SiblingsOf(w).insert(SiblingsOf(w).begin(), w->handle);
}

void LinkAtBottom(Window* w)
{
    SiblingsOf(w).push_back(w->handle);
}

void EnsureSurface(Window* w)
{
    if (w->parent != nullptr)
        return;
    int width = std::max<LONG>(1, w->rect.right - w->rect.left);
    int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
    if (w->surface != nullptr && cairo_image_surface_get_width(w->surface) == width &&
        cairo_image_surface_get_height(w->surface) == height)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (w->surface != nullptr)
        cairo_surface_destroy(w->surface);
    w->surface = surface;
}

}  // namespace platform
