// Prints the name of the display the window system picks at start ("x11" or
// "headless"), for the tests of that choice.
#include "platform/user32/Display.h"

#include <cstdio>

int main()
{
    printf("%s\n", CurrentDisplay().Name());
    return 0;
}
