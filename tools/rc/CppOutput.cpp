// Writes compiled resources out as C++ data with their registration (see CppOutput.h).
#include "tools/rc/CppOutput.h"

#include <sstream>

namespace rc::detail {
namespace {

constexpr size_t kBytesPerLine = 24;

// A type or name as the generated table spells it.
std::string IdExpression(const ResourceId& id)
{
    if (id.isOrdinal)
        return "MAKEINTRESOURCE(" + std::to_string(id.ordinal) + ")";
    std::string quoted = "\"";
    for (char c : id.name)
        quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return quoted + "\"";
}

void WriteData(size_t index, const std::vector<uint8_t>& data, std::ostringstream& out)
{
    out << "alignas(4) const unsigned char kData" << index << "[] = {";
    for (size_t k = 0; k < data.size(); ++k)
        out << (k % kBytesPerLine == 0 ? "\n    " : "") << static_cast<int>(data[k]) << ",";
    if (data.empty())
        out << "0";  // C++ has no empty arrays
    out << "\n};\n";
}

void WriteEntries(const std::vector<CompiledResource>& resources, std::ostringstream& out)
{
    out << "\nconst ResourceEntry kEntries[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i)
        out << "    {" << IdExpression(resources[i].type) << ", " << IdExpression(resources[i].name)
            << ", kData" << i << ", " << resources[i].data.size() << "},\n";
    if (resources.empty())
        out << "    {nullptr, nullptr, nullptr, 0},\n";
    out << "};\n\n";
}

}  // namespace

std::string GenerateCpp(const std::vector<CompiledResource>& resources,
                        const std::string& scriptName)
{
    std::ostringstream out;
    out << "// Resources compiled by rc from " << scriptName << "; generated, do not edit.\n";
    out << "#include \"platform/user32/Resources.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < resources.size(); ++i)
        WriteData(i, resources[i].data, out);
    WriteEntries(resources, out);
    out << "struct Registration {\n    Registration() { RegisterResourceTable(kEntries, "
        << resources.size() << "); }\n};\nconst Registration kRegistration;\n\n}  // namespace\n";
    return out.str();
}

}  // namespace rc::detail
