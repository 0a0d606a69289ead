// Creating and destroying windows, and the window tree: CreateWindowExA, DestroyWindow,
// parents, owners and children, walking and searching the tree.
#pragma once

#include <windows.h>

namespace platform {

// Destroys the top-level windows a thread made, as a thread's windows end with it on
// Windows (its queue calls this when the thread ends).
void DestroyWindowsOfThread(DWORD threadId);

}  // namespace platform
