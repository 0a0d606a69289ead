// Prints the name of the display the window system picks at start ("x11" or
// "headless"), for the tests of that choice; with "dpi", also the resolution the display
// gives GetDeviceCaps.
#include "platform/user32/Display.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "dpi") == 0) {
        HDC screen = GetDC(nullptr);
        printf("%s %d\n", CurrentDisplay().Name(), GetDeviceCaps(screen, LOGPIXELSY));
        ReleaseDC(nullptr, screen);
        return 0;
    }
    printf("%s\n", CurrentDisplay().Name());
    return 0;
}
