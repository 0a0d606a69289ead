// CDialog: a dialog box from a template of the program's resources or from memory, run
// modally by DoModal with the class library's own modal loop (the owner disabled, each
// message offered to PreTranslateMessage and then to the dialog manager) or made
// modeless by Create; OnInitDialog with the data exchange into the controls, OnOK with
// the exchange out of them, OnCancel, EndDialog, and the command route from the dialog
// to its owner's object and then to the application.
#pragma once

#include "platform/mfc/Wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // The window-class form stays callable beside this class's own.
    using CWnd::Create;
    // A modeless dialog; its parent is the main window when none is given.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // A modal run from an in-memory template (kept by the caller until DoModal returns).
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // IDOK, IDCANCEL or the value given to EndDialog; -1 when the dialog cannot be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    UINT m_nIDHelp = 0;
    LPCTSTR m_lpszTemplateName = nullptr;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    // The owner DoModal uses and disables: the parent's top-level window, or the main one.
    virtual HWND PreModal();
    virtual void PostModal();

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateDialogWindow(HWND hWndParent);
};

// The dialog procedure of every dialog of the class library: it attaches the dialog's
// object at the first message and runs WM_INITDIALOG through the object's message map.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
