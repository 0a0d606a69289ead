// CAboutDlg: the texts and the link, set at initialisation over the template's
// placeholders.
#include "app/shell/AboutDlg.h"

#include "app/res/resource.h"

#ifndef QUILLON_WEB_ADDRESS
#error "the build gives the product's web address (QUILLON_WEB_ADDRESS)"
#endif

namespace {

const char kProductName[] = "Quillon";
const char kVersion[] = "1.0.1";
const char kReleaseDate[] = "October 7, 2005";
const COLORREF kLinkBlue = 0x00FF0000;

}  // namespace

CAboutDlg::CAboutDlg(CWnd* pParent) : CMyDialog(IDD_ABOUTBOX, pParent) {}

LPCTSTR CAboutDlg::WebAddress()
{
    return QUILLON_WEB_ADDRESS;
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LINK, m_link);
    DDX_Text(pDX, IDC_VERSION, m_versionLine);
    DDX_Text(pDX, IDC_DATE, m_date);
}

BOOL CAboutDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    m_versionLine.Format("%s %s", kProductName, kVersion);
    m_date.Format("%s", kReleaseDate);
    m_link.SetWindowText(WebAddress());
    m_link.SetLinkAddress(WebAddress());
    CHyperLink::SetLinkColors(kLinkBlue, kLinkBlue, kLinkBlue, kLinkBlue);
    UpdateData(FALSE);
    return TRUE;
}
