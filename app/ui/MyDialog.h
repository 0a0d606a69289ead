// CMyDialog: the base of every dialog of the program. It gives each dialog tooltips for
// the controls whose identifiers have a string in the string table (with the delay of the
// settings, applied again before every message so a changed setting holds at once),
// translucency while the dialog is dragged by its caption, a repaint in one piece after a
// size change, a layout resizer prepared but switched off, the swallowing of Escape in
// multi-line edit boxes, and a size ratio against a design size.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "app/ui/LayeredFade.h"
#include "app/ui/ResizeCtrl.h"

class CMyDialog : public CDialog {
    DECLARE_DYNAMIC(CMyDialog)
public:
    explicit CMyDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // Destroys the tooltip window first, then the members.
    ~CMyDialog() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Derived dialogs with an OnInitDialog of their own call this one first.
    BOOL OnInitDialog() override;

    // The window's size over the design size, for scaling (single precision).
    void ComputeSizeRatio(int designWidth, int designHeight);

    CToolTipCtrl m_tooltip;
    LayeredFade m_layeredFade;
    float m_sizeRatioX;
    float m_sizeRatioY;
    // Inactive after OnInitDialog; a resizable dialog calls SetActive(TRUE) and AddControl.
    CResizeCtrl m_resizer;
    BOOL m_repaintAfterSize;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

private:
    BOOL IsEscapeInMultiLineEdit(const MSG* pMsg) const;
    void SetUpTooltips();
    void RelayToTooltip(const MSG* pMsg);
    void PaintOffScreen();
};
