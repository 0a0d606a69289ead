// Creating and destroying windows, and the window tree: parents, owners and children,
// walking and searching it, and control identifiers. A window is made with WM_NCCREATE,
// WM_NCCALCSIZE and WM_CREATE; destroying it destroys the windows it owns, sends
// WM_DESTROY to it and then to its children, and WM_NCDESTROY after them.
#include "platform/user32/WindowTree.h"

#include "platform/user32/Capture.h"
#include "platform/user32/Display.h"
#include "platform/user32/Focus.h"
#include "platform/user32/Input.h"
#include "platform/user32/MenuBar.h"
#include "platform/user32/MessageQueue.h"
#include "platform/user32/NonClient.h"
#include "platform/user32/SessionEnd.h"
#include "platform/user32/SessionWindows.h"
#include "platform/user32/Window.h"
#include "platform/user32/WindowClass.h"
#include "platform/user32/WindowPos.h"

#include <algorithm>
#include <unistd.h>

using namespace platform;

namespace {

// Clears what the seat still points at in a window being destroyed.
void ForgetWindowState(HWND hwnd)
{
    std::lock_guard lock(UserLock());
    ForgetFocus(hwnd);
    ForgetCapture(hwnd);
    ForgetActivation(hwnd);
    ForgetLastClick(hwnd);
}

}  // namespace

namespace platform {

void DestroyWindowsOfThread(DWORD threadId)
{
    std::vector<HWND> owned;
    {
        std::lock_guard lock(UserLock());
        for (HWND top : TopLevelWindows())
            if (Window* w = LookupWindow(top); w != nullptr && w->threadId == threadId)
                owned.push_back(top);
    }
    for (HWND hwnd : owned)
        DestroyWindow(hwnd);
}

}  // namespace platform

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam)
{
    MessageQueue* queue = MessageQueue::Current();
    // A top-level window belongs to the session (a child to its top-level window's).
    if (!(dwStyle & WS_CHILD))
        JoinWindowSession();
    HWND hwnd;
    {
        std::lock_guard lock(UserLock());
        WindowClass* windowClass = lpClassName != nullptr ? FindWindowClass(lpClassName) : nullptr;
        if (windowClass == nullptr) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parent = nullptr;
        if (hWndParent != nullptr && hWndParent != HWND_MESSAGE) {
            parent = CheckWindow(hWndParent);
            if (parent == nullptr)
                return nullptr;
        }
        if ((dwStyle & WS_CHILD) && parent == nullptr) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto w = std::make_unique<Window>();
        w->windowClass = windowClass;
        w->proc = windowClass->proc;
        w->style = dwStyle & ~WS_VISIBLE;
        if (!(dwStyle & WS_CHILD))
            w->style |= WS_CLIPSIBLINGS;
        if (!(dwStyle & (WS_CHILD | WS_POPUP)))
            w->style |= WS_CAPTION;  // overlapped windows always have a caption
        w->exStyle = dwExStyle;
        if (HasCaption(w->style) || (dwExStyle & WS_EX_DLGMODALFRAME))
            w->exStyle |= WS_EX_WINDOWEDGE;
        if (dwStyle & WS_CHILD) {
            w->parent = parent->handle;
            w->id = reinterpret_cast<LONG_PTR>(hMenu);
        } else {
            if (parent != nullptr)
                w->owner = TopLevelOf(parent)->handle;
            w->id = reinterpret_cast<LONG_PTR>(hMenu);  // a top-level window's menu bar
        }
        if (X == CW_USEDEFAULT) {
            X = 40 + 20 * static_cast<int>(TopLevelWindows().size() % 8);
            Y = X;
        }
        if (nWidth == CW_USEDEFAULT) {
            nWidth = GetSystemMetrics(SM_CXSCREEN) / 2;
            nHeight = GetSystemMetrics(SM_CYSCREEN) / 2;
        }
        w->rect = RECT{X, Y, X + nWidth, Y + nHeight};
        w->instance = hInstance;
        w->extra.assign(windowClass->windowExtra, 0);
        w->queue = queue;
        w->threadId = queue->threadId;
        w->text = lpWindowName != nullptr && !IS_INTRESOURCE(lpWindowName) ? lpWindowName : "";
        ResetClientRect(w.get());
        Window* raw = w.get();
        hwnd = InsertWindow(std::move(w));
        LinkAtBottom(raw);
        if (raw->parent == nullptr) {
            Unlink(raw);
            LinkAtTop(raw);
        }
        EnsureSurface(raw);
    }
    CREATESTRUCTA cs{lpParam,
                     hInstance,
                     hMenu,
                     hWndParent,
                     nHeight,
                     nWidth,
                     Y,
                     X,
                     static_cast<LONG>(dwStyle),
                     lpWindowName,
                     lpClassName,
                     dwExStyle};
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    AskClientRect(hwnd);
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    {
        std::lock_guard lock(UserLock());
        Window* w = LookupWindow(hwnd);
        if (w == nullptr)
            return nullptr;
        w->created = true;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    if ((dwStyle & WS_CHILD) && !(dwExStyle & WS_EX_NOPARENTNOTIFY))
        SendMessageA(hWndParent, WM_PARENTNOTIFY,
                     MAKEWPARAM(WM_CREATE, reinterpret_cast<UINT_PTR>(hMenu)),
                     reinterpret_cast<LPARAM>(hwnd));
    // A program with a window of its own takes part in the session's end, and other
    // programs find its top-level windows.
    if (!(dwStyle & WS_CHILD)) {
        WatchSession();
        PublishTopWindow(hwnd);
    }
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    std::vector<HWND> children, owned;
    HWND parent;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWnd);
        if (w == nullptr || w->destroying)
            return w != nullptr;
        if (w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        w->destroying = true;
        children = w->children;
        parent = w->parent;
        for (HWND top : TopLevelWindows())
            if (Window* t = LookupWindow(top); t != nullptr && t->owner == hWnd)
                owned.push_back(top);
    }
    if (parent == nullptr)
        WithdrawTopWindow(hWnd);
    for (HWND o : owned)
        DestroyWindow(o);
    ShowWindow(hWnd, SW_HIDE);
    if (parent != nullptr && !(GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY))
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, GetDlgCtrlID(hWnd)),
                     reinterpret_cast<LPARAM>(hWnd));
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    for (HWND child : children)
        DestroyWindow(child);
    SendMessageA(hWnd, WM_NCDESTROY, 0, 0);
    ForgetWindowState(hWnd);
    // A top-level window takes its menu bar and its system menu with it.
    if (HMENU menu = GetMenu(hWnd); menu != nullptr && IsMenu(menu))
        DestroyMenu(menu);
    ForgetSystemMenu(hWnd);
    CurrentDisplay().WindowDestroyed(hWnd);
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hWnd);
    if (w != nullptr) {
        w->queue->RemoveWindow(hWnd);
        Unlink(w);
        RemoveWindow(hWnd);
    }
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    {
        std::lock_guard lock(UserLock());
        if (LookupWindow(hWnd) != nullptr)
            return TRUE;
    }
    uint64_t exists = 0;
    return IsForeignWindow(hWnd) && QueryForeignWindow(hWnd, host::WindowQuery::Exists, &exists);
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd)
{
    std::lock_guard lock(UserLock());
    Window* w = LookupWindow(hWnd);
    while (w != nullptr && (w->style & WS_CHILD) && w->parent != nullptr) {
        if (w->parent == hWndParent)
            return TRUE;
        w = LookupWindow(w->parent);
    }
    return FALSE;
}

