// Text output and measurement with Pango: GetTextMetrics, GetTextFace,
// GetTextExtentPoint32, TextOut and DrawText with the DT_* formatting flags (alignment,
// word breaks, prefixes, end and path ellipses, rectangle calculation). Strings are
// UTF-8, the system code page.
#include "platform/gdi32/DeviceContext.h"

#include <winbase.h>
#include <winerror.h>
#include <winuser.h>

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace platform;

namespace {

struct PreparedText {
    std::string text;      // what is shown
    int underlineAt = -1;  // byte offset of the prefixed character, or -1
    int underlineLength = 0;
};

std::string ValidUtf8(const char* text, int length)
{
    if (length < 0)
        length = static_cast<int>(strlen(text));
    gchar* valid = g_utf8_make_valid(text, length);
    std::string result(valid);
    g_free(valid);
    return result;
}

// Handles the & prefix: "&&" shows one ampersand, "&x" underlines x.
PreparedText Prepare(const char* text, int length, UINT format)
{
    PreparedText prepared;
    std::string raw = ValidUtf8(text, length);
    if (format & DT_NOPREFIX) {
        prepared.text = raw;
        return prepared;
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&' && i + 1 < raw.size()) {
            ++i;
            if (raw[i] != '&' && prepared.underlineAt < 0 && !(format & DT_HIDEPREFIX)) {
                prepared.underlineAt = static_cast<int>(prepared.text.size());
                int charLength =
                    static_cast<int>(g_utf8_next_char(raw.c_str() + i) - (raw.c_str() + i));
                prepared.underlineLength = charLength;
            }
        } else if (raw[i] == '&') {
            continue;
        }
        prepared.text += raw[i];
    }
    return prepared;
}

FontObject* DcFont(DeviceContext* dc)
{
    return dc->Font() != nullptr ? dc->Font() : static_cast<FontObject*>(StockObject(SYSTEM_FONT));
}

PangoLayout* NewLayout(DeviceContext* dc, const std::string& text)
{
    PangoLayout* layout = pango_layout_new(ThreadMeasuringContext());
    FontObject* font = DcFont(dc);
    pango_layout_set_font_description(layout, font->Description());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoAttrList* attributes = pango_attr_list_new();
    if (font->LogFont().lfUnderline)
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->LogFont().lfStrikeOut)
        pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    return layout;
}

void UnderlineRange(PangoLayout* layout, int start, int length)
{
    PangoAttrList* attributes = pango_attr_list_copy(pango_layout_get_attributes(layout));
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = start;
    underline->end_index = start + length;
    pango_attr_list_insert(attributes, underline);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

SIZE LayoutSize(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return SIZE{logical.width, logical.height};
}

// A layout of a counted string (the length may be 0 with a null string).
PangoLayout* CountedLayout(DeviceContext* dc, LPCSTR text, int length)
{
    return NewLayout(dc, ValidUtf8(length > 0 ? text : "", length));
}

int LineHeight(DeviceContext* dc)
{
    return DcFont(dc)->Metrics().tmHeight;
}

// Draws a layout with its top-left at (x, y) in logical units, filling the background
// first in OPAQUE mode.
void Paint(DeviceContext* dc, PangoLayout* layout, int x, int y, const RECT* clip)
{
    cairo_t* cr = dc->BeginDraw();
    if (clip != nullptr) {
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left,
                        clip->bottom - clip->top);
        cairo_clip(cr);
    }
    SIZE size = LayoutSize(layout);
    if (dc->state.bkMode == OPAQUE) {
        dc->SetSourceColor(cr, dc->state.bkColor);
        cairo_rectangle(cr, x, y, size.cx, size.cy);
        cairo_fill(cr);
    }
    dc->SetSourceColor(cr, dc->state.textColor);
    cairo_move_to(cr, x, y);
    pango_cairo_update_context(cr, pango_layout_get_context(layout));
    pango_layout_context_changed(layout);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
}

int TextWidth(DeviceContext* dc, const std::string& text)
{
    PangoLayout* layout = NewLayout(dc, text);
    int width = LayoutSize(layout).cx;
    g_object_unref(layout);
    return width;
}

