// The C++ source rc writes for a build: each resource's bytes as an array and a table
// that registers them with the window system when the program starts.
#pragma once

#include "tools/rc/Resource.h"

#include <string>
#include <vector>

namespace rc::detail {

std::string GenerateCpp(const std::vector<CompiledResource>& resources,
                        const std::string& scriptName);

}  // namespace rc::detail
