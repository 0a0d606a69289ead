// The control kit's functions: freeing a control's record, its font and measuring text,
// the parent's colours and owner drawing, and the notifications sent to the parent.
#include "platform/user32/ControlKit.h"

namespace platform {
namespace {

// A memory device context with a font selected, for measuring.
class MeasuringDC {
public:
    explicit MeasuringDC(HFONT font)
        : dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, font))
    {
    }
    ~MeasuringDC()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    MeasuringDC(const MeasuringDC&) = delete;
    MeasuringDC& operator=(const MeasuringDC&) = delete;

    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace

void FreeState(HWND hwnd)
{
    TakeWindowState(hwnd, StateSlot::Control).reset();
}

HFONT FontOrDefault(HFONT font)
{
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

LRESULT SetControlFont(HWND hwnd, ControlState* state, WPARAM wParam, LPARAM lParam)
{
    state->font = reinterpret_cast<HFONT>(wParam);
    if (lParam)
        Redraw(hwnd);
    return 0;
}

TEXTMETRICA FontMetrics(HFONT font)
{
    MeasuringDC dc(font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc.Get(), &tm);
    return tm;
}

SIZE TextExtent(HFONT font, const std::string& text)
{
    MeasuringDC dc(font);
    SIZE size{};
    GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

SIZE AverageCharSize(HFONT font)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    MeasuringDC dc(font);
    SIZE extent{};
    GetTextExtentPoint32A(dc.Get(), kAlphabet, 52, &extent);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc.Get(), &tm);
    return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, TRUE);
}

std::string WindowText(HWND hwnd)
{
    int length = GetWindowTextLengthA(hwnd);
    std::string text(length + 1, '\0');
    GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(length);
    return text;
}

HBRUSH ParentBrush(HWND control, UINT colorMessage, HDC hdc)
{
    HWND parent = GetParent(control);
    return parent != nullptr ? BrushFrom(parent, colorMessage, hdc, control) : nullptr;
}

HBRUSH BrushFrom(HWND parent, UINT colorMessage, HDC hdc, HWND control)
{
    return reinterpret_cast<HBRUSH>(SendMessageA(
        parent, colorMessage, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
}

void DrawByParent(HWND control, UINT controlType, UINT itemState, HDC hdc, const RECT& area)
{
    HWND parent = GetParent(control);
    if (parent == nullptr)
        return;
    int id = GetDlgCtrlID(control);
    DRAWITEMSTRUCT dis{
        controlType, static_cast<UINT>(id), 0, ODA_DRAWENTIRE, itemState, control, hdc, area, 0};
    SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&dis));
}

void NotifyCommand(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (parent != nullptr)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                     reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, UINT code)
{
    NMHDR header{};
    return NotifyParent(control, code, &header);
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* header)
{
    HWND parent = GetParent(control);
    if (parent == nullptr)
        return 0;
    int id = GetDlgCtrlID(control);
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(id);
    header->code = code;
    return SendMessageA(parent, WM_NOTIFY, static_cast<WPARAM>(id),
                        reinterpret_cast<LPARAM>(header));
}

}  // namespace platform
