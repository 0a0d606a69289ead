// CCommonDialog, the base of the class library's standard dialogs, and CFileDialog: the
// open and save dialogs of comdlg32 run by DoModal over m_ofn, which the constructor
// fills in (the filter converted from the class library's "|"-separated form, the file
// name buffer, the default extension, the flags) and the caller may adjust before the run.
#pragma once

#include <commdlg.h>

#include "platform/mfc/Dialog.h"

#include <string>

class CCommonDialog : public CDialog {
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd);
};

class CFileDialog : public CCommonDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr,
                         LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                         BOOL bVistaStyle = TRUE);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when the user chose a file, IDCANCEL when cancelled or when the dialog failed
    // (CommDlgExtendedError tells which).
    INT_PTR DoModal() override;

    // The full path chosen, its name, the name without extension, and the extension
    // without its dot.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileTitle() const;
    CString GetFileExt() const;
    BOOL GetReadOnlyPref() const;

    OPENFILENAME m_ofn{};
    BOOL m_bOpenFileDialog;

protected:
    CHAR m_szFileTitle[64] = "";
    CHAR m_szFileName[MAX_PATH + 1] = "";

private:
    std::string m_strFilter;  // the "\0"-separated pairs m_ofn.lpstrFilter points into
    std::string m_strDefExt;
};
