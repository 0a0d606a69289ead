// CMyButton: the theme query looked up at run time, the icons as a button image list,
// the switch between the themed and the owner-drawn button (at SetIcons, on every theme
// change and whenever the dialog manager restyles the button), and the owner-drawn look:
// frame, focus, icon by alignment and margins, and the caption, embossed when disabled.
#include "app/ui/MyButton.h"

namespace {

const UINT kTypeBits = 0x0B;  // what BS_OWNERDRAW sets of the button-type bits
const UINT kTypeMask = 0x0F;  // BS_TYPEMASK
const int kSmallButton = 24;  // up to this size the focus rectangle sits closer to the edge
const int kIconStates = 6;    // normal, hot, pressed, disabled, defaulted, stylus-hot
const int kDisabledImage = 3;

}  // namespace

IMPLEMENT_DYNAMIC(CMyButton, CButton)

BEGIN_MESSAGE_MAP(CMyButton, CButton)
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CMyButton::CMyButton()
{
    ::LoadLibraryA("UXTHEME.DLL");  // stays loaded for the process
    // If the library or the function is not there, the pointer stays null. ThemeIsActive then
    // answers false and the button is owner-drawn.
    if (HMODULE uxtheme = ::GetModuleHandleA("uxtheme"))
        m_isThemeActive = reinterpret_cast<IsThemeActiveProc>(
            reinterpret_cast<void (*)()>(::GetProcAddress(uxtheme, "IsThemeActive")));
    // This needs the pointer set just above, so the lookup has to come first.
    m_themed = ThemeIsActive();
}

CMyButton::~CMyButton()
{
    // The image list goes first, then the button.
    m_icons.DeleteImageList();
    DestroyWindow();
}

bool CMyButton::ThemeIsActive() const
{
    return m_isThemeActive != nullptr && m_isThemeActive();
}

// A plain push button when themed, so the system draws the image list; owner-drawn
// otherwise.
void CMyButton::ApplyStyle()
{
    // With a type of 0 (push button) or 1 (default push button), OR-ing in 0x0B gives 0x0B, which
    // is BS_OWNERDRAW. Clearing the same bits from 0x0B gives 0, a plain push button. The
    // owner-drawn type therefore cannot say which button is the default; m_default keeps that.
    UINT style = GetStyle() & 0xFF;
    style = m_themed ? (style & ~kTypeBits) : (style | kTypeBits);
    SendMessage(BM_SETSTYLE, style, TRUE);
}

// The icons are loaded as shared, so callers must not destroy them. A size of 0 by 0 loads the
// icon at the size of the resource. The result is null when the icon cannot be loaded.
HICON CMyButton::LoadStateIcon(UINT id, int cx, int cy) const
{
    return static_cast<HICON>(
        ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCE(id), IMAGE_ICON, cx, cy, LR_SHARED));
}