HWND WINAPI GetParent(HWND hWnd)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent)
{
    HWND old;
    {
        std::lock_guard lock(UserLock());
        Window* w = CheckWindow(hWndChild);
        if (w == nullptr)
            return nullptr;
        Window* parent = nullptr;
        if (hWndNewParent != nullptr && hWndNewParent != GetDesktopWindow()) {
            parent = CheckWindow(hWndNewParent);
            if (parent == nullptr)
                return nullptr;
            for (Window* a = parent; a != nullptr;
                 a = a->parent ? LookupWindow(a->parent) : nullptr)
                if (a == w) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return nullptr;
                }
        }
        old = w->parent != nullptr ? w->parent : GetDesktopWindow();
        Unlink(w);
        RECT screen = WindowRectOnScreen(w);
        w->parent = parent != nullptr ? parent->handle : nullptr;
        if (parent != nullptr) {
            POINT origin = ClientOriginOnScreen(parent);
            OffsetRect(&screen, -origin.x, -origin.y);
            if (w->surface != nullptr) {
                cairo_surface_destroy(w->surface);
                w->surface = nullptr;
            }
        }
        w->rect = screen;
        LinkAtTop(w);
        EnsureSurface(w);
    }
    // A window parked under an invisible window keeps its X window, without a taskbar
    // entry; one taken back to the desktop gets its entry again.
    CurrentDisplay().ParentChanged(hWndChild);
    // Only top-level windows are found by other programs.
    if (hWndNewParent != nullptr && hWndNewParent != GetDesktopWindow())
        WithdrawTopWindow(hWndChild);
    else
        PublishTopWindow(hWndChild);
    return old;
}

