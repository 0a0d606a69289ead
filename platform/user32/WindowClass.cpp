// Class registration and lookup, with the system classes registered on first use.
#include "platform/user32/WindowClass.h"

#include "platform/user32/Window.h"

#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

using namespace platform;

namespace platform {
namespace {

std::vector<std::unique_ptr<WindowClass>>& Classes()
{
    static auto* classes =
        new std::vector<std::unique_ptr<WindowClass>>();  // guarded by UserLock()
    return *classes;
}
ATOM g_nextAtom = 0xC100;  // guarded by UserLock()

void RegisterSystemClasses()
{
    static bool done = false;  // guarded by UserLock()
    if (done)
        return;
    done = true;
    struct System {
        const char* name;
        WNDPROC proc;
        int extra;
        ATOM atom;
        UINT style;
        LPCSTR cursor;
    };
    const System systems[] = {
        {"Button", ButtonProc, sizeof(LONG_PTR), 0x0080, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"Edit", EditProc, sizeof(LONG_PTR), 0x0081, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM},
        {"Static", StaticProc, sizeof(LONG_PTR), 0x0082, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"ComboBox", ComboBoxProc, sizeof(LONG_PTR), 0x0085,
         CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW, IDC_ARROW},
        {"ListBox", ListBoxProc, sizeof(LONG_PTR), 0x0083, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW},
        {"ComboLBox", ComboListProc, sizeof(LONG_PTR), 0x8004, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
        {"#32768", PopupMenuProc, sizeof(LONG_PTR), 0x8000, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW},
        {"#32770", DialogClassProc, DLGWINDOWEXTRA, 0x8002, CS_SAVEBITS | CS_DBLCLKS, IDC_ARROW},
    };
    for (const System& s : systems) {
        auto c = std::make_unique<WindowClass>();
        c->name = s.name;
        c->atom = s.atom;
        c->proc = s.proc;
        c->windowExtra = s.extra;
        c->style = s.style;
        c->system = true;
        c->cursor = LoadCursorA(nullptr, s.cursor);
        if (s.proc == DialogClassProc)
            c->background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        Classes().push_back(std::move(c));
    }
}

}  // namespace

WindowClass* FindWindowClass(LPCSTR nameOrAtom)
{
    RegisterSystemClasses();
    for (auto& c : Classes()) {
        if (IS_INTRESOURCE(nameOrAtom)) {
            if (c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom)))
                return c.get();
        } else if (strcasecmp(c->name.c_str(), nameOrAtom) == 0) {
            return c.get();
        }
    }
    return nullptr;
}

}  // namespace platform

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr ||
        wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(UserLock());
    WindowClass* existing = FindWindowClass(wc->lpszClassName);
    if (existing != nullptr && !existing->system) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_unique<WindowClass>();
    c->name = IS_INTRESOURCE(wc->lpszClassName) ? std::string() : wc->lpszClassName;
    c->atom = g_nextAtom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->classExtra = wc->cbClsExtra;
    c->windowExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSmall = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName != nullptr && !IS_INTRESOURCE(wc->lpszMenuName))
        c->menuName = wc->lpszMenuName;
    ATOM atom = c->atom;
    // A program's class of a system class's name hides the system one.
    Classes().insert(Classes().begin(), std::move(c));
    return atom;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    if (wc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{sizeof ex,         wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,    wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE)
{
    std::lock_guard lock(UserLock());
    WindowClass* c = FindWindowClass(lpClassName);
    if (c == nullptr || c->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Classes stay allocated: windows may still point at them, as on Windows where
    // unregistering a class with windows fails.
    c->name = "\x01unregistered";
    c->atom = 0;
    return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR lpszClass, LPWNDCLASSEXA wc)
{
    std::lock_guard lock(UserLock());
    WindowClass* c = FindWindowClass(lpszClass);
    if (c == nullptr || wc == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = WNDCLASSEXA{sizeof *wc,     c->style,    c->proc,         c->classExtra,
                      c->windowExtra, c->instance, c->icon,         c->cursor,
                      c->background,  nullptr,     c->name.c_str(), c->iconSmall};
    return c->atom;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR lpClassName, LPWNDCLASSA wc)
{
    WNDCLASSEXA ex{};
    if (!GetClassInfoExA(instance, lpClassName, &ex) || wc == nullptr)
        return FALSE;
    *wc = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra, ex.hInstance,
                    ex.hIcon, ex.hCursor,     ex.hbrBackground, nullptr,       ex.lpszClassName};
    return TRUE;
}

int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr || lpClassName == nullptr || nMaxCount <= 0)
        return 0;
    const std::string& name = w->windowClass->name;
    int copied = std::min<int>(static_cast<int>(name.size()), nMaxCount - 1);
    memcpy(lpClassName, name.data(), copied);
    lpClassName[copied] = '\0';
    return copied;
}

ULONG_PTR WINAPI GetClassLongPtrA(HWND hWnd, int nIndex)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return 0;
    WindowClass* c = w->windowClass;
    switch (nIndex) {
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c->iconSmall);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->background);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->proc);
    case GCL_STYLE: return c->style;
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR value)
{
    std::lock_guard lock(UserLock());
    Window* w = CheckWindow(hWnd);
    if (w == nullptr)
        return 0;
    WindowClass* c = w->windowClass;
    ULONG_PTR old = GetClassLongPtrA(hWnd, nIndex);
    switch (nIndex) {
    case GCLP_HCURSOR: c->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c->icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c->iconSmall = reinterpret_cast<HICON>(value); break;
    case GCLP_HBRBACKGROUND: c->background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_WNDPROC: c->proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c->style = static_cast<UINT>(value); break;
    default: return 0;
    }
    return old;
}
