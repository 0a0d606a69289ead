// Writes drawn pictures as the files a resource script names: an icon file with one
// 32-bit image (straight alpha, and an AND mask for systems that ignore the alpha) per
// size in the order given, a 24-bit bitmap file, and a PNG for looking at a picture.
#pragma once

#include "tools/art/Painter.h"

#include <string>
#include <vector>

namespace art {

bool WriteIconFile(const std::string& path, const std::vector<Painter*>& images);
bool WriteBitmapFile(const std::string& path, Painter& picture);
bool WritePngFile(const std::string& path, Painter& picture);

}  // namespace art
