// The layout resizer: attaching, the sizing frame switched on and off around the same
// client area, the shared replacement window procedure, the size grip, the tracking
// sizes, and the moving of the controls with their shares and carried remainders, so a
// control comes back exactly to its place when the window comes back to its size.
#include "app/ui/ResizeCtrl.h"

// Setting, finding and removing the property all use this one name, so a window can serve one
// active resizer at a time.
const char* const CResizeCtrl::kPropertyName = "___CResizeCtrl___Class___";

namespace {

// One part of a control (an edge or a length) moved by its share of delta. Returns
// whether the part changed; a length that would go below 0 stays at 0 and keeps the
// shortfall in its remainder.
bool MovePart(int share, int delta, int total, bool isLength, int* pValue, int* pRemainder)
{
    // A share of 0 pins the part: it neither moves nor collects a remainder.
    if (share <= 0)
        return false;
    // The division drops fractions, so they are carried to the next call. With share 50 of 100 and
    // a delta of 3, v is 150: the value grows by 1 and 50 remains. A delta of -3 then gives -150 +
    // 50 = -100, which takes the 1 back and leaves 0.
    int v = share * delta + *pRemainder;
    if (v == 0) {
        *pRemainder = 0;
        return false;
    }
    *pValue += v / total;
    *pRemainder = v % total;
    // A width of 10 with share 100 of 100 and a delta of -30 would become -20; it is set to 0 and
    // the remainder to -2000. Growing by 30 again gives 3000 - 2000 = 1000, so the width returns
    // to 10. Minimising, which reports a client size of 0, depends on this.
    if (isLength && *pValue < 0) {
        *pRemainder = total * *pValue + *pRemainder;
        *pValue = 0;
    }
    // A change in the remainder alone also returns true, even when the value stays the same.
    return true;
}

}  // namespace

// A null control list marks a resizer that is not attached, and AddControl and SetActive refuse to
// work on it. A tracking size of -1 means not set yet.
CResizeCtrl::CResizeCtrl()
    : m_hWnd(nullptr), m_controls(nullptr), m_total(100), m_active(FALSE), m_hadSizingFrame(FALSE),
      m_previousProc(nullptr), m_lastWidth(0), m_lastHeight(0), m_moving(FALSE),
      m_minTrackWidth(-1), m_minTrackHeight(-1), m_maxTrackWidth(-1), m_maxTrackHeight(-1),
      m_gripVisible(FALSE), m_gripRect(0, 0, 0, 0)
{
}

CResizeCtrl::~CResizeCtrl()
{
    if (m_controls != nullptr) {
        // The window must get its own procedure back before this object goes, or its next message
        // would reach a dead resizer. SetActive needs the control list, so the list is deleted
        // afterwards. After WM_DESTROY the resizer is already inactive and the call does nothing.
        SetActive(FALSE);
        m_controls->RemoveAll();
        delete m_controls;
    }
}

// A resizer attaches once; a second call, or a null window, returns FALSE and changes nothing.
// nTotal is the number that stands for the whole size change in the shares of AddControl.
BOOL CResizeCtrl::Attach(HWND hWnd, BOOL bActivate, int nTotal)
{
    if (m_controls != nullptr || hWnd == nullptr)
        return FALSE;
    m_controls = new CArray<ResizeControlEntry>;
    m_hWnd = hWnd;
    m_total = nTotal;
    m_moving = FALSE;
    m_minTrackWidth = m_minTrackHeight = m_maxTrackWidth = m_maxTrackHeight = -1;
    // The original frame is noted before activation adds one, so that switching off takes away
    // just a frame that was added here.
    m_hadSizingFrame = (::GetWindowLongA(hWnd, GWL_STYLE) & WS_THICKFRAME) != 0;
    if (bActivate)
        SetActive(TRUE);
    return TRUE;
}

