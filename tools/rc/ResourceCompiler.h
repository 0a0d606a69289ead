// The resource compiler: reads the subset of the resource-script language the program
// uses (DIALOG/DIALOGEX, MENU, STRINGTABLE, ICON, BITMAP, #define, #include of resource
// headers, #if/#ifdef), UTF-8 source, and produces resources in the binary layouts
// Windows uses, ready to be written out as C++ data or registered directly. Errors carry
// the file and line.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

class CompileError : public std::runtime_error {
public:
    CompileError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": error: " + message), file(file), line(line) {}
    std::string file;
    int line;
};

// A resource type or name: a number (ordinal) or a string.
struct ResourceId {
    bool isOrdinal = true;
    uint16_t ordinal = 0;
    std::string name;
};

struct CompiledResource {
    ResourceId type;
    ResourceId name;
    std::vector<uint8_t> data;
};

class ResourceCompiler {
public:
    explicit ResourceCompiler(std::vector<std::string> includeDirs = {});
    // Compiles a script; throws CompileError.
    void CompileFile(const std::string& path);
    const std::vector<CompiledResource>& Resources() const { return resources_; }
    // The value of a #define, when it is a number.
    bool Symbol(const std::string& name, long* value) const;
    // C++ source defining the resources and registering them at start-up.
    std::string GenerateCpp(const std::string& scriptName) const;

private:
    struct Token {
        enum Kind { Identifier, Number, String, Punct, End } kind;
        std::string text;
        long value = 0;
        std::string file;
        int line = 0;
    };
    class Parser;
    friend class Parser;

    void Preprocess(const std::string& path, bool headerOnly, std::vector<Token>* out, int depth);
    std::string FindInclude(const std::string& name, const std::string& from, bool angled) const;
    void Tokenize(const std::string& text, const std::string& file, int line, std::vector<Token>* out) const;

    std::vector<std::string> includeDirs_;
    std::map<std::string, std::string> macros_;  // object-like macros: name -> replacement text
    std::vector<CompiledResource> resources_;
    std::map<uint16_t, std::vector<std::pair<uint16_t, std::u16string>>> strings_;  // block -> (id, text)
    uint16_t nextIconId_ = 1;
};

}  // namespace rc
