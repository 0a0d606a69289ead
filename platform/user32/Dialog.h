// Dialog boxes: the per-dialog record (font, base units, default button, result), the
// template reader shared by the creation calls, and the modal loop that dialog boxes and
// message boxes run.
#pragma once

#include <windows.h>

struct DialogInfo {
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
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC proc,
                              LPARAM param, bool modal);
// Runs a modal loop on a created dialog: disables the owner, shows the dialog unless it
// already ended, dispatches until EndDialog, then destroys it and returns its result.
INT_PTR RunModalDialog(HWND dialog, HWND owner);
// Dialog base units of a font: the average width of the alphabet and the text height.
SIZE BaseUnitsOfFont(HFONT font);