BOOL CResizeCtrl::Attach(CWnd* pWnd, BOOL bActivate, int nTotal)
{
    if (pWnd == nullptr)
        return FALSE;
    return Attach(pWnd->m_hWnd, bActivate, nTotal);
}

// The shares say how much of a size change goes to each part. With a total of 100, left 100 and
// width 0 keep a control at the right edge, while left 0 and width 100 stretch it. The call fails
// before Attach.
BOOL CResizeCtrl::AddControl(HWND hWndControl, int left, int top, int width, int height)
{
    if (m_controls == nullptr)
        return FALSE;
    for (int share : {left, top, width, height}) {
        if (share < 0 || share > m_total)
            return FALSE;
    }
    // The right edge moves by the left and width shares together, so their sum may not exceed the
    // total; the same holds for top and height.
    if (left + width > m_total || top + height > m_total || !::IsWindow(hWndControl))
        return FALSE;
    char className[16] = "";
    ::GetClassNameA(hWndControl, className, sizeof className);
    if (lstrcmpA(className, "ComboBox") == 0)
        ::SetWindowLongA(hWndControl, GWL_EXSTYLE, WS_EX_TRANSPARENT);
    ResizeControlEntry entry{hWndControl, 0, 0, 0, 0, left, top, width, height};
    m_controls->Add(entry);
    return TRUE;
}

BOOL CResizeCtrl::AddControl(int nID, int left, int top, int width, int height)
{
    if (m_hWnd == nullptr)
        return FALSE;
    // An unknown identifier gives a null handle, which the other overload turns down.
    return AddControl(::GetDlgItem(m_hWnd, nID), left, top, width, height);
}

BOOL CResizeCtrl::SetActive(BOOL bActive)
{
    // The flag is brought to exactly TRUE or FALSE because it is compared with m_active. Asking
    // for the state already in force returns FALSE.
    bActive = bActive ? TRUE : FALSE;
    if (m_controls == nullptr || bActive == m_active)
        return FALSE;
    if (bActive) {
        m_moving = FALSE;
        // The frame changes before the procedure is replaced, so the size messages this causes do
        // not reach MoveControls. Switching off keeps to the same rule by restoring the procedure
        // first.
        if (!m_hadSizingFrame)
            ChangeSizingFrame(TRUE);
        CRect client;
        ::GetClientRect(m_hWnd, &client);
        // This client size is what the first WM_SIZE is measured against.
        m_lastWidth = client.Width();
        m_lastHeight = client.Height();
        ::SetPropA(m_hWnd, kPropertyName, this);
        // The property must be in place before this line, because ResizeWindowProc finds its
        // object through it and answers 0 without it. Switching off goes in reverse: procedure
        // first, property second.
        m_previousProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
            m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ResizeWindowProc)));
        m_active = TRUE;
        ComputeGripRect();
    } else {
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc));
        ::RemovePropA(m_hWnd, kPropertyName);
        m_active = FALSE;
        if (!m_hadSizingFrame)
            ChangeSizingFrame(FALSE);
    }
    if (m_gripVisible)
        InvalidateGrip();
    return TRUE;
}

void CResizeCtrl::TakeTrackSize(int width, int height, int* pWidth, int* pHeight)
{
    // A size of 0 by 0 stands for the window's present outer size. If just one of the two is 0,
    // both are taken as given.
    if (width == 0 && height == 0 && m_hWnd != nullptr) {
        CRect window;
        ::GetWindowRect(m_hWnd, &window);
        width = window.Width();
        height = window.Height();
    }
    *pWidth = width;
    *pHeight = height;
}

void CResizeCtrl::SetMinTrackSize(int width, int height)
{
    TakeTrackSize(width, height, &m_minTrackWidth, &m_minTrackHeight);
}

void CResizeCtrl::SetMaxTrackSize(int width, int height)
{
    TakeTrackSize(width, height, &m_maxTrackWidth, &m_maxTrackHeight);
}

