// CHyperLink: a static text of a dialog turned into a link: underlined, coloured by its
// state (link, focus, visited, hover; the colours shared by all links), sized to its
// text, with the hand cursor and a tooltip showing the target, opened with the shell on
// a click or the space bar. When the shell cannot open the target, the program
// registered for .htm files is started with it; when that fails too, a message box says
// why.
#pragma once

#include <afxcmn.h>

class CHyperLink : public CStatic {
    DECLARE_DYNAMIC(CHyperLink)
public:
    // Options.
    enum : DWORD {
        LINK_UNDERLINE = 0x01,       // the font is re-made with underline
        LINK_HOVER_COLOR = 0x02,     // the hover colour shows while the pointer is over it
        LINK_FIT_TO_TEXT = 0x04,     // the control is sized to its text
        LINK_OPEN_ON_PRESS = 0x08,   // opened when the left button goes down, not up
        LINK_FOCUS_ON_CLICK = 0x10,  // a click gives it the focus
        LINK_NO_HAND_CURSOR = 0x20,  // no hand cursor of its own
        LINK_NO_FOCUS_COLOR = 0x40,  // the focus colour is never shown
    };
    static const DWORD kDefaultOptions = LINK_UNDERLINE | LINK_FIT_TO_TEXT | LINK_FOCUS_ON_CLICK;

    explicit CHyperLink(DWORD options = kDefaultOptions);
    ~CHyperLink() override;

    // The colours of all links; a hover of 0xFFFFFFFF is the system highlight colour.
    static void SetLinkColors(COLORREF link, COLORREF focus, COLORREF visited, COLORREF hover);

    void SetLinkAddress(LPCTSTR address);
    const CString& GetLinkAddress() const { return m_address; }
    // Sets the text and sizes the control to it.
    void SetWindowText(LPCTSTR text);
    bool IsVisited() const { return m_visited != 0; }

    // Opens an address with the shell, else with the program registered for .htm files.
    // Above 32 on success; 32 or less is the shell's or the program starter's error code.
    static INT_PTR OpenLink(LPCTSTR address, int showCommand);
    // The .htm program's command line for an address: cut at its "%1" placeholder (the
    // quoted one first), then a space and the address. Grown to whatever length it needs.
    static CString HandlerCommandLine(LPCTSTR command, LPCTSTR address);
    // The text the failure box shows for an error code of OpenLink.
    static CString OpenErrorText(INT_PTR code);

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    static void LoadLinkCursor();
    COLORREF TextColor() const;
    void FitToText();
    void FollowLink();
    void Repaint();

    DWORD m_focus = 0;    // the focus is here, or the left button went down here
    DWORD m_over = 0;     // the pointer is over the control (which holds the capture)
    DWORD m_visited = 0;  // the target opened once; never cleared
    DWORD m_options;
    CString m_address;
    CFont m_underlineFont;
    CToolTipCtrl m_tooltip;

    static COLORREF s_linkColor;
    static COLORREF s_focusColor;
    static COLORREF s_visitedColor;
    static COLORREF s_hoverColor;
    static HCURSOR s_linkCursor;  // loaded at most once, never released
};