// Shortens "C:\dir\dir\file" to "C:\d...\file" so it fits the width, keeping the last
// path component whole as Windows does.
std::string PathEllipsis(DeviceContext* dc, const std::string& text, int width)
{
    if (TextWidth(dc, text) <= width)
        return text;
    size_t slash = text.find_last_of("\\/");
    std::string tail = slash == std::string::npos ? text : text.substr(slash);
    std::string head = slash == std::string::npos ? std::string() : text.substr(0, slash);
    while (!head.empty()) {
        const char* end = head.c_str() + head.size();
        const char* previous = g_utf8_find_prev_char(head.c_str(), end);
        head.resize(previous != nullptr ? previous - head.c_str() : 0);
        std::string candidate = head + "..." + tail;
        if (TextWidth(dc, candidate) <= width)
            return candidate;
    }
    return "..." + tail;
}

}  // namespace

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (dc == nullptr || lptm == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lptm = DcFont(dc)->Metrics();
    return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName)
{
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (dc == nullptr)
        return 0;
    const char* face = DcFont(dc)->LogFont().lfFaceName;
    int length = static_cast<int>(strlen(face));
    if (lpName == nullptr)
        return length + 1;
    if (c <= 0)
        return 0;
    int copied = std::min(length, c - 1);
    memcpy(lpName, face, copied);
    lpName[copied] = '\0';
    return copied;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl)
{
    std::lock_guard textLock(TextLock());
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (dc == nullptr || psizl == nullptr || c < 0 || (lpString == nullptr && c > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PangoLayout* layout = CountedLayout(dc, lpString, c);
    psizl->cx = LayoutSize(layout).cx;
    psizl->cy = LineHeight(dc);
    g_object_unref(layout);
    return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    std::lock_guard textLock(TextLock());
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (dc == nullptr || c < 0 || (lpString == nullptr && c > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PangoLayout* layout = CountedLayout(dc, lpString, c);
    SIZE size = LayoutSize(layout);
    UINT align = dc->state.textAlign;
    if (align & TA_UPDATECP) {
        x = dc->state.current.x;
        y = dc->state.current.y;
    }
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - size.cx / 2;
    else if (align & TA_RIGHT)
        left = x - size.cx;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - pango_layout_get_baseline(layout) / PANGO_SCALE;
    else if (align & TA_BOTTOM)
        top = y - size.cy;
    Paint(dc, layout, left, top, nullptr);
    if (align & TA_UPDATECP)
        dc->state.current.x = (align & TA_RIGHT) ? x - size.cx : x + size.cx;
    g_object_unref(layout);
    return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    std::lock_guard textLock(TextLock());
    DeviceContext* dc = DeviceContext::FromHandle(hdc);
    if (dc == nullptr || lprc == nullptr || lpchText == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    PreparedText prepared = Prepare(lpchText, cchText, format);
    std::string& text = prepared.text;
    int width = lprc->right - lprc->left;
    if (format & DT_SINGLELINE) {
        for (char& ch : text)
            if (ch == '\r' || ch == '\n')
                ch = ' ';
    }
    if ((format & DT_PATH_ELLIPSIS) && !(format & DT_CALCRECT)) {
        std::string shortened = PathEllipsis(dc, text, width);
        if (shortened != text)
            prepared.underlineAt = -1;
        text = shortened;
    }
    PangoLayout* layout = NewLayout(dc, text);
    if (prepared.underlineAt >= 0)
        UnderlineRange(layout, prepared.underlineAt, prepared.underlineLength);
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && !(format & DT_CALCRECT)) {
        pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    if (!(format & DT_EXPANDTABS)) {
        PangoTabArray* tabs = pango_tab_array_new_with_positions(
            1, TRUE, PANGO_TAB_LEFT, 8 * DcFont(dc)->Metrics().tmAveCharWidth);
        pango_layout_set_tabs(layout, tabs);
        pango_tab_array_free(tabs);
    }
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    if (format & DT_CENTER)
        alignment = PANGO_ALIGN_CENTER;
    else if (format & DT_RIGHT)
        alignment = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, alignment);

    SIZE size = LayoutSize(layout);
    int lineCount = pango_layout_get_line_count(layout);
    int height = text.empty() ? LineHeight(dc)
                              : std::max<int>(size.cy, LineHeight(dc) * std::min(lineCount, 1));
    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + size.cx;
        lprc->bottom = lprc->top + height;
        g_object_unref(layout);
        return height;
    }

    // Pango aligns within the layout width; place the layout's box ourselves otherwise.
    int x = lprc->left;
    bool hasWidth = pango_layout_get_width(layout) > 0;
    if (!hasWidth) {
        if (format & DT_CENTER)
            x = lprc->left + (width - size.cx) / 2;
        else if (format & DT_RIGHT)
            x = lprc->right - size.cx;
    }
    int y = lprc->top;
    int result = height;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = lprc->top + (lprc->bottom - lprc->top - height) / 2;
        else if (format & DT_BOTTOM)
            y = lprc->bottom - height;
        if (format & (DT_VCENTER | DT_BOTTOM))
            result = y - lprc->top + height;
    }
    Paint(dc, layout, x, y, (format & DT_NOCLIP) ? nullptr : lprc);
    g_object_unref(layout);
    return result;
}