void CResizeCtrl::SetGripVisible(BOOL bVisible)
{
    bVisible = bVisible ? TRUE : FALSE;
    if (bVisible == m_gripVisible)
        return;
    m_gripVisible = bVisible;
    // An inactive resizer merely stores the flag; SetActive works out the rectangle later. Hiding
    // invalidates the area too, so that the drawn grip is erased.
    if (m_active) {
        ComputeGripRect();
        InvalidateGrip();
    }
}

void CResizeCtrl::ComputeGripRect()
{
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    // The grip takes the size of a scroll bar corner, in client coordinates, and has to be worked
    // out again after each size change.
    m_gripRect.SetRect(client.right - ::GetSystemMetrics(SM_CXVSCROLL),
                       client.bottom - ::GetSystemMetrics(SM_CYHSCROLL), client.right,
                       client.bottom);
}

void CResizeCtrl::InvalidateGrip()
{
    ::InvalidateRect(m_hWnd, &m_gripRect, TRUE);
}

// The window keeps its client area: its outer rectangle grows or shrinks on each side by
// what the frame of the new style needs more or less than the frame of the old one.
void CResizeCtrl::ChangeSizingFrame(BOOL bSizingFrame)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
    DWORD newStyle = bSizingFrame ? (style | WS_THICKFRAME) : (style & ~WS_THICKFRAME);
    // For a child window GetMenu does not return a menu, so children count as having none.
    BOOL hasMenu = !(style & WS_CHILD) && ::GetMenu(m_hWnd) != nullptr;
    CRect window, client;
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    CRect oldOuter = client, newOuter = client;
    ::AdjustWindowRectEx(&oldOuter, style, hasMenu, exStyle);
    ::AdjustWindowRectEx(&newOuter, newStyle, hasMenu, exStyle);
    // Both outer rectangles start from the same client area, so their difference is the change of
    // the frame. If the old frame takes 3 pixels on the left and the new one 8, the left edge
    // moves by -5.
    window.left += newOuter.left - oldOuter.left;
    window.top += newOuter.top - oldOuter.top;
    window.right += newOuter.right - oldOuter.right;
    window.bottom += newOuter.bottom - oldOuter.bottom;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(newStyle));
    // SetWindowPos places a child in its parent's client coordinates, while GetWindowRect gave
    // screen coordinates.
    if (style & WS_CHILD)
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&window), 2);
    ::SetWindowPos(m_hWnd, nullptr, window.left, window.top, window.Width(), window.Height(),
                   SWP_NOACTIVATE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

LRESULT CALLBACK CResizeCtrl::ResizeWindowProc(HWND hWnd, UINT message, WPARAM wParam,
                                               LPARAM lParam)
{
    // One static procedure serves all resizers, and the window's property tells which object the
    // message belongs to.
    auto* self = static_cast<CResizeCtrl*>(::GetPropA(hWnd, kPropertyName));
    if (self == nullptr)
        return 0;
    LRESULT result = 0;
    if (self->HandleMessage(message, wParam, lParam, &result))
        return result;
    return self->CallPrevious(message, wParam, lParam);
}

LRESULT CResizeCtrl::CallPrevious(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcA(m_previousProc, m_hWnd, message, wParam, lParam);
}

// Returns TRUE when the message is finished and *pResult holds its answer. On FALSE the caller
// passes the message on to the previous procedure.
BOOL CResizeCtrl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_NCHITTEST: {
        if (!m_gripVisible)
            return FALSE;
        // Screen coordinates can be negative with several monitors. Without the cast to short, -5
        // would read as 65531.
        POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ScreenToClient(m_hWnd, &pt);
        if (!m_gripRect.PtInRect(pt))
            return FALSE;
        *pResult = HTBOTTOMRIGHT;
        // Answering HTBOTTOMRIGHT makes the system size the window from that corner when the grip
        // is dragged.
        return TRUE;
    }
    case WM_PAINT: {
        if (!m_gripVisible)
            return FALSE;
        *pResult = CallPrevious(message, wParam, lParam);
        // The grip is drawn after the previous procedure has painted, so that it lies on top. That
        // painting has used up the update region, hence GetDC.
        HDC hdc = ::GetDC(m_hWnd);
        CRect grip = m_gripRect;
        ::DrawFrameControl(hdc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
        ::ReleaseDC(m_hWnd, hdc);
        return TRUE;
    }
    case WM_DESTROY: {
        // The procedure and the handle are kept in locals, so the last call does not depend on the
        // object once the resizer is off.
        WNDPROC previous = m_previousProc;
        HWND hWnd = m_hWnd;
        // A window being destroyed keeps its frame: taking the frame away here would
        // shrink it before its own WM_DESTROY handler saves its placement, and the
        // window would come back smaller and moved at every start.
        m_hadSizingFrame = TRUE;
        SetActive(FALSE);
        *pResult = ::CallWindowProcA(previous, hWnd, message, wParam, lParam);
        return TRUE;
    }
    case WM_SIZE:
        *pResult = CallPrevious(message, wParam, lParam);
        MoveControls(LOWORD(lParam), HIWORD(lParam));
        if (m_gripVisible) {
            // The first call erases the grip at its old place, the second shows it at the new one.
            InvalidateGrip();
            ComputeGripRect();
            InvalidateGrip();
        }
        return TRUE;
    case WM_GETMINMAXINFO: {
        *pResult = CallPrevious(message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // A value still at -1 takes over the limit found in the message and keeps it from then on;
        // a value already set replaces that limit.
        auto take = [](int* stored, LONG* value) {
            if (*stored == -1)
                *stored = *value;
            *value = *stored;
        };
        take(&m_minTrackWidth, &info->ptMinTrackSize.x);
        take(&m_minTrackHeight, &info->ptMinTrackSize.y);
        take(&m_maxTrackWidth, &info->ptMaxTrackSize.x);
        take(&m_maxTrackHeight, &info->ptMaxTrackSize.y);
        return TRUE;
    }
    default: return FALSE;
    }
}

void CResizeCtrl::MoveControls(int width, int height)
{
    // A WM_SIZE that arrives while controls are being moved is ignored, since a nested pass would
    // apply shares and remainders in the middle of this one.
    if (m_moving)
        return;
    m_moving = TRUE;
    int dx = width - m_lastWidth, dy = height - m_lastHeight;
    if (m_controls->GetSize() > 0 && (dx != 0 || dy != 0)) {
        // The new places are collected and applied together, so the controls move in one step.
        HDWP hdwp = ::BeginDeferWindowPos(static_cast<int>(m_controls->GetSize()));
        for (INT_PTR i = 0; i < m_controls->GetSize(); ++i) {
            ResizeControlEntry& e = m_controls->ElementAt(i);
            CRect r;
            ::GetWindowRect(e.hWnd, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            int x = r.left, y = r.top, w = r.Width(), h = r.Height();
            bool changed = MovePart(e.leftShare, dx, m_total, false, &x, &e.leftRemainder);
            // The |= evaluates each MovePart. A short-circuit || would skip the later parts after
            // the first change and lose their movement.
            changed |= MovePart(e.widthShare, dx, m_total, true, &w, &e.widthRemainder);
            changed |= MovePart(e.topShare, dy, m_total, false, &y, &e.topRemainder);
            changed |= MovePart(e.heightShare, dy, m_total, true, &h, &e.heightRemainder);
            if (changed && hdwp != nullptr)
                hdwp = ::DeferWindowPos(hdwp, e.hWnd, nullptr, x, y, w, h,
                                        SWP_NOZORDER | SWP_NOCOPYBITS);
        }
        if (hdwp != nullptr)
            ::EndDeferWindowPos(hdwp);
        // The new size becomes the base for the next difference only after all controls have had
        // their share of this one.
        m_lastWidth = width;
        m_lastHeight = height;
    }
    m_moving = FALSE;
}