// The button's window must exist, because the style and the image list are sent to it as messages.
// If the normal icon cannot be loaded, the margins and alignment are already stored but the
// previous image list stays in use. A later call replaces the whole list.
void CMyButton::SetIcons(int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                         int alignment, UINT normalId, UINT hotId, UINT pressedId, UINT disabledId,
                         UINT defaultedId, UINT stylusHotId)
{
    m_leftMargin = leftMargin;
    m_topMargin = topMargin;
    m_rightMargin = rightMargin;
    m_bottomMargin = bottomMargin;
    m_alignment = alignment;
    ApplyStyle();

    HICON normal = LoadStateIcon(normalId, 0, 0);
    ICONINFO info{};
    if (normal == nullptr || !::GetIconInfo(normal, &info))
        return;
    BITMAP picture{};
    ::GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
    m_iconWidth = picture.bmWidth;
    // An icon without a colour bitmap keeps its two masks stacked in one bitmap, so a mask 64 high
    // means an icon 32 high.
    m_iconHeight = info.hbmColor != nullptr ? picture.bmHeight : picture.bmHeight / 2;
    // GetIconInfo hands over copies of the bitmaps, and they would leak if they were not deleted
    // here.
    if (info.hbmColor != nullptr)
        ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);

    m_icons.DeleteImageList();
    m_icons.Create(m_iconWidth, m_iconHeight, ILC_COLOR32 | ILC_MASK, kIconStates, 1);
    // The order fixes the image index of each state, and DrawItem relies on it through
    // kDisabledImage.
    for (UINT id : {normalId, hotId, pressedId, disabledId, defaultedId, stylusHotId}) {
        HICON icon = id != 0 ? LoadStateIcon(id, m_iconWidth, m_iconHeight) : nullptr;
        // A missing icon still fills its place, so later states keep their index. With just the
        // normal and disabled icons given, the list holds normal, normal, normal, disabled,
        // normal, normal.
        m_icons.Add(icon != nullptr ? icon : normal);
    }

    // The list is sent even while the button is owner-drawn, because a later theme change runs
    // ApplyStyle alone and does not send it again.
    BUTTON_IMAGELIST list{};
    list.himl = m_icons.GetSafeHandle();
    list.margin = RECT{leftMargin, topMargin, rightMargin, bottomMargin};
    list.uAlign = static_cast<UINT>(alignment);
    SendMessage(BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}

