// The controls' calls into the image lists, in one place: image lists are linked only
// into programs that create them, so the controls refer to them weakly and a program
// that never makes one needs none of their code. Without the image list code, or
// without a list, these do nothing.
#pragma once

#include <commctrl.h>

namespace platform {

// The size of the list's images; 0 by 0 without images.
SIZE ImageSize(HIMAGELIST images);
void DrawImage(HIMAGELIST images, int index, HDC hdc, int x, int y, UINT style);
void DestroyImages(HIMAGELIST images);

}  // namespace platform
