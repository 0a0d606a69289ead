// CPaintDC: the context BeginPaint gives a window for its WM_PAINT; EndPaint when the object goes.
#pragma once

#include "platform/mfc/DC.h"

class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd;
};
