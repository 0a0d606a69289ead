// CToolTipCtrl: the tooltip control (tooltips_class32) as a thin class over its TTM_*
// messages. A tool is a whole window (tool id 0: the tool is identified by the window's
// handle, within its parent) or a rectangle of a window's client area with an id of its
// own; its text is a string or a string resource of the program.
#pragma once

#include <commctrl.h>

#include "platform/mfc/Wnd.h"

// A tool's description with room for its text, as GetToolInfo fills it in.
class CToolInfo : public TOOLINFO {
public:
    TCHAR szText[256];
};

class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl() = default;
    ~CToolTipCtrl() override;

    // A pop-up tooltip window owned by pParentWnd, with the tooltip styles (TTS_*) given.

    // The window-class form stays callable beside this class's own.
    using CWnd::Create;
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    BOOL GetToolInfo(CToolInfo& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    int GetToolCount() const;
    // The tool whose tip shows (or last showed); FALSE when there is none.
    BOOL GetCurrentTool(LPTOOLINFO lpToolInfo) const;

    void Activate(BOOL bActivate);
    void RelayEvent(LPMSG lpMsg);
    // TTDT_AUTOMATIC: the initial delay given, the others derived from it.
    void SetDelayTime(UINT nDelay);
    void SetDelayTime(DWORD dwDuration, int iTime);
    int GetDelayTime(DWORD dwDuration) const;
    int SetMaxTipWidth(int iWidth);
    int GetMaxTipWidth() const;
    void Pop();
    void Update();

private:
    // The TOOLINFO naming a tool of pWnd, as AddTool and the other members fill it in.
    static void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool);
};
