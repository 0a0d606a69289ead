// CFileDialog's construction (m_ofn filled in from the arguments), its run over
// GetOpenFileNameA or GetSaveFileNameA, and the parts of the chosen path.
#include "platform/mfc/FileDialog.h"

#include "platform/mfc/Module.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

namespace {

// "Text (*.txt)|*.txt|All (*.*)|*.*||" becomes the pairs GetOpenFileName reads, each
// string ended by a zero and the list by one more.
std::string FilterPairs(LPCTSTR filter)
{
    std::string pairs(filter);
    for (char& c : pairs)
        if (c == '|')
            c = '\0';
    return pairs;
}

// Where the name starts in a path: after its last backslash, slash or drive colon.
size_t NameStart(const std::string& path)
{
    size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

CCommonDialog::CCommonDialog(CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                         DWORD dwFlags, LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD dwSize,
                         BOOL /*bVistaStyle*/)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    m_ofn.lStructSize = dwSize != 0 ? dwSize : sizeof(OPENFILENAME);
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    // Explorer style, as the class library always shows. It sets no OFN_ENABLEHOOK: the hook
    // serves the customisation (overridable notification handlers, extra controls) that
    // this stand-in does not offer, and comdlg32 here refuses a hook.
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    if (lpszDefExt != nullptr) {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }
    if (lpszFileName != nullptr) {
        strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
        m_szFileName[sizeof m_szFileName - 1] = '\0';
    }
    if (lpszFilter != nullptr) {
        m_strFilter = FilterPairs(lpszFilter);
        m_ofn.lpstrFilter = m_strFilter.c_str();
    }
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = PreModal();
    BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    PostModal();
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return CString(m_ofn.lpstrFile != nullptr ? m_ofn.lpstrFile : "");
}

CString CFileDialog::GetFileName() const
{
    std::string path = GetPathName().str();
    return CString(path.substr(NameStart(path)));
}

CString CFileDialog::GetFileTitle() const
{
    std::string name = GetFileName().str();
    size_t dot = name.rfind('.');
    return CString(dot == std::string::npos ? name : name.substr(0, dot));
}

CString CFileDialog::GetFileExt() const
{
    std::string name = GetFileName().str();
    size_t dot = name.rfind('.');
    return CString(dot == std::string::npos ? std::string() : name.substr(dot + 1));
}

BOOL CFileDialog::GetReadOnlyPref() const
{
    return (m_ofn.Flags & OFN_READONLY) != 0;
}
