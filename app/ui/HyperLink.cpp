// CHyperLink: attaching to a dialog's static (target, underline font, fit to text, hand
// cursor, tooltip), the colour by state through the reflected colour request, the mouse,
// focus and space-bar handling, and opening the target: the shell first, then the .htm
// handler's command line, then the failure box with the code's text.
#include "app/ui/HyperLink.h"

#include <shellapi.h>

namespace {

const UINT kToolId = 1;
const WORD kHandCursorId = 106;
const INT_PTR kOpened = 32;  // results above this are successes
const DWORD kMaxClassValue = 260;
const COLORREF kUseHighlight = 0xFFFFFFFF;

// The default value of a key of HKEY_CLASSES_ROOT, at most 259 characters; false when
// the key or the value cannot be read.
bool ReadClassesDefault(const CString& key, CString* value)
{
    HKEY opened = nullptr;
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    char text[kMaxClassValue] = {};
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    LONG status =
        ::RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    ::RegCloseKey(opened);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    *value = text;
    return true;
}

}  // namespace

COLORREF CHyperLink::s_linkColor = RGB(0, 0, 255);
COLORREF CHyperLink::s_focusColor = RGB(0, 128, 128);
COLORREF CHyperLink::s_visitedColor = RGB(128, 0, 128);
COLORREF CHyperLink::s_hoverColor = RGB(255, 0, 0);
HCURSOR CHyperLink::s_linkCursor = nullptr;

IMPLEMENT_DYNAMIC(CHyperLink, CStatic)

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_NCHITTEST()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CHyperLink::CHyperLink(DWORD options) : m_options(options) {}

CHyperLink::~CHyperLink()
{
    DestroyWindow();
}

void CHyperLink::SetLinkColors(COLORREF link, COLORREF focus, COLORREF visited, COLORREF hover)
{
    s_linkColor = link;
    s_focusColor = focus;
    s_visitedColor = visited;
    s_hoverColor = hover == kUseHighlight ? ::GetSysColor(COLOR_HIGHLIGHT) : hover;
}

// ---- Attaching and sizing ----

void CHyperLink::PreSubclassWindow()
{
    CString text;
    GetWindowText(text);
    if (m_address.IsEmpty())
        m_address = text;
    if (text.IsEmpty())
        CStatic::SetWindowText(m_address);

    if (CFont* font = GetFont()) {
        LOGFONT logFont{};
        font->GetLogFont(&logFont);
        logFont.lfUnderline = (m_options & LINK_UNDERLINE) ? TRUE : FALSE;
        m_underlineFont.CreateFontIndirect(&logFont);
        SetFont(&m_underlineFont, TRUE);
        FitToText();
    } else {
        m_options &= ~LINK_FIT_TO_TEXT;
    }
    if (!(m_options & LINK_NO_HAND_CURSOR))
        LoadLinkCursor();

    m_tooltip.Create(this);
    m_tooltip.ModifyStyle(0, TTS_NOPREFIX);
    CRect client;
    GetClientRect(&client);
    m_tooltip.AddTool(this, m_address, &client, kToolId);

    CStatic::PreSubclassWindow();
}

void CHyperLink::FitToText()
{
    if (!(m_options & LINK_FIT_TO_TEXT))
        return;
    CWnd* parent = GetParent();
    CRect window, client;
    GetWindowRect(&window);
    if (parent != nullptr)
        parent->ScreenToClient(&window);
    GetClientRect(&client);
    int borderWidth = window.Width() - client.Width();
    int borderHeight = window.Height() - client.Height();

    CString text;
    GetWindowText(text);
    CDC* dc = GetDC();
    CFont* old = dc->SelectObject(&m_underlineFont);
    CSize extent = dc->GetTextExtent(text);
    dc->SelectObject(old);
    ReleaseDC(dc);

    DWORD style = GetStyle();
    if (style & SS_CENTERIMAGE) {
        int spare = (window.Height() - extent.cy) / 2;
        window.top += spare;
        window.bottom -= spare;
    } else {
        window.bottom = window.top + extent.cy;
    }
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: {
        int spare = (window.Width() - extent.cx) / 2;
        window.left += spare;
        window.right -= spare;
        break;
    }
    case SS_RIGHT: window.left = window.right - extent.cx; break;
    default: window.right = window.left + extent.cx; break;
    }
    int width = window.Width() + borderWidth + 5;
    // A right-aligned link keeps its right edge: the border and the spare pixels go left.
    if ((style & SS_TYPEMASK) == SS_RIGHT)
        window.left = window.right - width;
    MoveWindow(window.left, window.top, width, window.Height() + borderHeight, TRUE);
}

void CHyperLink::SetLinkAddress(LPCTSTR address)
{
    m_address = address != nullptr ? address : "";
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_HIDE);
    FitToText();
    m_tooltip.UpdateTipText(m_address, this, kToolId);
    ShowWindow(SW_SHOW);
}

void CHyperLink::SetWindowText(LPCTSTR text)
{
    if (m_hWnd == nullptr)
        return;
    ShowWindow(SW_HIDE);
    CStatic::SetWindowText(text);
    FitToText();
    ShowWindow(SW_SHOW);
}

