// Key symbols to virtual keys and characters. Letters, digits, the editing and function
// keys and the US punctuation keys have virtual keys (TranslateMessage makes their
// characters); any other key symbol with a Unicode value types that character.
#include "platform/user32/X11Keyboard.h"

#include <X11/keysym.h>

namespace platform {

UINT VirtualKeyOfKeysym(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<UINT>(keysym - XK_a + 'A');
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<UINT>(keysym - XK_A + 'A');
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<UINT>(keysym - XK_0 + '0');
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    switch (keysym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Delete: return VK_DELETE;
    case XK_Insert: return VK_INSERT;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L: return VK_MENU;
    case XK_period: return VK_OEM_PERIOD;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_backslash: return VK_OEM_5;
    case XK_slash: return VK_OEM_2;
    case XK_semicolon: return VK_OEM_1;
    default: return 0;
    }
}

unsigned CodePointOfKeysym(unsigned long keysym)
{
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
        return static_cast<unsigned>(keysym - 0x01000000);  // the Unicode key symbols
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return static_cast<unsigned>(keysym);  // Latin-1 key symbols are their own code points
    if (keysym == XK_EuroSign)
        return 0x20AC;
    return 0;
}

}  // namespace platform
