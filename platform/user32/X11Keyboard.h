// The meaning of X key symbols for the window system: the virtual key a key symbol
// stands for, and the Unicode character a typed key symbol enters.
#pragma once

#include <windows.h>

namespace platform {

// The virtual key of an unshifted key symbol, or 0 when it has none.
UINT VirtualKeyOfKeysym(unsigned long keysym);
// The character a key symbol types, or 0 for keys that type nothing.
unsigned CodePointOfKeysym(unsigned long keysym);

}  // namespace platform
