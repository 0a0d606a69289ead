// Data exchange. Numbers are read as the runtime's scanf reads them, plus the class
// library's check that nothing but white space follows: " 12 " reads as 12, "12a" and
// an empty text fail. A number beyond the member's range fails as well. While the
// exchange runs, the window's control notifications are locked out, so that setting a
// control does not run the window's change handlers.
#include "platform/mfc/DataExchange.h"

#include "platform/mfc/ThreadState.h"
#include "platform/mfc/WinApp.h"

#include <afxres.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <limits>

using platform::mfc::CurrentThreadState;

namespace {

CString TextOf(HWND hWnd)
{
    CString text;
    CWnd::FromHandle(hWnd)->GetWindowText(text);
    return text;
}

bool OnlySpaceFrom(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    return *p == 0;
}

bool ReadSigned(const CString& text, LONGLONG minimum, LONGLONG maximum, LONGLONG* value)
{
    const char* start = text;
    char* end = nullptr;
    errno = 0;
    long long parsed = strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || !OnlySpaceFrom(end) || parsed < minimum ||
        parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

bool ReadUnsigned(const CString& text, ULONGLONG maximum, ULONGLONG* value)
{
    const char* start = text;
    while (*start == ' ' || *start == '\t')
        ++start;
    if (*start == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = strtoull(start, &end, 10);
    if (end == start || errno == ERANGE || !OnlySpaceFrom(end) || parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

bool ReadReal(const CString& text, double* value)
{
    const char* start = text;
    char* end = nullptr;
    errno = 0;
    double parsed = strtod(start, &end);
    if (end == start || errno == ERANGE || !OnlySpaceFrom(end))
        return false;
    *value = parsed;
    return true;
}

[[noreturn]] void FailWith(CDataExchange* pDX, UINT nIDPrompt)
{
    AfxMessageBox(nIDPrompt);
    pDX->Fail();
}

template <typename T> void ExchangeSigned(CDataExchange* pDX, int nIDC, T& value, UINT nIDPrompt)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        LONGLONG read = 0;
        if (!ReadSigned(TextOf(hWnd), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                        &read))
            FailWith(pDX, nIDPrompt);
        value = static_cast<T>(read);
    } else {
        CString text;
        text.Format("%lld", static_cast<long long>(value));
        AfxSetWindowText(hWnd, text);
    }
}

template <typename T> void ExchangeUnsigned(CDataExchange* pDX, int nIDC, T& value, UINT nIDPrompt)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        ULONGLONG read = 0;
        if (!ReadUnsigned(TextOf(hWnd), std::numeric_limits<T>::max(), &read))
            FailWith(pDX, nIDPrompt);
        value = static_cast<T>(read);
    } else {
        CString text;
        text.Format("%llu", static_cast<unsigned long long>(value));
        AfxSetWindowText(hWnd, text);
    }
}

template <typename T> void ExchangeReal(CDataExchange* pDX, int nIDC, T& value, int digits)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double read = 0;
        if (!ReadReal(TextOf(hWnd), &read))
            FailWith(pDX, AFX_IDP_PARSE_REAL);
        value = static_cast<T>(read);
    } else {
        CString text;
        text.Format("%.*g", digits, static_cast<double>(value));
        AfxSetWindowText(hWnd, text);
    }
}

