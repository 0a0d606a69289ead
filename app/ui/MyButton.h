// CMyButton: a push button that shows an icon beside its caption. With visual styles on
// it hands its icons to the themed button as a button image list and the system draws
// it; otherwise it is owner-drawn and paints frame, icon, caption and focus itself,
// staying owner-drawn when the dialog manager moves the default between buttons. It
// follows theme changes at run time.
#pragma once

#include <afxcmn.h>

class CMyButton : public CButton {
    DECLARE_DYNAMIC(CMyButton)
public:
    CMyButton();
    ~CMyButton() override;

    // Margins and alignment (BUTTON_IMAGELIST_ALIGN_*) of the icon, and the program's
    // icons of the six states: normal, hot, pressed, disabled, defaulted, stylus-hot. An
    // id of 0 shows the normal icon in that state.
    void SetIcons(int leftMargin, int topMargin, int rightMargin, int bottomMargin, int alignment,
                  UINT normalId, UINT hotId = 0, UINT pressedId = 0, UINT disabledId = 0,
                  UINT defaultedId = 0, UINT stylusHotId = 0);

    bool IsThemed() const { return m_themed; }
    // Whether the owner-drawn button is the dialog's default button.
    bool IsDefault() const { return m_default; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

private:
    typedef BOOL(WINAPI* IsThemeActiveProc)();

    bool ThemeIsActive() const;
    void ApplyStyle();
    HICON LoadStateIcon(UINT id, int cx, int cy) const;
    void PlaceIcon(const CRect& item, CRect* caption, CPoint* icon) const;
    void DrawCaption(CDC* dc, CRect caption, bool enabled);

    CImageList m_icons;
    int m_leftMargin = 0;
    int m_topMargin = 0;
    int m_rightMargin = 0;
    int m_bottomMargin = 0;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    int m_alignment = BUTTON_IMAGELIST_ALIGN_LEFT;
    bool m_themed = false;
    bool m_default = false;
    IsThemeActiveProc m_isThemeActive = nullptr;
};
