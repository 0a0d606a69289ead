// What the program's operations need from the user interface: a message box. The
// dialogs answer it with a real message box; the command-line companion prints the
// text on standard error.
#pragma once

#include <windows.h>

class IUserPrompt {
public:
    virtual ~IUserPrompt() = default;

    // Shows text with the MB_* type (buttons and icon, as AfxMessageBox takes them; no
    // icon given means the warning icon) and returns the button chosen (IDOK, IDYES...).
    virtual int MessageBox(const char* text, UINT type) = 0;
};
