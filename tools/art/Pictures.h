// The program's icons and its About picture, drawn for each size on its own pixel grid:
// every picture is laid out on a grid of 32 units that maps onto 16, 32 or 48 pixels,
// with outlines one pixel wide and the details that cannot be seen at 16 by 16 left out
// there. The table names each picture's file, what it shows and its sizes.
#pragma once

#include "tools/art/Painter.h"

#include <vector>

namespace art {

using Drawing = void (*)(Painter& p);

struct Picture {
    const char* file;  // the name the resource script gives, such as "drive_fixed.ico"
    const char* shows;
    Drawing draw;
    std::vector<int> sizes;  // icon sizes in pixels; empty for the bitmap
};

// Every icon of the resource script, then the About bitmap.
const std::vector<Picture>& Pictures();

// The About bitmap's size in pixels: the picture control of 115 by 74 dialog units in
// the dialog's 8-point font at 96 dots per inch.
constexpr int kAboutWidth = 172;
constexpr int kAboutHeight = 120;

}  // namespace art
