// Registers resources compiled at run time (by the preview tool and the tests) with the
// window system, as the generated C++ does for resources compiled at build time.
#pragma once

#include "tools/rc/ResourceCompiler.h"

#include "platform/user32/Resources.h"

#include <memory>
#include <string>
#include <vector>

namespace rc {

class ResourceRegistration {
public:
    explicit ResourceRegistration(const std::vector<CompiledResource>& resources);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

private:
    std::vector<std::string> names_;  // backing store of the string names
    std::vector<ResourceEntry> entries_;
};

}  // namespace rc
