// MessageBoxA: a dialog of the dialog class made in code, with the icon of the MB_ICON*
// style, the text laid out to fit, and the button set of the MB_* type; it returns the
// identifier of the button pressed.
#include "platform/user32/Dialog.h"
#include "platform/gdi32/ScreenResolution.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// A control's identifier as the menu parameter of CreateWindowExA.
HMENU ControlId(int id)
{
    return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
}

struct ButtonSpec {
    int id;
    const char* text;
};

std::vector<ButtonSpec> ButtonsFor(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE:
        return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    default: return {{IDOK, "OK"}};
    }
}

LPCSTR IconFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

struct BoxState {
    bool canCancel;  // Escape and the close box answer IDCANCEL (or IDOK for MB_OK)
    int escapeId;
};

INT_PTR CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: SetWindowLongPtrA(hwnd, DWLP_USER, lParam); return TRUE;
    case WM_COMMAND: {
        auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrA(hwnd, DWLP_USER));
        int id = LOWORD(wParam);
        if (id == IDCANCEL && GetDlgItem(hwnd, IDCANCEL) == nullptr) {
            if (!state->canCancel)
                return TRUE;
            id = state->escapeId;
        }
        if (HIWORD(wParam) == BN_CLICKED)
            EndDialog(hwnd, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace
}  // namespace platform

using namespace platform;

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    std::vector<ButtonSpec> buttons = ButtonsFor(uType);
    LPCSTR iconName = IconFor(uType);
    HWND owner = hWnd != nullptr ? GetAncestor(hWnd, GA_ROOT) : nullptr;
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(8, ScreenDpi(), 72);  // 8 points
    lf.lfWeight = FW_NORMAL;
    strcpy(lf.lfFaceName, "MS Shell Dlg");
    HFONT font = CreateFontIndirectA(&lf);
    SIZE base = BaseUnitsOfFont(font);
    auto dluX = [&](int x) { return MulDiv(x, base.cx, 4); };
    auto dluY = [&](int y) { return MulDiv(y, base.cy, 8); };

    // Lay the text out no wider than half the screen, as Windows does.
    std::string text = lpText != nullptr ? lpText : "";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
    DrawTextA(dc, text.c_str(), -1, &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    DeleteDC(dc);

    int margin = dluX(7);
    int iconSize = iconName != nullptr ? GetSystemMetrics(SM_CXICON) : 0;
    int textLeft = margin + (iconSize ? iconSize + dluX(7) : 0);
    int buttonWidth = dluX(50), buttonHeight = dluY(14), gap = dluX(4);
    int buttonCount = static_cast<int>(buttons.size());
    int buttonsWidth = buttonCount * buttonWidth + (buttonCount - 1) * gap;
    int contentHeight = std::max<int>(textRect.bottom, iconSize);
    int clientWidth =
        std::max(textLeft + static_cast<int>(textRect.right) + margin, buttonsWidth + 2 * margin);
    int clientHeight = margin + contentHeight + dluY(7) + buttonHeight + dluY(7);

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
    RECT window{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&window, style, FALSE, exStyle);
    int width = window.right - window.left, height = window.bottom - window.top;
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    if (owner != nullptr)
        GetWindowRect(owner, &area);
    int x = area.left + (area.right - area.left - width) / 2,
        y = area.top + (area.bottom - area.top - height) / 2;

    // The template-less dialog: a window of the dialog class, then its controls.
    struct Empty {
        DLGTEMPLATE t;
        WORD menu, windowClass, title;
    } empty{{style, exStyle, 0, 0, 0, 0, 0}, 0, 0, 0};
    BoxState state{};
    for (const ButtonSpec& b : buttons)
        if (b.id == IDCANCEL)
            state.canCancel = true;
    if ((uType & MB_TYPEMASK) == MB_OK) {
        state.canCancel = true;
        state.escapeId = IDOK;
    } else {
        state.escapeId = IDCANCEL;
    }
    HWND box = CreateDialogFromTemplate(nullptr, &empty, owner, MessageBoxProc,
                                        reinterpret_cast<LPARAM>(&state), true);
    if (box == nullptr) {
        DeleteObject(font);
        return 0;
    }
    SetWindowTextA(box, lpCaption != nullptr ? lpCaption : "Error");
    SetWindowPos(box, HWND_TOP, x, y, width, height, SWP_NOACTIVATE);
    if (iconName != nullptr) {
        HWND icon =
            CreateWindowExA(0, "Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, margin, margin,
                            iconSize, iconSize, box, ControlId(20), nullptr, nullptr);
        SendMessageA(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, iconName)), 0);
    }
    int textTop = margin + (contentHeight - textRect.bottom) / 2;
    HWND label = CreateWindowExA(
        0, "Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFT, textLeft, textTop,
        textRect.right + 1, textRect.bottom, box, ControlId(0xFFFF), nullptr, nullptr);
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    int defaultIndex = static_cast<int>((uType & MB_DEFMASK) >> 8);
    if (defaultIndex >= buttonCount)
        defaultIndex = 0;
    int left = (clientWidth - buttonsWidth) / 2;
    int top = clientHeight - dluY(7) - buttonHeight;
    HWND defaultButton = nullptr;
    for (int i = 0; i < buttonCount; ++i) {
        DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                            (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND button = CreateWindowExA(
            0, "Button", buttons[i].text, buttonStyle, left + i * (buttonWidth + gap), top,
            buttonWidth, buttonHeight, box, ControlId(buttons[i].id), nullptr, nullptr);
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (i == defaultIndex)
            defaultButton = button;
    }
    SendMessageA(box, DM_SETDEFID, buttons[defaultIndex].id, 0);
    MessageBeep(uType & MB_ICONMASK);
    ShowWindow(box, SW_SHOWNORMAL);
    SetFocus(defaultButton);
    INT_PTR result = RunModalDialog(box, owner);
    DeleteObject(font);
    return static_cast<int>(result);
}
