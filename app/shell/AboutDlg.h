// CAboutDlg: the About dialog (template 100): the product name with its version, the
// release date and a link to the product's web site, whose address is a build setting.
#pragma once

#include "app/ui/HyperLink.h"
#include "app/ui/MyDialog.h"

class CAboutDlg : public CMyDialog {
public:
    explicit CAboutDlg(CWnd* pParent = nullptr);

    // The web address the link shows and opens.
    static LPCTSTR WebAddress();

    CHyperLink m_link;
    CString m_versionLine;
    CString m_date;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
