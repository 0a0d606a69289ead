// Invalidation, validation, WM_PAINT scheduling, BeginPaint/EndPaint and window DCs.
#include "platform/user32/Painting.h"

#include "platform/gdi32/SurfaceDC.h"
#include "platform/user32/Display.h"
#include "platform/user32/MessageQueue.h"
#include "platform/ntdll/Trace.h"

#include <algorithm>
#include <set>

using namespace platform;

namespace platform {
namespace {

cairo_rectangle_int_t ToCairo(const RECT& r)
{
    return cairo_rectangle_int_t{r.left, r.top, std::max<int>(0, r.right - r.left),
                                 std::max<int>(0, r.bottom - r.top)};
}

// The part of the top-level surface a window may draw on, in surface coordinates.
cairo_region_t* VisibleRegion(Window* w, bool clientArea)
{
    POINT offset = OffsetInTopLevel(w);
    RECT area = clientArea ? w->client
                           : RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    OffsetRect(&area, offset.x, offset.y);
    cairo_rectangle_int_t r = ToCairo(area);
    cairo_region_t* region = cairo_region_create_rectangle(&r);
    for (Window* a = w; a->parent != nullptr;) {
        Window* parent = LookupWindow(a->parent);
        if (parent == nullptr)
            break;
        POINT po = OffsetInTopLevel(parent);
        RECT pc = parent->client;
        OffsetRect(&pc, po.x, po.y);
        cairo_rectangle_int_t pr = ToCairo(pc);
        cairo_region_intersect_rectangle(region, &pr);
        a = parent;
    }
    if (w->style & WS_CLIPCHILDREN) {
        for (HWND child : w->children) {
            Window* c = LookupWindow(child);
            if (c == nullptr || !(c->style & WS_VISIBLE))
                continue;
            RECT cr = WindowRectOnScreen(c);
            RECT top = TopLevelOf(w)->rect;
            OffsetRect(&cr, -top.left, -top.top);
            cairo_rectangle_int_t ccr = ToCairo(cr);
            cairo_region_subtract_rectangle(region, &ccr);
        }
    }
    return region;
}

bool NeedsPaint(Window* w)
{
    return (w->update != nullptr && !cairo_region_is_empty(w->update)) || w->internalPaint ||
           w->frameDirty;
}

HWND FindIn(Window* w, DWORD threadId)
{
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    if (w->threadId == threadId && NeedsPaint(w))
        return w->handle;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window* c = LookupWindow(*it))
            if (HWND found = FindIn(c, threadId))
                return found;
    return nullptr;
}

void PaintWindowNow(HWND hwnd)
{
    bool needs;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        needs = w != nullptr && (w->style & WS_VISIBLE) && NeedsPaint(w) &&
                w->threadId == CurrentThreadId();
    }
    if (needs) {
        SendMessageA(hwnd, WM_PAINT, 0, 0);
        std::lock_guard lock(UserLock());
        // A WM_PAINT handler that did not validate would paint forever; validate for it.
        if (Window* w = LookupWindow(hwnd)) {
            if (w->update != nullptr) {
                cairo_region_destroy(w->update);
                w->update = nullptr;
            }
            w->internalPaint = false;
            w->frameDirty = false;
        }
    }
}

void PaintChildrenNow(HWND hwnd)
{
    std::vector<HWND> children;
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr)
            return;
        children.assign(w->children.rbegin(), w->children.rend());
    }
    for (HWND child : children) {
        PaintWindowNow(child);
        PaintChildrenNow(child);
    }
}

}  // namespace

void InvalidateLocked(Window* w, const RECT* rect, bool erase, bool children)
{
    RECT bounds = ClientBounds(w);
    RECT r = rect != nullptr ? *rect : bounds;
    IntersectRect(&r, &r, &bounds);
    if (!IsRectEmpty(&r)) {
        if (w->update == nullptr)
            w->update = cairo_region_create();
        cairo_rectangle_int_t cr = ToCairo(r);
        cairo_region_union_rectangle(w->update, &cr);
        if (erase)
            w->erase = true;
        w->queue->Wake();
    }
    if (!children)
        return;
    for (HWND child : w->children) {
        Window* c = LookupWindow(child);
        if (c == nullptr || !(c->style & WS_VISIBLE))
            continue;
        RECT childRect = c->rect;  // parent client coordinates
        RECT overlap;
        if (!IntersectRect(&overlap, &r, &childRect))
            continue;
        OffsetRect(&overlap, -childRect.left - c->client.left, -childRect.top - c->client.top);
        // The parent paints over the child in the shared surface, so the child repaints,
        // and so do its own children unless it clips them.
        c->frameDirty = true;
        InvalidateLocked(c, &overlap, erase, !(c->style & WS_CLIPCHILDREN));
    }
}

HWND FindWindowToPaint(DWORD threadId, HWND filter)
{
    std::lock_guard lock(UserLock());
    if (filter != nullptr) {
        Window* w = LookupWindow(filter);
        return w != nullptr ? FindIn(w, threadId) : nullptr;
    }
    for (auto it = TopLevelWindows().rbegin(); it != TopLevelWindows().rend(); ++it)
        if (Window* w = LookupWindow(*it))
            if (HWND found = FindIn(w, threadId))
                return found;
    return nullptr;
}

