// Run-time registration of compiled resources.
#include "tools/rc/ResourceRegistration.h"

namespace rc {

ResourceRegistration::ResourceRegistration(const std::vector<CompiledResource>& resources)
{
    names_.reserve(resources.size() * 2);
    auto pointer = [&](const ResourceId& id) -> LPCSTR {
        if (id.isOrdinal)
            return MAKEINTRESOURCE(id.ordinal);
        names_.push_back(id.name);
        return names_.back().c_str();
    };
    for (const CompiledResource& r : resources) {
        LPCSTR type = pointer(r.type);
        LPCSTR name = pointer(r.name);
        entries_.push_back(
            ResourceEntry{type, name, r.data.data(), static_cast<DWORD>(r.data.size())});
    }
    RegisterResourceTable(entries_.data(), entries_.size());
}

ResourceRegistration::~ResourceRegistration()
{
    UnregisterResourceTable(entries_.data());
}

}  // namespace rc
