// CResizeCtrl: makes a window resizable and moves and stretches its registered child
// controls by fixed shares of each change of the client size, carrying the parts of a
// move too small to apply. It subclasses the window's procedure (one shared replacement
// procedure finds the instance through a window property), so any dialog can carry one
// without deriving from anything.
#pragma once

#include <afxwin.h>
#include <afxtempl.h>

// One registered control: its window, the carried remainders and the shares of its left
// edge, top edge, width and height.
struct ResizeControlEntry {
    HWND hWnd;
    int leftRemainder, topRemainder, widthRemainder, heightRemainder;
    int leftShare, topShare, widthShare, heightShare;
};

class CResizeCtrl {
public:
    CResizeCtrl();
    virtual ~CResizeCtrl();

    // False when already attached (or without a window). Shares are of total.
    BOOL Attach(HWND hWnd, BOOL bActivate = TRUE, int nTotal = 100);
    BOOL Attach(CWnd* pWnd, BOOL bActivate = TRUE, int nTotal = 100);
    // False for a share outside 0..total, left + width or top + height above total, or a
    // control window that does not exist.
    BOOL AddControl(HWND hWndControl, int left, int top, int width, int height);
    BOOL AddControl(int nID, int left, int top, int width, int height);
    // Subclasses the window and gives it a sizing frame (keeping its client area) when it
    // had none, or undoes both; false when the state does not change.
    BOOL SetActive(BOOL bActive);
    BOOL IsActive() const { return m_active; }
    // The outer tracking sizes; (0, 0) means the window's current outer size, -1 keeps
    // the system's value.
    void SetMinTrackSize(int width, int height);
    void SetMaxTrackSize(int width, int height);
    void SetGripVisible(BOOL bVisible);

    // The window property under which an active resizer is found.
    static const char* const kPropertyName;

private:
    static LRESULT CALLBACK ResizeWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Takes the message first; false leaves it to the previous procedure.
    BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    LRESULT CallPrevious(UINT message, WPARAM wParam, LPARAM lParam);
    void MoveControls(int width, int height);
    void ChangeSizingFrame(BOOL bSizingFrame);
    void ComputeGripRect();
    void InvalidateGrip();
    void TakeTrackSize(int width, int height, int* pWidth, int* pHeight);

    HWND m_hWnd;
    CArray<ResizeControlEntry>* m_controls;  // null until attached
    int m_total;
    BOOL m_active;
    BOOL m_hadSizingFrame;
    WNDPROC m_previousProc;
    int m_lastWidth, m_lastHeight;
    BOOL m_moving;
    int m_minTrackWidth, m_minTrackHeight;
    int m_maxTrackWidth, m_maxTrackHeight;
    BOOL m_gripVisible;
    CRect m_gripRect;
};
