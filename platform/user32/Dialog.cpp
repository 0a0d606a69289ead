// Dialogs from in-memory templates (DLGTEMPLATEEX and DLGTEMPLATE), dialog units, the
// default dialog procedure, the dialog manager's keyboard handling (IsDialogMessage),
// modal loops and the dialog item helpers.
#include "platform/user32/Dialog.h"
#include "platform/gdi32/ScreenResolution.h"

#include "platform/user32/ControlKit.h"
#include "platform/user32/Resources.h"
#include "platform/user32/WindowClass.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// Reads the template's little-endian fields in order.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* data) : start_(data), at_(data) {}
    WORD Word()
    {
        WORD value;
        memcpy(&value, at_, 2);
        at_ += 2;
        return value;
    }
    DWORD Dword()
    {
        DWORD value;
        memcpy(&value, at_, 4);
        at_ += 4;
        return value;
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() { return *at_++; }
    // A string or an ordinal: 0 (none), 0xFFFF and an ordinal, or a UTF-16 string.
    std::string StringOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        WORD first = Word();
        if (first == 0)
            return {};
        if (first == 0xFFFF) {
            *ordinal = Word();
            return {};
        }
        at_ -= 2;
        return String();
    }
    std::string String()
    {
        std::string out;
        for (;;) {
            unsigned code = Word();
            if (code == 0)
                break;
            if (code >= 0xD800 && code < 0xDC00) {
                unsigned low = Word();
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(&out, code);
        }
        return out;
    }
    void AlignDword()
    {
        size_t offset = at_ - start_;
        at_ += (4 - offset % 4) % 4;
    }
    void Skip(size_t bytes) { at_ += bytes; }

    static void AppendUtf8(std::string* out, unsigned code)
    {
        auto put = [out](unsigned byte) { out->push_back(static_cast<char>(byte)); };
        if (code < 0x80) {
            put(code);
        } else if (code < 0x800) {
            put(0xC0 | (code >> 6));
            put(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            put(0xE0 | (code >> 12));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        } else {
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        }
    }

private:
    const BYTE* start_;
    const BYTE* at_;
};

struct ItemTemplate {
    DWORD style, exStyle;
    short x, y, cx, cy;
    DWORD id;
    std::string className;
    WORD classOrdinal;
    std::string text;
    WORD textOrdinal;
};

struct DialogTemplate {
    DWORD style, exStyle;
    short x, y, cx, cy;
    std::string menu, className, title;
    WORD menuOrdinal, classOrdinal;
    WORD pointSize = 0, weight = FW_NORMAL;
    BYTE italic = 0, charset = DEFAULT_CHARSET;
    std::string face;
    std::vector<ItemTemplate> items;
};

DialogTemplate ParseTemplate(const void* data)
{
    TemplateReader r(static_cast<const BYTE*>(data));
    DialogTemplate t{};
    WORD version = r.Word();
    WORD signature = r.Word();
    bool extended = version == 1 && signature == 0xFFFF;
    WORD count;
    if (extended) {
        r.Dword();  // help identifier
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        r = TemplateReader(static_cast<const BYTE*>(data));
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    t.menu = r.StringOrOrdinal(&t.menuOrdinal);
    t.className = r.StringOrOrdinal(&t.classOrdinal);
    t.title = r.String();
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Word();
        if (extended) {
            t.weight = r.Word();
            t.italic = r.Byte();
            t.charset = r.Byte();
        }
        t.face = r.String();
    }
    for (WORD i = 0; i < count; ++i) {
        r.AlignDword();
        ItemTemplate item{};
        if (extended) {
            r.Dword();  // help identifier
            item.exStyle = r.Dword();
            item.style = r.Dword();
        } else {
            item.style = r.Dword();
            item.exStyle = r.Dword();
        }
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.id = extended ? r.Dword() : r.Word();
        item.className = r.StringOrOrdinal(&item.classOrdinal);
        item.text = r.StringOrOrdinal(&item.textOrdinal);
        WORD extra = r.Word();
        r.Skip(extra);
        t.items.push_back(item);
    }
    return t;
}

const char* OrdinalClass(WORD ordinal)
{
    switch (ordinal) {
    case 0x0080: return "Button";
    case 0x0081: return "Edit";
    case 0x0082: return "Static";
    case 0x0083: return "ListBox";
    case 0x0084: return "ScrollBar";
    case 0x0085: return "ComboBox";
    default: return nullptr;
    }
}

HFONT DialogFont(const DialogTemplate& t)
{
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(t.pointSize, ScreenDpi(), 72);
    lf.lfWeight = t.weight;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.charset;
    strncpy(lf.lfFaceName, t.face.c_str(), LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

RECT DluToPixels(SIZE base, int x, int y, int cx, int cy)
{
    return RECT{MulDiv(x, base.cx, 4), MulDiv(y, base.cy, 8), MulDiv(x + cx, base.cx, 4),
                MulDiv(y + cy, base.cy, 8)};
}

bool IsTabbable(HWND hwnd)
{
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's controls in tab order, descending into WS_EX_CONTROLPARENT children.
void CollectControls(HWND parent, std::vector<HWND>* out)
{
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG exStyle = GetWindowLongA(c, GWL_EXSTYLE);
        LONG style = GetWindowLongA(c, GWL_STYLE);
        if ((exStyle & WS_EX_CONTROLPARENT) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            CollectControls(c, out);
        else
            out->push_back(c);
    }
}

int ControlId(HWND hwnd)
{
    return GetDlgCtrlID(hwnd);
}

void SendCommand(HWND dialog, int id, HWND control)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

bool IsPushButton(HWND hwnd)
{
    LRESULT code = SendMessageA(hwnd, WM_GETDLGCODE, 0, 0);
    return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

// Moves the default-button look to the focused push button, or back to the default id.
void UpdateDefaultLook(HWND dialog, HWND focus)
{
    DialogInfo* info = DialogInfoOf(dialog);
    if (info == nullptr)
        return;
    std::vector<HWND> controls;
    CollectControls(dialog, &controls);
    HWND chosen =
        (focus != nullptr && IsPushButton(focus)) ? focus : GetDlgItem(dialog, info->defaultId);
    for (HWND c : controls) {
        LRESULT code = SendMessageA(c, WM_GETDLGCODE, 0, 0);
        if (c == chosen && (code & DLGC_UNDEFPUSHBUTTON))
            SendMessageA(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        else if (c != chosen && (code & DLGC_DEFPUSHBUTTON))
            SendMessageA(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
}

void FocusControl(HWND dialog, HWND control)
{
    if (control == nullptr)
        return;
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    UpdateDefaultLook(dialog, control);
}

// The dialog's record, made once its window exists.
void AttachDialogInfo(HWND dialog, HFONT font, SIZE base, bool modal)
{
    auto info = std::make_unique<DialogInfo>();
    info->font = font;
    info->ownsFont = font != nullptr;
    info->baseUnits = base;
    info->modal = modal;
    SetWindowState(dialog, StateSlot::Dialog, std::move(info));
}

// WM_ACTIVATE: the focus leaves with the dialog's deactivation and comes back with it.
void KeepFocusOverActivation(HWND dialog, DialogInfo* info, WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(dialog, focus))
            info->lastFocus = focus;
    } else if (info->lastFocus != nullptr && IsWindow(info->lastFocus) &&
               IsChild(dialog, info->lastFocus)) {
        SetFocus(info->lastFocus);
    } else if (GetFocus() == nullptr || !IsChild(dialog, GetFocus())) {
        // Nothing kept (the focus was taken away before the deactivation, as disabling
        // the dialog for a modal one of its own does): its first control takes it.
        if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE); first != nullptr)
            FocusControl(dialog, first);
    }
}

}  // namespace

DialogInfo::~DialogInfo()
{
    if (ownsFont)
        DeleteObject(font);
}

DialogInfo* DialogInfoOf(HWND hwnd)
{
    return WindowStateAs<DialogInfo>(hwnd, StateSlot::Dialog);
}

SIZE BaseUnitsOfFont(HFONT font)
{
    return AverageCharSize(font != nullptr ? font
                                           : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const void* dialogTemplate, HWND parent,
                              DLGPROC proc, LPARAM param, bool modal)
{
    if (dialogTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DialogTemplate t = ParseTemplate(dialogTemplate);
    HFONT font = (t.style & DS_SETFONT) ? DialogFont(t) : nullptr;
    SIZE base = font != nullptr ? BaseUnitsOfFont(font)
                                : SIZE{LOWORD(GetDialogBaseUnits()), HIWORD(GetDialogBaseUnits())};
    RECT client = DluToPixels(base, 0, 0, t.cx, t.cy);
    DWORD style = t.style & ~WS_VISIBLE;
    if (!(style & WS_CHILD) && (style & DS_MODALFRAME))
        t.exStyle |= WS_EX_DLGMODALFRAME;
    // A template's menu becomes the dialog's menu bar, above the client area.
    HMENU menu = nullptr;
    if (!(style & WS_CHILD) && (t.menuOrdinal != 0 || !t.menu.empty())) {
        menu = LoadMenuA(instance,
                         t.menuOrdinal != 0 ? MAKEINTRESOURCE(t.menuOrdinal) : t.menu.c_str());
        if (menu == nullptr) {
            if (font != nullptr)
                DeleteObject(font);
            return nullptr;
        }
    }
    RECT window = client;
    AdjustWindowRectEx(&window, style, menu != nullptr, t.exStyle);
    HWND owner = parent;
    POINT position{MulDiv(t.x, base.cx, 4), MulDiv(t.y, base.cy, 8)};
    if (!(style & WS_CHILD) && owner != nullptr && !(style & DS_ABSALIGN))
        ClientToScreen(owner, &position);
    int width = window.right - window.left, height = window.bottom - window.top;
    if (style & (DS_CENTER | DS_CENTERMOUSE)) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        if (owner != nullptr && !(style & WS_CHILD)) {
            RECT ownerRect;
            GetWindowRect(GetAncestor(owner, GA_ROOT), &ownerRect);
            area = ownerRect;
        }
        position = POINT{area.left + (area.right - area.left - width) / 2,
                         area.top + (area.bottom - area.top - height) / 2};
    }
    const char* className = t.classOrdinal != 0    ? MAKEINTATOM(t.classOrdinal)
                            : !t.className.empty() ? t.className.c_str()
                                                   : "#32770";
    HWND dialog = CreateWindowExA(t.exStyle, className, t.title.c_str(), style, position.x,
                                  position.y, width, height, parent, menu, instance, nullptr);
    if (dialog == nullptr) {
        if (menu != nullptr)
            DestroyMenu(menu);
        if (font != nullptr)
            DeleteObject(font);
        return nullptr;
    }
    AttachDialogInfo(dialog, font, base, modal);
    SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    for (const ItemTemplate& item : t.items) {
        const char* itemClass =
            item.classOrdinal != 0 ? OrdinalClass(item.classOrdinal) : item.className.c_str();
        if (itemClass == nullptr)
            continue;
        RECT r = DluToPixels(base, item.x, item.y, item.cx, item.cy);
        std::string text = item.text;
        if (item.textOrdinal != 0)
            text = "#" + std::to_string(
                             item.textOrdinal);  // an icon or bitmap resource of SS_ICON/SS_BITMAP
        DWORD itemStyle = item.style | WS_CHILD;
        DWORD itemExStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
        // Dialogs give edit controls the sunken 3-D border instead of the flat one.
        if (strcasecmp(itemClass, "Edit") == 0 && (itemStyle & WS_BORDER)) {
            itemStyle &= ~WS_BORDER;
            itemExStyle |= WS_EX_CLIENTEDGE;
        }
        HWND control = CreateWindowExA(itemExStyle, itemClass, text.c_str(), itemStyle, r.left,
                                       r.top, r.right - r.left, r.bottom - r.top, dialog,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                                       instance, nullptr);
        if (control == nullptr) {
            if (t.style & DS_NOFAILCREATE)
                continue;
            DestroyWindow(dialog);
            return nullptr;
        }
        if (font != nullptr)
            SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if ((itemStyle & 0x0F) == BS_DEFPUSHBUTTON && strcasecmp(itemClass, "Button") == 0)
            if (DialogInfo* info = DialogInfoOf(dialog))
                info->defaultId = static_cast<int>(item.id);
    }
    HWND firstTab = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), param) &&
        firstTab != nullptr && IsWindow(dialog))
        FocusControl(dialog, GetNextDlgTabItem(dialog, nullptr, FALSE));
    if (!IsWindow(dialog))
        return nullptr;
    DialogInfo* info = DialogInfoOf(dialog);
    if ((t.style & WS_VISIBLE) && !(info != nullptr && info->ended))
        ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

INT_PTR RunModalDialog(HWND dialog, HWND owner)
{
    if (owner != nullptr)
        EnableWindow(owner, FALSE);
    DialogInfo* info = DialogInfoOf(dialog);
    if (info != nullptr && !info->ended) {
        if (!IsWindowVisible(dialog))
            ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
    }
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        info = DialogInfoOf(dialog);
        if (info == nullptr || info->ended)
            break;
        MSG msg;
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    INT_PTR result = info != nullptr ? info->result : -1;
    if (owner != nullptr) {
        EnableWindow(owner, TRUE);
        if (GetActiveWindow() == dialog || GetActiveWindow() == nullptr)
            SetActiveWindow(owner);
    }
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (quit)
        PostQuitMessage(quitCode);
    return result;
}

}  // namespace platform

using namespace platform;

LONG WINAPI GetDialogBaseUnits(void)
{
    static SIZE units = BaseUnitsOfFont(nullptr);
    return MAKELONG(units.cx, units.cy);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    return CreateDialogFromTemplate(hInstance, lpTemplate, hWndParent, lpDialogFunc, dwInitParam,
                                    false);
}

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const void* data = FindResourceData(hInstance, lpTemplateName, RT_DIALOG, nullptr);
    if (data == nullptr)
        return nullptr;
    return CreateDialogFromTemplate(hInstance, data, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    HWND owner = hWndParent != nullptr ? GetAncestor(hWndParent, GA_ROOT) : nullptr;
    HWND dialog = CreateDialogFromTemplate(hInstance, hDialogTemplate, owner, lpDialogFunc,
                                           dwInitParam, true);
    if (dialog == nullptr)
        return -1;
    return RunModalDialog(dialog, owner);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const void* data = FindResourceData(hInstance, lpTemplateName, RT_DIALOG, nullptr);
    if (data == nullptr)
        return -1;
    return DialogBoxIndirectParamA(hInstance, static_cast<LPCDLGTEMPLATEA>(data), hWndParent,
                                   lpDialogFunc, dwInitParam);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
    DialogInfo* info = DialogInfoOf(hDlg);
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    info->ended = true;
    info->result = nResult;
    if (info->modal) {
        ShowWindow(hDlg, SW_HIDE);
        PostMessageA(hDlg, WM_NULL, 0, 0);  // wakes the modal loop
    }
    return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc != nullptr ? proc(hDlg, Msg, wParam, lParam) : 0;
    if (handled) {
        switch (Msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON: return handled;
        default: return IsWindow(hDlg) ? GetWindowLongPtrA(hDlg, DWLP_MSGRESULT) : 0;
        }
    }
    DialogInfo* info = DialogInfoOf(hDlg);
    switch (Msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hDlg, &r);
        HBRUSH brush = BrushFrom(hDlg, WM_CTLCOLORDLG, reinterpret_cast<HDC>(wParam), hDlg);
        FillRect(reinterpret_cast<HDC>(wParam), &r,
                 brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PRINTCLIENT: return 0;
    case WM_GETFONT: return info != nullptr ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_SETFONT:
        if (info != nullptr)
            info->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case DM_GETDEFID: return info != nullptr ? MAKELONG(info->defaultId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (info != nullptr) {
            info->defaultId = static_cast<int>(wParam);
            UpdateDefaultLook(hDlg, GetFocus());
        }
        return TRUE;
    case WM_NEXTDLGCTL: {
        HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                             : GetNextDlgTabItem(hDlg, GetFocus(), static_cast<BOOL>(wParam));
        FocusControl(hDlg, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (info != nullptr)
            KeepFocusOverActivation(hDlg, info, wParam);
        return 0;
    case WM_SETFOCUS: {
        HWND target = info != nullptr && info->lastFocus != nullptr && IsWindow(info->lastFocus)
                          ? info->lastFocus
                          : GetNextDlgTabItem(hDlg, nullptr, FALSE);
        if (target != nullptr)
            FocusControl(hDlg, target);
        return 0;
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel == nullptr || IsWindowEnabled(cancel))
            PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NCDESTROY: TakeWindowState(hDlg, StateSlot::Dialog).reset(); return 0;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX: return DefWindowProcA(hDlg, Msg, wParam, lParam);
    default: return DefWindowProcA(hDlg, Msg, wParam, lParam);
    }
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(hwnd, msg, wParam, lParam);
}

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> controls;
    CollectControls(hDlg, &controls);
    if (controls.empty())
        return nullptr;
    int count = static_cast<int>(controls.size());
    int start = -1;
    // Focus inside a compound control (the edit part of a combo box) counts as the control.
    HWND control = hCtl;
    while (control != nullptr && GetParent(control) != hDlg && GetParent(control) != nullptr &&
           (GetWindowLongA(control, GWL_STYLE) & WS_CHILD))
        control = GetParent(control);
    for (int i = 0; i < count; ++i)
        if (controls[i] == control)
            start = i;
    for (int step = 1; step <= count; ++step) {
        int index;
        if (start < 0)
            index = bPrevious ? count - step : step - 1;
        else
            index = ((start + (bPrevious ? -step : step)) % count + count) % count;
        if (IsTabbable(controls[index]))
            return controls[index];
    }
    return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    std::vector<HWND> controls;
    CollectControls(hDlg, &controls);
    int count = static_cast<int>(controls.size());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (controls[i] == hCtl)
            at = i;
    if (at < 0)
        return GetNextDlgTabItem(hDlg, hCtl, bPrevious);
    // The group runs from a WS_GROUP control up to the next one.
    int first = at;
    while (first > 0 && !(GetWindowLongA(controls[first], GWL_STYLE) & WS_GROUP))
        --first;
    int last = at + 1;
    while (last < count && !(GetWindowLongA(controls[last], GWL_STYLE) & WS_GROUP))
        ++last;
    int size = last - first;
    for (int step = 1; step < size; ++step) {
        int index = first + ((at - first + (bPrevious ? -step : step)) % size + size) % size;
        LONG style = GetWindowLongA(controls[index], GWL_STYLE);
        if ((style & WS_VISIBLE) && !(style & WS_DISABLED))
            return controls[index];
    }
    return hCtl;
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg)
{
    if (lpMsg == nullptr || hDlg == nullptr)
        return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    if (lpMsg->message == WM_KEYDOWN) {
        LRESULT code = SendMessageA(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam,
                                    reinterpret_cast<LPARAM>(lpMsg));
        HWND focus = GetFocus();
        switch (lpMsg->wParam) {
        case VK_TAB:
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))
                break;
            FocusControl(hDlg, GetNextDlgTabItem(hDlg, focus, GetKeyState(VK_SHIFT) < 0));
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))
                break;
            {
                HWND next = GetNextDlgGroupItem(hDlg, focus,
                                                lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP);
                if (next != nullptr && next != focus) {
                    FocusControl(hDlg, next);
                    if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                        SendMessageA(next, BM_CLICK, 0, 0);
                }
            }
            return TRUE;
        case VK_RETURN: {
            if (code & DLGC_WANTALLKEYS)
                break;
            if (focus != nullptr && IsChild(hDlg, focus) && IsPushButton(focus)) {
                if (IsWindowEnabled(focus))
                    SendCommand(hDlg, ControlId(focus), focus);
                return TRUE;
            }
            LRESULT def = SendMessageA(hDlg, DM_GETDEFID, 0, 0);
            int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            HWND button = GetDlgItem(hDlg, id);
            if (button == nullptr || IsWindowEnabled(button))
                SendCommand(hDlg, id, button);
            else
                MessageBeep(0);
            return TRUE;
        }
        case VK_ESCAPE: {
            if (code & DLGC_WANTALLKEYS)
                break;
            HWND cancel = GetDlgItem(hDlg, IDCANCEL);
            if (cancel == nullptr || IsWindowEnabled(cancel))
                SendCommand(hDlg, IDCANCEL, cancel);
            return TRUE;
        }
        default: break;
        }
    }
    if (lpMsg->message == WM_CHAR &&
        (lpMsg->wParam == '\t' || lpMsg->wParam == '\r' || lpMsg->wParam == 0x1B)) {
        LRESULT code = SendMessageA(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam,
                                    reinterpret_cast<LPARAM>(lpMsg));
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTTAB)))
            return TRUE;  // the dialog manager already acted on the key
    }
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    DialogInfo* info = DialogInfoOf(hDlg);
    if (info == nullptr || lpRect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = RECT{MulDiv(lpRect->left, info->baseUnits.cx, 4),
                   MulDiv(lpRect->top, info->baseUnits.cy, 8),
                   MulDiv(lpRect->right, info->baseUnits.cx, 4),
                   MulDiv(lpRect->bottom, info->baseUnits.cy, 8)};
    return TRUE;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr ? SendMessageA(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr && SetWindowTextA(item, lpString);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr) {
        if (lpString != nullptr && cchMax > 0)
            lpString[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, lpString, cchMax));
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    std::string text = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, text.c_str());
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    char text[64];
    GetDlgItemTextA(hDlg, nIDDlgItem, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = bSigned && *p == '-';
    if (negative)
        ++p;
    unsigned long long value = 0;
    bool ok = *p >= '0' && *p <= '9';
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0xFFFFFFFFull)
            ok = false;
    }
    while (*p == ' ')
        ++p;
    if (*p != '\0' || (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)))
        ok = false;
    if (lpTranslated != nullptr)
        *lpTranslated = ok;
    if (!ok)
        return 0;
    return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (item == nullptr)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}
