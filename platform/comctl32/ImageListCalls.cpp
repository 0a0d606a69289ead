// The controls' calls into the image lists (ImageListCalls.h).
#include "platform/comctl32/ImageListCalls.h"

#include <commctrl.h>

namespace platform {

SIZE ImageSize(HIMAGELIST images)
{
    int cx = 0, cy = 0;
    if (images != nullptr && !ImageList_GetIconSize(images, &cx, &cy))
        cx = cy = 0;
    return SIZE{cx, cy};
}

void DrawImage(HIMAGELIST images, int index, HDC hdc, int x, int y, UINT style)
{
    if (images != nullptr)
        ImageList_Draw(images, index, hdc, x, y, style);
}

void DestroyImages(HIMAGELIST images)
{
    if (images != nullptr)
        ImageList_Destroy(images);
}

}  // namespace platform
