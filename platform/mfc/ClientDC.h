// CClientDC: the context of a window's client area (GetDC); released when the object goes.
#pragma once

#include "platform/mfc/DC.h"

class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd;
};
