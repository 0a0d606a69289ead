// The module state of the program: the instance handle of the program's module and the
// handle its resources are loaded from (both the program's own module here).
#pragma once

#include <windows.h>

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
