// LayeredFade: the drag translucency of one dialog. While the dialog is dragged by its
// caption it fades to the moving alpha, and back to the normal alpha when the drag ends,
// each fade on a worker thread of its own so that the drag never waits for the sleeps.
// The fade values are process-wide: every dialog shares one current alpha, and a fade
// started for any dialog ends the one before it.
#pragma once

#include <afxwin.h>

class LayeredFade {
public:
    LayeredFade();
    virtual ~LayeredFade();

    // Makes the window layered at the normal alpha when the alpha switch is on and the
    // system has layered windows (the switch goes off for good when it has not).
    void Enable(CWnd* pWnd, int movingAlpha, int normalAlpha, int stepDelay);
    // Looks at each message of the window: a press outside the client area, the move
    // command it starts, and the WM_SETCURSOR that follows the end of the drag.
    void Observe(CWnd* pWnd, UINT message, WPARAM wParam);

    // The alpha the last fade step gave the dialogs, and whether a fade thread runs.
    static int CurrentAlpha();
    static BOOL Fading();

    BOOL m_captionPressed;
};
