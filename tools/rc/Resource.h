// What every stage of the resource compiler shares: a resource's type or name (an
// ordinal or a string), a compiled resource with its bytes, and the error that names the
// script's file and line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

class CompileError : public std::runtime_error {
public:
    CompileError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": error: " + message), file(file),
          line(line)
    {
    }
    std::string file;
    int line;
};

// A resource type or name: a number (ordinal) or a string.
struct ResourceId {
    bool isOrdinal = true;
    uint16_t ordinal = 0;
    std::string name;
};

inline bool operator==(const ResourceId& a, const ResourceId& b)
{
    return a.isOrdinal == b.isOrdinal && a.ordinal == b.ordinal && a.name == b.name;
}

struct CompiledResource {
    ResourceId type;
    ResourceId name;
    std::vector<uint8_t> data;
};

}  // namespace rc