void CHyperLink::LoadLinkCursor()
{
    if (s_linkCursor != nullptr)
        return;
    char folder[MAX_PATH] = {};
    UINT length = ::GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder)
        return;
    CString path = folder;
    path += "\\winhlp32.exe";
    HMODULE library = ::LoadLibraryA(path);
    if (library == nullptr)
        return;
    if (HCURSOR hand = ::LoadCursorA(library, MAKEINTRESOURCE(kHandCursorId)))
        s_linkCursor = static_cast<HCURSOR>(::CopyIcon(hand));
    else
        AfxMessageBox("failed", MB_OK);
    ::FreeLibrary(library);
}

// ---- Colour, mouse and keyboard ----

COLORREF CHyperLink::TextColor() const
{
    if (m_over && (m_options & LINK_HOVER_COLOR))
        return s_hoverColor;
    if (m_focus && !(m_options & LINK_NO_FOCUS_COLOR))
        return s_focusColor;
    return m_visited ? s_visitedColor : s_linkColor;
}

HBRUSH CHyperLink::CtlColor(CDC* pDC, UINT)
{
    pDC->SetTextColor(TextColor());
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CHyperLink::Repaint()
{
    RedrawWindow();
}

LRESULT CHyperLink::OnNcHitTest(CPoint)
{
    return HTCLIENT;
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT)
{
    if (s_linkCursor == nullptr)
        return FALSE;
    ::SetCursor(s_linkCursor);
    return TRUE;
}

void CHyperLink::OnMouseMove(UINT, CPoint point)
{
    if (m_over) {
        CRect client;
        GetClientRect(&client);
        if (!client.PtInRect(point)) {
            m_over = FALSE;
            ::ReleaseCapture();
            Repaint();
        }
    } else {
        m_over = TRUE;
        Repaint();
        SetCapture();
    }
}

void CHyperLink::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_options & LINK_FOCUS_ON_CLICK)
        SetFocus();
    if (m_options & LINK_OPEN_ON_PRESS)
        FollowLink();
    m_focus = TRUE;
    CStatic::OnLButtonDown(nFlags, point);
}

void CHyperLink::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_focus && !(m_options & LINK_OPEN_ON_PRESS))
        FollowLink();
    CStatic::OnLButtonUp(nFlags, point);
}

void CHyperLink::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_SPACE)
        FollowLink();
    else
        CStatic::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CHyperLink::OnSetFocus(CWnd* pOldWnd)
{
    m_focus = TRUE;
    Repaint();
    CStatic::OnSetFocus(pOldWnd);
}

void CHyperLink::OnKillFocus(CWnd* pNewWnd)
{
    m_over = FALSE;
    m_focus = FALSE;
    Repaint();
    CStatic::OnKillFocus(pNewWnd);
}

BOOL CHyperLink::PreTranslateMessage(MSG* pMsg)
{
    if (m_tooltip.m_hWnd != nullptr)
        m_tooltip.RelayEvent(pMsg);
    return CStatic::PreTranslateMessage(pMsg);
}

// ---- Opening ----

void CHyperLink::FollowLink()
{
    INT_PTR result = OpenLink(m_address, SW_SHOW);
    if (result > kOpened) {
        m_visited = TRUE;
        Repaint();
        return;
    }
    ::MessageBeep(MB_ICONEXCLAMATION);
    CString message = "Can't open link:\n\n";
    message += OpenErrorText(result);
    AfxMessageBox(message, MB_ICONEXCLAMATION | MB_OK);
}

INT_PTR CHyperLink::OpenLink(LPCTSTR address, int showCommand)
{
    auto shell = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", address, nullptr, nullptr, showCommand));
    if (shell > kOpened)
        return shell;
    CString handlerClass, command;
    if (!ReadClassesDefault(".htm", &handlerClass) ||
        !ReadClassesDefault(handlerClass + CString("\\shell\\open\\command"), &command))
        return shell;
    return ::WinExec(HandlerCommandLine(command, address), static_cast<UINT>(showCommand));
}

CString CHyperLink::HandlerCommandLine(LPCTSTR command, LPCTSTR address)
{
    CString line = command;
    int placeholder = line.Find("\"%1\"");
    if (placeholder < 0)
        placeholder = line.Find("%1");
    if (placeholder >= 0)
        line = line.Left(placeholder);
    line += " ";
    line += address;
    return line;
}

CString CHyperLink::OpenErrorText(INT_PTR code)
{
    switch (code) {
    case 0: return "The operating system is out\nof memory or resources.";
    case SE_ERR_FNF: return "The specified file was not found.";
    case SE_ERR_PNF: return "The specified path was not found.";
    case SE_ERR_ACCESSDENIED: return "The operating system denied\naccess to the specified file.";
    case SE_ERR_OOM: return "There was not enough memory to complete the operation.";
    case ERROR_BAD_FORMAT:
        return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case SE_ERR_SHARE: return "A sharing violation occurred. ";
    case SE_ERR_ASSOCINCOMPLETE: return "The filename association is\nincomplete or invalid.";
    case SE_ERR_DDETIMEOUT:
        return "The DDE transaction could not\nbe completed because the request timed out.";
    case SE_ERR_DDEFAIL: return "The DDE transaction failed.";
    case SE_ERR_DDEBUSY:
        return "The DDE transaction could not\nbe completed because other DDE "
               "transactions\nwere being processed.";
    case SE_ERR_NOASSOC:
        return "There is no application associated\nwith the given filename extension.";
    case SE_ERR_DLLNOTFOUND: return "The specified dynamic-link library was not found.";
    default: {
        CString text;
        text.Format("Unknown Error (%d) occurred.", static_cast<int>(code));
        return text;
    }
    }
}
