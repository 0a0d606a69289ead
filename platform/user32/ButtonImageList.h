// The image-list calls the push button draws a BCM_SETIMAGELIST image list with. Image
// lists belong to comctl32, which sits above user32, so user32 cannot call them by name:
// comctl32 hands these calls over when it makes its first image list. No button can be
// given an image list before that, since only comctl32 makes image lists.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace platform {

struct ImageListCalls {
    BOOL(WINAPI* getIconSize)(HIMAGELIST, int*, int*);  // false for a handle that is no list
    int(WINAPI* getImageCount)(HIMAGELIST);
    BOOL(WINAPI* draw)(HIMAGELIST, int, HDC, int, int, UINT);
};

// Called by comctl32; the calls stay for the rest of the process.
void InstallImageListCalls(const ImageListCalls& calls);
// The installed calls, or null while no image list has been made.
const ImageListCalls* InstalledImageListCalls();

}  // namespace platform
