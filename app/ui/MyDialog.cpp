// The dialog base: its initialisation (resizer, fade, tooltips), the pre-translation of
// each message (Escape in multi-line edits, the tooltip's delay and the mouse messages
// relayed as from the dialog's direct child), and the window procedure that repaints the
// whole window off-screen once after a size change.
#include "app/ui/MyDialog.h"

#include "app/ui/DialogSettings.h"

namespace {

constexpr int kMaxTipWidth = 300;     // pixels; longer texts wrap
constexpr int kAutoPopDelay = 30000;  // milliseconds
constexpr int kMovingAlpha = 128;
constexpr int kNormalAlpha = 255;
constexpr int kFadeStepDelay = 10;          // milliseconds
constexpr UINT kLastMouseMessage = 0x020D;  // WM_XBUTTONDBLCLK: every mouse message up to it
constexpr UINT kPrintEverything =
    PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED;

int InitialTooltipDelay()
{
    return static_cast<int>(LOWORD(static_cast<DWORD>(g_TooltipDelay)));
}

// The ancestor of hWnd that is a direct child of hDlg; the topmost ancestor when the
// chain never reaches the dialog.
HWND DirectChildOf(HWND hDlg, HWND hWnd)
{
    for (HWND parent = ::GetParent(hWnd); parent != nullptr && parent != hDlg;
         parent = ::GetParent(hWnd))
        hWnd = parent;
    return hWnd;
}

}  // namespace

IMPLEMENT_DYNAMIC(CMyDialog, CDialog)

BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
END_MESSAGE_MAP()

CMyDialog::CMyDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_sizeRatioX(1.0f), m_sizeRatioY(1.0f),
      m_repaintAfterSize(FALSE)
{
}

CMyDialog::~CMyDialog()
{
    if (m_tooltip.m_hWnd != nullptr)
        m_tooltip.DestroyWindow();
}

BOOL CMyDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_resizer.Attach(this, TRUE, 100);
    m_resizer.SetMinTrackSize(0, 0);
    m_resizer.SetGripVisible(TRUE);
    m_resizer.SetActive(FALSE);
    m_layeredFade.Enable(this, kMovingAlpha, kNormalAlpha, kFadeStepDelay);
    m_tooltip.Create(this, 0);
    SetUpTooltips();
    return TRUE;
}

void CMyDialog::SetUpTooltips()
{
    m_tooltip.SetMaxTipWidth(kMaxTipWidth);
    m_tooltip.SetDelayTime(TTDT_INITIAL, InitialTooltipDelay());
    m_tooltip.SetDelayTime(TTDT_AUTOPOP, kAutoPopDelay);
    m_tooltip.SetDelayTime(TTDT_RESHOW, 0);
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
        CString text;
        if (text.LoadString(static_cast<UINT>(child->GetDlgCtrlID())) && !text.IsEmpty())
            m_tooltip.AddTool(child, text);
    }
}

BOOL CMyDialog::IsEscapeInMultiLineEdit(const MSG* pMsg) const
{
    if (pMsg->message != WM_KEYDOWN || pMsg->wParam != VK_ESCAPE ||
        !(GetExStyle() & WS_EX_CONTROLPARENT))
        return FALSE;
    HWND focus = ::GetFocus();
    if (focus == nullptr)
        return FALSE;
    char className[256] = "";
    ::GetClassNameA(focus, className, 255);
    return lstrcmpiA(className, "Edit") == 0 &&
           (::GetWindowLongA(focus, GWL_STYLE) & ES_MULTILINE) != 0;
}

void CMyDialog::RelayToTooltip(const MSG* pMsg)
{
    MSG relayed = *pMsg;
    relayed.hwnd = DirectChildOf(m_hWnd, pMsg->hwnd);
    if (relayed.hwnd != nullptr && ::IsWindow(relayed.hwnd))
        m_tooltip.RelayEvent(&relayed);
}

BOOL CMyDialog::PreTranslateMessage(MSG* pMsg)
{
    if (IsEscapeInMultiLineEdit(pMsg))
        return TRUE;
    if (m_tooltip.m_hWnd != nullptr) {
        m_tooltip.Activate(TRUE);
        m_tooltip.SetDelayTime(TTDT_INITIAL, InitialTooltipDelay());
        if (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= kLastMouseMessage)
            RelayToTooltip(pMsg);
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Paints the window with its frame and children into a bitmap and copies the client
// part of it to the screen in one operation.
void CMyDialog::PaintOffScreen()
{
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    CDC* pDC = GetDC();
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(pDC, window.Width(), window.Height());
    CBitmap* pOldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, window.Width(), window.Height(), ::GetSysColor(COLOR_BTNFACE));
    SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(memory.GetSafeHdc()), kPrintEverything);
    pDC->BitBlt(0, 0, window.Width(), window.Height(), &memory, client.left - window.left,
                client.top - window.top, SRCCOPY);
    ReleaseDC(pDC);
    ValidateRect(nullptr);
    m_repaintAfterSize = FALSE;
    memory.SelectObject(pOldBitmap);
    bitmap.DeleteObject();
    memory.DeleteDC();
}

LRESULT CMyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: m_repaintAfterSize = TRUE; break;
    case WM_ERASEBKGND:
        if (m_repaintAfterSize)
            return 1;
        break;
    case WM_PAINT:
        if (m_repaintAfterSize)
            PaintOffScreen();
        break;
    default: break;
    }
    m_layeredFade.Observe(this, message, wParam);
    return CDialog::WindowProc(message, wParam, lParam);
}

void CMyDialog::ComputeSizeRatio(int designWidth, int designHeight)
{
    CRect window;
    GetWindowRect(&window);
    m_sizeRatioX = static_cast<float>(window.Width()) / static_cast<float>(designWidth);
    m_sizeRatioY = static_cast<float>(window.Height()) / static_cast<float>(designHeight);
}
