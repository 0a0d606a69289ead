// The EDIT class: single-line editing with caret, selection, the platform clipboard,
// ES_NUMBER, ES_AUTOHSCROLL, ES_READONLY and the length limit, and multi-line read-only
// display with word wrap. Positions are byte offsets in the UTF-8 text, moved a whole
// character at a time.
#include "platform/user32/Clipboard.h"
#include "platform/user32/ControlKit.h"
#include "platform/user32/WindowClass.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

struct EditState : ControlState {
    std::string text;
    size_t caret = 0;
    size_t anchor = 0;  // the other end of the selection
    int scroll = 0;     // pixels scrolled to the left (ES_AUTOHSCROLL)
    size_t limit = 30000;
    bool modified = false;
    bool focused = false;
    bool selecting = false;
};

EditState* State(HWND hwnd)
{
    return StateOf<EditState>(hwnd);
}

LONG Style(HWND hwnd)
{
    return GetWindowLongA(hwnd, GWL_STYLE);
}

size_t NextChar(const std::string& s, size_t at)
{
    if (at >= s.size())
        return s.size();
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

size_t PreviousChar(const std::string& s, size_t at)
{
    if (at == 0)
        return 0;
    --at;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

int TextWidth(HWND hwnd, const std::string& text)
{
    return TextExtent(ControlFont(State(hwnd)), text).cx;
}

std::string Shown(HWND hwnd, const std::string& text)
{
    if (!(Style(hwnd) & ES_PASSWORD))
        return text;
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i = NextChar(text, i))
        ++count;
    return std::string(count, '*');
}

int XOf(HWND hwnd, size_t position)
{
    EditState* s = State(hwnd);
    return 1 + TextWidth(hwnd, Shown(hwnd, s->text.substr(0, position))) - s->scroll;
}

// Keeps the caret inside the visible width by scrolling (ES_AUTOHSCROLL).
void ScrollToCaret(HWND hwnd)
{
    EditState* s = State(hwnd);
    if (!(Style(hwnd) & ES_AUTOHSCROLL) || (Style(hwnd) & ES_MULTILINE)) {
        s->scroll = 0;
        return;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    int x = XOf(hwnd, s->caret);
    int width = client.right - 2;
    if (x > width)
        s->scroll += x - width + width / 4;
    else if (x < 1)
        s->scroll = std::max(0, s->scroll - (1 - x) - width / 4);
}

size_t PositionAt(HWND hwnd, int x)
{
    EditState* s = State(hwnd);
    size_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0;; i = NextChar(s->text, i)) {
        int distance = std::abs(XOf(hwnd, i) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
        if (i >= s->text.size())
            break;
    }
    return best;
}

void Changed(HWND hwnd)
{
    EditState* s = State(hwnd);
    s->modified = true;
    ScrollToCaret(hwnd);
    Redraw(hwnd);
    NotifyCommand(hwnd, EN_UPDATE);
    NotifyCommand(hwnd, EN_CHANGE);
}

void MoveCaret(HWND hwnd, size_t to, bool extend)
{
    EditState* s = State(hwnd);
    s->caret = to;
    if (!extend)
        s->anchor = to;
    ScrollToCaret(hwnd);
    Redraw(hwnd);
}

// Replaces the selection with text, within the length limit; false when nothing fits.
bool ReplaceSelection(HWND hwnd, const std::string& insert)
{
    EditState* s = State(hwnd);
    size_t start = std::min(s->caret, s->anchor), end = std::max(s->caret, s->anchor);
    size_t room = s->limit - std::min(s->limit, s->text.size() - (end - start));
    std::string fitting = insert;
    if (fitting.size() > room) {
        size_t cut = 0;
        while (NextChar(fitting, cut) <= room && cut < fitting.size())
            cut = NextChar(fitting, cut);
        fitting.resize(cut);
        NotifyCommand(hwnd, EN_MAXTEXT);
    }
    if (fitting.empty() && start == end)
        return false;
    s->text.replace(start, end - start, fitting);
    s->caret = s->anchor = start + fitting.size();
    return true;
}

std::string Selected(EditState* s)
{
    size_t start = std::min(s->caret, s->anchor), end = std::max(s->caret, s->anchor);
    return s->text.substr(start, end - start);
}

void Copy(HWND hwnd)
{
    EditState* s = State(hwnd);
    if (s->caret != s->anchor && !(Style(hwnd) & ES_PASSWORD))
        SetClipboardText(Selected(s));
}

void AppendUtf8(std::string* out, unsigned code)
{
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void TypeCharacter(HWND hwnd, WPARAM ch)
{
    EditState* s = State(hwnd);
    LONG style = Style(hwnd);
    bool readOnly = style & ES_READONLY;
    switch (ch) {
    case 1:  // Ctrl+A
        s->anchor = 0;
        MoveCaret(hwnd, s->text.size(), true);
        return;
    case 3: Copy(hwnd); return;  // Ctrl+C
    case 0x18:                   // Ctrl+X
        if (readOnly) {
            MessageBeep(0);
            return;
        }
        Copy(hwnd);
        if (ReplaceSelection(hwnd, ""))
            Changed(hwnd);
        return;
    case 0x16:  // Ctrl+V
        SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    case 8:  // Backspace
        if (readOnly) {
            MessageBeep(0);
            return;
        }
        if (s->caret == s->anchor)
            s->anchor = PreviousChar(s->text, s->caret);
        if (ReplaceSelection(hwnd, ""))
            Changed(hwnd);
        return;
    default: break;
    }
    if (ch < 0x20 && !(ch == '\r' && (style & ES_MULTILINE) && (style & ES_WANTRETURN)))
        return;
    if (readOnly) {
        MessageBeep(0);
        return;
    }
    // ES_NUMBER accepts only digits from the keyboard.
    if ((style & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
        MessageBeep(0);
        return;
    }
    std::string insert;
    if (ch == '\r')
        insert = "\r\n";
    else
        AppendUtf8(&insert, static_cast<unsigned>(ch));
    if (style & ES_UPPERCASE)
        for (char& c : insert)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : insert)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ReplaceSelection(hwnd, insert))
        Changed(hwnd);
    else
        MessageBeep(0);
}

void KeyDown(HWND hwnd, WPARAM vk)
{
    EditState* s = State(hwnd);
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    switch (vk) {
    case VK_LEFT:
        if (!shift && s->caret != s->anchor)
            MoveCaret(hwnd, std::min(s->caret, s->anchor), false);
        else
            MoveCaret(hwnd, PreviousChar(s->text, s->caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && s->caret != s->anchor)
            MoveCaret(hwnd, std::max(s->caret, s->anchor), false);
        else
            MoveCaret(hwnd, NextChar(s->text, s->caret), shift);
        break;
    case VK_HOME: MoveCaret(hwnd, 0, shift); break;
    case VK_END: MoveCaret(hwnd, s->text.size(), shift); break;
    case VK_DELETE:
        if (Style(hwnd) & ES_READONLY) {
            MessageBeep(0);
            break;
        }
        if (shift) {
            SendMessageA(hwnd, WM_CUT, 0, 0);
            break;
        }
        if (s->caret == s->anchor)
            s->anchor = NextChar(s->text, s->caret);
        if (ReplaceSelection(hwnd, ""))
            Changed(hwnd);
        break;
    case VK_INSERT:
        if (control)
            Copy(hwnd);
        else if (shift)
            SendMessageA(hwnd, WM_PASTE, 0, 0);
        break;
    default: break;
    }
}

void Paint(HWND hwnd, HDC hdc)
{
    EditState* s = State(hwnd);
    LONG style = Style(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    bool enabled = IsWindowEnabled(hwnd);
    bool readOnly = style & ES_READONLY;
    SetTextColor(hdc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(hdc, GetSysColor(readOnly || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
    UINT colorMessage = (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH brush = ParentBrush(hwnd, colorMessage, hdc);
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    FillRect(hdc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(hdc, TRANSPARENT);
    if (style & ES_MULTILINE) {
        RECT area = client;
        InflateRect(&area, -1, -1);
        DrawTextA(hdc, s->text.c_str(), -1, &area,
                  DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
        return;
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    int top = 1;
    std::string shown = Shown(hwnd, s->text);
    int x = 1 - s->scroll;
    UINT align = (style & ES_CENTER) ? DT_CENTER : ((style & ES_RIGHT) ? DT_RIGHT : DT_LEFT);
    RECT line{x, top, std::max<LONG>(client.right, x + TextWidth(hwnd, shown) + 2),
              top + tm.tmHeight};
    if (align != DT_LEFT)
        line = RECT{1, top, client.right - 1, top + tm.tmHeight};
    DrawTextA(hdc, shown.c_str(), -1, &line, DT_SINGLELINE | DT_NOPREFIX | align);
    bool showSelection = s->focused || (style & ES_NOHIDESEL);
    if (showSelection && s->caret != s->anchor && align == DT_LEFT) {
        size_t start = std::min(s->caret, s->anchor), end = std::max(s->caret, s->anchor);
        RECT selection{XOf(hwnd, start), top, XOf(hwnd, end), top + tm.tmHeight};
        FillRect(hdc, &selection, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        std::string part = Shown(hwnd, s->text.substr(start, end - start));
        RECT partRect = selection;
        partRect.right += 2;
        DrawTextA(hdc, part.c_str(), -1, &partRect, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
    }
    if (s->focused && align == DT_LEFT) {
        int caretX = XOf(hwnd, s->caret);
        RECT caret{caretX, top, caretX + 1, top + tm.tmHeight};
        FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        SetCaretPos(caretX, top);
    }
}

void GainFocus(HWND hwnd, EditState* s)
{
    s->focused = true;
    CreateCaret(hwnd, nullptr, 1, FontMetrics(ControlFont(s)).tmHeight);
    ShowCaret(hwnd);
    Redraw(hwnd);
    NotifyCommand(hwnd, EN_SETFOCUS);
}

LRESULT SetText(HWND hwnd, EditState* s, LPCSTR text)
{
    s->text = text != nullptr ? text : "";
    if (s->text.size() > s->limit)
        s->text.resize(s->limit);
    s->caret = s->anchor = 0;
    s->scroll = 0;
    s->modified = false;
    Redraw(hwnd);
    NotifyCommand(hwnd, EN_UPDATE);
    NotifyCommand(hwnd, EN_CHANGE);
    return TRUE;
}

LRESULT GetText(const EditState* s, WPARAM size, LPSTR buffer)
{
    if (buffer == nullptr || size == 0)
        return 0;
    size_t copied = std::min(s->text.size(), static_cast<size_t>(size) - 1);
    memcpy(buffer, s->text.data(), copied);
    buffer[copied] = '\0';
    return static_cast<LRESULT>(copied);
}

LRESULT GetSelection(const EditState* s, WPARAM startOut, LPARAM endOut)
{
    auto start = static_cast<DWORD>(std::min(s->caret, s->anchor));
    auto end = static_cast<DWORD>(std::max(s->caret, s->anchor));
    if (startOut != 0)
        *reinterpret_cast<DWORD*>(startOut) = start;
    if (endOut != 0)
        *reinterpret_cast<DWORD*>(endOut) = end;
    return MAKELONG(std::min<DWORD>(start, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
}

// EM_SETSEL: a negative start removes the selection, a negative end runs to the end.
void SetSelection(HWND hwnd, EditState* s, int start, int end)
{
    size_t size = s->text.size();
    if (start < 0) {
        s->anchor = s->caret;
    } else {
        s->anchor = std::min<size_t>(static_cast<size_t>(start), size);
        s->caret = end < 0 ? size : std::min<size_t>(static_cast<size_t>(end), size);
    }
    ScrollToCaret(hwnd);
    Redraw(hwnd);
}

void Paste(HWND hwnd)
{
    std::string text;
    if ((Style(hwnd) & ES_READONLY) || !GetClipboardText(&text))
        return;
    if (!(Style(hwnd) & ES_MULTILINE)) {
        size_t line = text.find_first_of("\r\n");
        if (line != std::string::npos)
            text.resize(line);
    }
    if (ReplaceSelection(hwnd, text))
        Changed(hwnd);
}

}  // namespace
}  // namespace platform

using namespace platform;

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    EditState* s = State(hwnd);
    switch (msg) {
    case WM_NCCREATE: {
        auto* state = AttachState<EditState>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (state != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName))
            state->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCDESTROY: FreeState(hwnd); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControl(hwnd, msg, wParam, ControlFont(s), [&](HDC hdc) { Paint(hwnd, hdc); });
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        auto* message = reinterpret_cast<MSG*>(lParam);
        if ((Style(hwnd) & ES_MULTILINE) && (Style(hwnd) & ES_WANTRETURN) && message != nullptr &&
            message->message == WM_KEYDOWN && message->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CHAR: TypeCharacter(hwnd, wParam); return 0;
    case WM_KEYDOWN: KeyDown(hwnd, wParam); return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        SetCapture(hwnd);
        s->selecting = true;
        MoveCaret(hwnd, PositionAt(hwnd, GET_X_LPARAM(lParam)), GetKeyState(VK_SHIFT) < 0);
        return 0;
    case WM_LBUTTONDBLCLK:
        s->anchor = 0;
        MoveCaret(hwnd, s->text.size(), true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->selecting)
            MoveCaret(hwnd, PositionAt(hwnd, GET_X_LPARAM(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (s->selecting) {
            s->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_SETFOCUS: GainFocus(hwnd, s); return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        DestroyCaret();
        Redraw(hwnd);
        NotifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETTEXT: return SetText(hwnd, s, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return GetText(s, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->text.size());
    case WM_SETFONT: return SetControlFont(hwnd, s, wParam, lParam);
    case WM_GETFONT: return GetControlFont(s);
    case EM_GETSEL: return GetSelection(s, wParam, lParam);
    case EM_SETSEL:
        SetSelection(hwnd, s, static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case EM_REPLACESEL:
        if (ReplaceSelection(hwnd, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : ""))
            Changed(hwnd);
        return 0;
    case EM_LIMITTEXT: s->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<size_t>(wParam); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
        LONG style = Style(hwnd);
        SetWindowLongA(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        Redraw(hwnd);
        return TRUE;
    }
    case EM_GETLINECOUNT:
        return 1 + static_cast<LRESULT>(std::count(s->text.begin(), s->text.end(), '\n'));
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd);
        Redraw(hwnd);
        return TRUE;
    case WM_COPY: Copy(hwnd); return 0;
    case WM_CUT:
        if (!(Style(hwnd) & ES_READONLY)) {
            Copy(hwnd);
            if (ReplaceSelection(hwnd, ""))
                Changed(hwnd);
        }
        return 0;
    case WM_CLEAR:
        if (!(Style(hwnd) & ES_READONLY) && ReplaceSelection(hwnd, ""))
            Changed(hwnd);
        return 0;
    case WM_PASTE: Paste(hwnd); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
