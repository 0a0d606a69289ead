// winhlp32.exe of the Windows folder, as a Windows installation has it for what programs
// load from it: its cursor resource 106, the pointing hand that links show. Made here as
// a resource-only 32-bit image (no code: this platform runs none), loaded by
// LoadLibrary like any image file.
#pragma once

#include <windows.h>

#include <vector>

namespace platform {

// The resource id of the hand cursor in winhlp32.exe, and where its hot spot lies (the
// tip of the pointing finger) in its 32 by 32 picture.
const WORD kHelpHandCursorId = 106;
const POINT kHelpHandHotSpot = {5, 0};

// The bytes of winhlp32.exe: a PE32 image whose only section, .rsrc, holds the hand
// cursor (RT_CURSOR 1) and its group (RT_GROUP_CURSOR 106).
std::vector<BYTE> HelpProgramImage();

}  // namespace platform