HWND WINAPI GetDesktopWindow(void)
{
    static HWND desktop = reinterpret_cast<HWND>(0x10010);
    return desktop;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hwnd);
    if (w == nullptr)
        return nullptr;
    switch (gaFlags) {
    case GA_PARENT: return w->parent != nullptr ? w->parent : GetDesktopWindow();
    case GA_ROOT: return TopLevelOf(w)->handle;
    case GA_ROOTOWNER: {
        Window* top = TopLevelOf(w);
        while (top->owner != nullptr)
            if (Window* o = LookupWindow(top->owner))
                top = o;
            else
                break;
        return top->handle;
    }
    default: return nullptr;
    }
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return nullptr;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER)
        return w->owner;
    auto& siblings = SiblingsOf(w);
    auto at = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (at + 1) < siblings.end() ? *(at + 1) : nullptr;
    case GW_HWNDPREV: return at != siblings.begin() ? *(at - 1) : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND WINAPI GetTopWindow(HWND hWnd)
{
    if (hWnd == nullptr) {
        std::lock_guard lock(UserLock());
        return TopLevelWindows().empty() ? nullptr : TopLevelWindows().front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

namespace {
void CollectDescendants(Window* w, std::vector<HWND>* out)
{
    for (HWND child : w->children) {
        out->push_back(child);
        if (Window* c = LookupWindow(child))
            CollectDescendants(c, out);
    }
}
}  // namespace

BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    std::vector<HWND> all;
    {
        std::lock_guard lock(UserLock());
        if (hWndParent == nullptr) {
            for (HWND top : TopLevelWindows())
                if (Window* t = LookupWindow(top))
                    CollectDescendants(t, &all);
        } else {
            Window* w = CheckWindow(hWndParent);
            if (w == nullptr)
                return FALSE;
            CollectDescendants(w, &all);
        }
    }
    for (HWND child : all)
        if (IsWindow(child) && !lpEnumFunc(child, lParam))
            break;
    return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    std::vector<HWND> tops;
    {
        std::lock_guard lock(UserLock());
        tops = TopLevelWindows();
    }
    for (HWND top : tops)
        if (IsWindow(top) && !lpEnumFunc(top, lParam))
            break;
    return TRUE;
}

HWND WINAPI FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow)
{
    std::lock_guard lock(UserLock());
    std::vector<HWND>* list = &TopLevelWindows();
    if (hWndParent != nullptr && hWndParent != GetDesktopWindow()) {
        Window* parent = CheckWindow(hWndParent);
        if (parent == nullptr)
            return nullptr;
        list = &parent->children;
    }
    WindowClass* wanted = nullptr;
    if (lpszClass != nullptr) {
        wanted = FindWindowClass(lpszClass);
        if (wanted == nullptr)
            return nullptr;
    }
    bool started = hWndChildAfter == nullptr;
    for (HWND h : *list) {
        if (!started) {
            started = h == hWndChildAfter;
            continue;
        }
        Window* w = LookupWindow(h);
        if (w == nullptr || w->destroying)
            continue;
        if (wanted != nullptr && w->windowClass != wanted)
            continue;
        if (lpszWindow != nullptr && w->text != lpszWindow)
            continue;
        return h;
    }
    return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    // This process's windows first, then every other process's of the session.
    if (HWND found = FindWindowExA(nullptr, nullptr, lpClassName, lpWindowName))
        return found;
    return FindForeignWindow(lpClassName, lpWindowName);
}

namespace {
DWORD ForeignThreadProcessId(HWND hwnd, LPDWORD processId)
{
    uint64_t thread = 0;
    DWORD process = 0;
    if (!IsForeignWindow(hwnd) ||
        !QueryForeignWindow(hwnd, host::WindowQuery::ThreadId, &thread, &process)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId != nullptr)
        *processId = process;
    return static_cast<DWORD>(thread);
}
}  // namespace

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    std::unique_lock lock(UserLock());
    Window* w = LookupWindow(hWnd);
    if (w == nullptr) {
        lock.unlock();
        return ForeignThreadProcessId(hWnd, lpdwProcessId);
    }
    if (lpdwProcessId != nullptr)
        *lpdwProcessId = static_cast<DWORD>(getpid());
    return w->threadId;
}

int WINAPI GetDlgCtrlID(HWND hWnd)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || !(w->style & WS_CHILD))
        return 0;
    return static_cast<int>(w->id);
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hDlg);
    if (w == nullptr)
        return nullptr;
    for (HWND child : w->children)
        if (Window* c = LookupWindow(child); c != nullptr && static_cast<int>(c->id) == nIDDlgItem)
            return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}
