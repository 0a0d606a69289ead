// Dialog boxes: the per-dialog record (font, base units, default button, result), the
// template reader shared by the creation calls, and the modal loop that dialog boxes and
// message boxes run.
#pragma once

#include "platform/user32/WindowState.h"

#include <windows.h>

namespace platform {

// The dialog manager's record of a dialog window, in the window's dialog slot; a font made
// from the template goes with it.
struct DialogInfo : WindowState {
    ~DialogInfo() override;

    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE baseUnits{0, 0};
    int defaultId = IDOK;
    bool ended = false;
    INT_PTR result = 0;
    bool modal = false;
    HWND lastFocus = nullptr;
};

// The record of a dialog window, or null (call on the dialog's thread).
DialogInfo* DialogInfoOf(HWND hwnd);
// Makes a dialog window of the dialog class with DefDlgProcA and the given procedure.
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* dialogTemplate, HWND parent,
                              DLGPROC proc, LPARAM param, bool modal);
// Runs a modal loop on a created dialog: disables the owner, shows the dialog unless it
// already ended, dispatches until EndDialog, then destroys it and returns its result.
INT_PTR RunModalDialog(HWND dialog, HWND owner);
// Dialog base units of a font (the system font for null): the average width of the
// alphabet and the text height.
SIZE BaseUnitsOfFont(HFONT font);

}  // namespace platform
