// The controls' calls into the image lists, in one place. Without a list, these do
// nothing.
#pragma once

#include <commctrl.h>

namespace platform {

// The size of the list's images; 0 by 0 without images.
SIZE ImageSize(HIMAGELIST images);
void DrawImage(HIMAGELIST images, int index, HDC hdc, int x, int y, UINT style);
void DestroyImages(HIMAGELIST images);

}  // namespace platform
