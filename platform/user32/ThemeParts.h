// The themed look's parts, drawn with plain GDI calls: a light, rounded, gradient face
// for push buttons, boxes and circles for check boxes and radio buttons, and the two
// primitives the other themed controls build on (gradients and rounded frames). The
// controls of user32 and of the modules above it draw their themed look through these.
#pragma once

#include <windows.h>

namespace platform {

// The state a part is drawn in, in the order the themed button reads its images.
enum class PartState { Normal, Hot, Pressed, Disabled, Defaulted };

// Fills r from top to bottom with colours running from top to bottom.
void FillGradient(HDC hdc, const RECT& r, COLORREF top, COLORREF bottom);
// A one-pixel frame along r's edges with its corner pixels cut off, and the pixel inside
// each corner set, so the frame looks rounded; the corners keep what was drawn there.
void FrameRounded(HDC hdc, const RECT& r, COLORREF edge);

// The face and frame of a themed push button over the whole of r.
void DrawThemedPushButton(HDC hdc, const RECT& r, PartState state);
// A themed check box (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE) or radio button in
// the 13-by-13 box r.
void DrawThemedCheckBox(HDC hdc, const RECT& box, PartState state, UINT check, bool radio);
// The caption colour of a themed part.
COLORREF ThemedTextColor(PartState state);

}  // namespace platform
