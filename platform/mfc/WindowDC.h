// CWindowDC: the context of a whole window, frame included (GetWindowDC); released when the object
// goes.
#pragma once

#include "platform/mfc/DC.h"

class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd;
};