HDC MakeWindowDC(HWND hwnd, bool clientArea, const cairo_region_t* limit)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hwnd);
    if (w == nullptr)
        return nullptr;
    Window* top = TopLevelOf(w);
    if (top->surface == nullptr)
        return nullptr;
    POINT offset = OffsetInTopLevel(w);
    if (clientArea) {
        offset.x += w->client.left;
        offset.y += w->client.top;
    }
    cairo_region_t* visible = VisibleRegion(w, clientArea);
    if (limit != nullptr) {
        cairo_region_t* shifted = cairo_region_copy(limit);
        cairo_region_translate(shifted, offset.x, offset.y);
        cairo_region_intersect(visible, shifted);
        cairo_region_destroy(shifted);
    }
    HDC hdc = CreateSurfaceDC(top->surface, offset, visible, hwnd);
    cairo_region_destroy(visible);
    return hdc;
}

void PaintTreeNow(HWND hwnd)
{
    PaintWindowNow(hwnd);
    PaintChildrenNow(hwnd);
}

}  // namespace platform

HDC WINAPI GetDC(HWND hWnd)
{
    if (hWnd == nullptr)
        return CreateCompatibleDC(nullptr);  // the screen: a scratch memory DC headless
    return MakeWindowDC(hWnd, true, nullptr);
}

HDC WINAPI GetWindowDC(HWND hWnd)
{
    return MakeWindowDC(hWnd, false, nullptr);
}

int WINAPI ReleaseDC(HWND, HDC hDC)
{
    HWND drawn = SurfaceDCWindow(hDC);
    if (DeleteSurfaceDC(hDC)) {
        CurrentDisplay().WindowPainted(drawn);
        return TRUE;
    }
    return DeleteDC(hDC);
}

HWND WINAPI WindowFromDC(HDC hDC)
{
    return SurfaceDCWindow(hDC);
}

HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    if (lpPaint == nullptr)
        return nullptr;
    cairo_region_t* update = nullptr;
    bool erase, frame;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return nullptr;
        update = w->update != nullptr ? w->update : cairo_region_create();
        w->update = nullptr;
        erase = w->erase;
        w->erase = false;
        w->internalPaint = false;
        frame = w->frameDirty;
        w->frameDirty = false;
    }
    HideCaret(hWnd);
    if (frame)
        SendMessageA(hWnd, WM_NCPAINT, 1, 0);
    HDC hdc = MakeWindowDC(hWnd, true, update);
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = hdc;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(update, &e);
    lpPaint->rcPaint = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    cairo_region_destroy(update);
    lpPaint->fErase = TRUE;
    if (erase && hdc != nullptr)
        lpPaint->fErase = !SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    return hdc;
}

namespace {

// With the msg trace on, says when a top-level window has painted for the first time
// (with the process's clock), so a start-up can be timed from outside the process.
void TraceFirstPaint(HWND hWnd)
{
    if (!platform::TraceEnabled(platform::TraceChannel::Msg) ||
        GetAncestor(hWnd, GA_PARENT) != GetDesktopWindow())
        return;
    static std::mutex lock;
    static std::set<HWND> painted;  // guarded by lock
    {
        std::lock_guard guard(lock);
        if (!painted.insert(hWnd).second)
            return;
    }
    char title[256] = {};
    GetWindowTextA(hWnd, title, sizeof title);
    PLATFORM_TRACE(Msg, "first paint of top-level window %p \"%s\"", (void*)hWnd, title);
}

}  // namespace

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    TraceFirstPaint(hWnd);
    if (lpPaint != nullptr && lpPaint->hdc != nullptr)
        ReleaseDC(hWnd, lpPaint->hdc);
    ShowCaret(hWnd);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase)
{
    if (hWnd == nullptr) {
        std::lock_guard lock(UserLock());
        for (HWND top : TopLevelWindows())
            if (Window* w = LookupWindow(top)) {
                w->frameDirty = true;
                InvalidateLocked(w, nullptr, true, true);
            }
        return TRUE;
    }
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return FALSE;
    InvalidateLocked(w, lpRect, bErase, !(w->style & WS_CLIPCHILDREN));
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return FALSE;
    if (w->update == nullptr)
        return TRUE;
    if (lpRect == nullptr) {
        cairo_region_destroy(w->update);
        w->update = nullptr;
        w->erase = false;
    } else {
        cairo_rectangle_int_t r = ToCairo(*lpRect);
        cairo_region_subtract_rectangle(w->update, &r);
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return FALSE;
    RECT r{0, 0, 0, 0};
    if (w->update != nullptr) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(w->update, &e);
        r = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    }
    if (lpRect != nullptr)
        *lpRect = r;
    return !IsRectEmpty(&r);
}

BOOL WINAPI UpdateWindow(HWND hWnd)
{
    if (!IsWindow(hWnd))
        return FALSE;
    PaintTreeNow(hWnd);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags)
{
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr)
            return FALSE;
        RECT box;
        const RECT* area = lprcUpdate;
        if (hrgnUpdate != nullptr && GetRgnBox(hrgnUpdate, &box) != ERROR)
            area = &box;
        bool children = (flags & RDW_ALLCHILDREN) ||
                        (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
        if (flags & RDW_INVALIDATE) {
            if (flags & RDW_FRAME)
                w->frameDirty = true;
            InvalidateLocked(w, area, flags & RDW_ERASE, children);
        }
        if (flags & RDW_INTERNALPAINT) {
            w->internalPaint = true;
            w->queue->Wake();
        }
        if ((flags & RDW_VALIDATE) && w->update != nullptr) {
            cairo_region_destroy(w->update);
            w->update = nullptr;
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (flags & RDW_ALLCHILDREN)
            PaintTreeNow(hWnd);
        else
            PaintWindowNow(hWnd);
    }
    return TRUE;
}