LRESULT CMyButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_THEMECHANGED) {
        // m_themed must be renewed before ApplyStyle, which picks the button type by it.
        m_themed = ThemeIsActive();
        ApplyStyle();
    } else if (message == BM_SETSTYLE && !m_themed) {
        // The default state has to be read before BS_OWNERDRAW is merged in. A wParam of
        // BS_DEFPUSHBUTTON (1) sets m_default and goes on as 0x0B; BS_PUSHBUTTON (0) clears it and
        // goes on as 0x0B too.
        m_default = (wParam & kTypeMask) == BS_DEFPUSHBUTTON;
        // The low word of lParam is the sender's redraw flag. The repaint reaches DrawItem with
        // the new m_default.
        if (LOWORD(lParam)) {
            Invalidate();
            UpdateWindow();
        }
        wParam |= BS_OWNERDRAW;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

UINT CMyButton::OnGetDlgCode()
{
    if (m_themed)
        return CButton::OnGetDlgCode();
    // The dialog manager finds the default button by this answer. An owner-drawn type cannot
    // supply it, so it comes from m_default.
    return DLGC_BUTTON | (m_default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

// ---- The owner-drawn look ----

void CMyButton::PlaceIcon(const CRect& item, CRect* caption, CPoint* icon) const
{
    int w = m_iconWidth, h = m_iconHeight;
    // Opposite margins work against each other as one shift: a left margin of 4 and a right margin
    // of 1 move the icon 3 pixels to the right.
    int vertical = m_topMargin - m_bottomMargin;
    int horizontal = m_leftMargin - m_rightMargin;
    switch (m_alignment) {
    case BUTTON_IMAGELIST_ALIGN_LEFT:
        // The caption gives up the icon's width on the icon's side. With an item of 100 by 24, a
        // 16 by 16 icon and no margins, the icon lands at (2, 5) and the caption's left edge moves
        // from 3 to 19.
        caption->left += w;
        *icon = CPoint(item.left + horizontal + 2, (item.bottom - h - item.top) / 2 + vertical + 1);
        break;
    case BUTTON_IMAGELIST_ALIGN_RIGHT:
        caption->right -= w;
        *icon = CPoint(item.right - w + horizontal - 2,
                       (item.bottom - h - item.top) / 2 + vertical - 1);
        break;
    case BUTTON_IMAGELIST_ALIGN_TOP:
        caption->top += h;
        *icon = CPoint((item.right - w - item.left) / 2, item.top + vertical);
        break;
    case BUTTON_IMAGELIST_ALIGN_BOTTOM:
        caption->bottom -= h;
        *icon = CPoint((item.right - w - item.left) / 2, item.bottom + vertical - h);
        break;
    // A centred icon takes no room from the caption, so the text is drawn across it.
    default:
        *icon = CPoint((item.right - w - item.left) / 2, (item.bottom - h - item.top) / 2);
        break;
    }
}

void CMyButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (m_themed)
        return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    // Pens, brushes, colours and the background mode change below; RestoreDC at the end puts them
    // all back.
    int saved = dc->SaveDC();
    CRect item(lpDrawItemStruct->rcItem);
    UINT state = lpDrawItemStruct->itemState;
    bool pressed = (state & ODS_SELECTED) != 0;

    CRect frame = item;
    // The default button's frame is one pixel smaller on each side, which leaves the outermost
    // line free for the black rectangle drawn on focus.
    if (m_default)
        frame.DeflateRect(1, 1);
    dc->DrawFrameControl(&frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_FLAT : 0));

    if (state & ODS_FOCUS) {
        dc->SelectStockObject(BLACK_PEN);
        // Without the hollow brush, the rectangle would fill over the frame just drawn.
        dc->SelectStockObject(HOLLOW_BRUSH);
        dc->Rectangle(&item);
        if (!(state & ODS_NOFOCUSRECT)) {
            CRect focus = item;
            // One side above the limit is enough: a 75 by 23 button gets the inset of 4, a 24 by
            // 24 button the smaller one.
            if (item.Width() > kSmallButton || item.Height() > kSmallButton)
                focus.DeflateRect(4, 4);
            else
                focus.DeflateRect(2, 2, 3, 3);
            dc->DrawFocusRect(&focus);
        }
    }

    CRect caption = item;
    caption.DeflateRect(3, 3);
    CPoint icon;
    PlaceIcon(item, &caption, &icon);
    // Icon and caption move together, and only after PlaceIcon has worked out both from the
    // unpressed position.
    if (pressed) {
        caption.OffsetRect(1, 1);
        icon.Offset(1, 1);
    }
    bool enabled = !(state & ODS_DISABLED);
    if (m_icons.GetSafeHandle() != nullptr) {
        // ExtractIcon creates a new icon at each paint, hence the DestroyIcon after drawing. This
        // look uses just the normal and disabled images.
        HICON image = m_icons.ExtractIcon(enabled ? 0 : kDisabledImage);
        if (image != nullptr) {
            ::DrawIconEx(dc->m_hDC, icon.x, icon.y, image, m_iconWidth, m_iconHeight, 0, nullptr,
                         DI_NORMAL);
            ::DestroyIcon(image);
        }
    }
    DrawCaption(dc, caption, enabled);
    dc->RestoreDC(saved);
}

void CMyButton::DrawCaption(CDC* dc, CRect caption, bool enabled)
{
    CString text;
    GetWindowText(text);
    UINT style = GetStyle();
    // DrawText honours vertical centring and bottom alignment only for single-line text.
    UINT format = DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask. Neither bit or both
    // bits mean centred; BS_VCENTER works the same way below.
    switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_CENTER; break;
    }
    switch (style & BS_VCENTER) {
    case BS_TOP: format |= DT_TOP; break;
    case BS_BOTTOM: format |= DT_BOTTOM; break;
    default: format |= DT_VCENTER; break;
    }
    if (enabled) {
        dc->DrawText(text, &caption, format);
        return;
    }
    // The embossed look is a highlight copy one pixel down and right with a shadow copy over it.
    // The background must be transparent before the second copy, or its text background could wipe
    // out the first.
    CRect raised = caption;
    raised.OffsetRect(1, 1);
    dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
    dc->SetBkColor(::GetSysColor(COLOR_BTNFACE));
    dc->DrawText(text, &raised, format);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
    dc->DrawText(text, &caption, format);
}