bool IsRadioButton(HWND hWnd)
{
    return (::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

bool HasEditField(HWND hWndCombo)
{
    return (::GetWindowLongA(hWndCombo, GWL_STYLE) & 0x3) != CBS_DROPDOWNLIST;
}

void SelectComboString(CDataExchange* pDX, int nIDC, CString& value, UINT findMessage)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        if (HasEditField(hWnd)) {
            value = TextOf(hWnd);
            return;
        }
        auto index = ::SendMessageA(hWnd, CB_GETCURSEL, 0, 0);
        value.Empty();
        if (index != CB_ERR) {
            auto length = ::SendMessageA(hWnd, CB_GETLBTEXTLEN, index, 0);
            ::SendMessageA(
                hWnd, CB_GETLBTEXT, index,
                reinterpret_cast<LPARAM>(value.GetBufferSetLength(static_cast<int>(length))));
            value.ReleaseBuffer();
        }
        return;
    }
    auto index = ::SendMessageA(hWnd, findMessage, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(value)));
    if (index != CB_ERR)
        ::SendMessageA(hWnd, CB_SETCURSEL, index, 0);
    else if (HasEditField(hWnd))
        AfxSetWindowText(hWnd, value);
}

}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWnd = nullptr;
    m_pDlgWnd->GetDlgItem(nIDC, &hWnd);
    if (hWnd == nullptr) {
        TRACE("data exchange: no control with identifier %d\n", nIDC);
        AfxThrowNotSupportedException();
    }
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWnd = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return hWnd;
}

void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        HWND hWnd = nullptr;
        m_pDlgWnd->GetDlgItem(static_cast<int>(m_idLastControl), &hWnd);
        if (hWnd != nullptr) {
            ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWnd), TRUE);
            if (::GetFocus() != hWnd)
                ::SetFocus(hWnd);
            if (m_bEditLastControl)
                ::SendMessageA(hWnd, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd != nullptr)
        return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(hWnd))
        AfxThrowNotSupportedException();  // the control already has an object
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = TextOf(hWnd);
    else
        AfxSetWindowText(hWnd, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, short& value)
{
    ExchangeSigned(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value)
{
    ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_BYTE);
}
void DDX_Text(CDataExchange* pDX, int nIDC, ULONGLONG& value)
{
    ExchangeUnsigned(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    ExchangeReal(pDX, nIDC, value, DBL_DIG);
}
void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    ExchangeReal(pDX, nIDC, value, FLT_DIG);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(hWnd, BM_GETCHECK, 0, 0));
    } else {
        if (value < 0 || value > 2)
            value = 0;  // not a check state: shown unchecked
        ::SendMessageA(hWnd, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND button = hWnd; button != nullptr && IsRadioButton(button);
         button = ::GetWindow(button, GW_HWNDNEXT), ++index) {
        if (index > 0 && (::GetWindowLongA(button, GWL_STYLE) & WS_GROUP))
            break;  // the next group starts here
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(hWnd, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    SelectComboString(pDX, nIDC, value, CB_FINDSTRING);
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    SelectComboString(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        CString limit, prompt;
        limit.Format("%d", nChars);
        AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, limit);
        AfxMessageBox(prompt, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    if (!pDX->m_bSaveAndValidate && pDX->m_idLastControl != 0 && pDX->m_bEditLastControl)
        pDX->m_pDlgWnd->SendDlgItemMessage(static_cast<int>(pDX->m_idLastControl), EM_LIMITTEXT,
                                           static_cast<WPARAM>(nChars), 0);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString low, high, prompt;
    low.Format("%d", minVal);
    high.Format("%d", maxVal);
    AfxFormatString2(prompt, AFX_IDP_PARSE_INT_RANGE, low, high);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString low, high, prompt;
    low.Format("%u", minVal);
    high.Format("%u", maxVal);
    AfxFormatString2(prompt, AFX_IDP_PARSE_INT_RANGE, low, high);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    pDX->Fail();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange exchange(this, bSaveAndValidate);
    platform::mfc::ThreadState& state = CurrentThreadState();
    HWND lockedOut = state.lockoutNotifyWindow;
    state.lockoutNotifyWindow = m_hWnd;
    BOOL ok = FALSE;
    try {
        DoDataExchange(&exchange);
        ok = TRUE;
    } catch (CUserException* e) {
        e->Delete();  // the user has been told
    } catch (CException* e) {
        if (bSaveAndValidate)
            e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
    }
    state.lockoutNotifyWindow = lockedOut;
    return ok;
}

void CWnd::DoDataExchange(CDataExchange*) {}
