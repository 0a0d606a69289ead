// X cursors for the display: an X font cursor for each standard cursor (IDC_ARROW...),
// and for a cursor of an image (a module's cursor resource, CreateIconIndirect) an X
// cursor of that image and hot spot, with its alpha, through the RENDER extension.
#pragma once

#include <windows.h>

struct _XDisplay;

namespace platform {

// The X font-cursor shape (XC_*) of a standard cursor by its resource number.
unsigned FontCursorFor(int id);
// An X cursor showing the cursor's image; 0 when the handle is no cursor or icon, or the
// server cannot make image cursors. The caller frees it (XFreeCursor).
unsigned long CreateImageCursor(_XDisplay* display, HCURSOR cursor);

}  // namespace platform
