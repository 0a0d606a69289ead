// The resource compiler: reads the subset of the resource-script language the program
// uses (DIALOG/DIALOGEX, MENU, STRINGTABLE, ICON, BITMAP, DLGINIT, #define, #include of
// resource headers, #if/#ifdef), UTF-8 source, and produces resources in the binary layouts
// Windows uses, ready to be written out as C++ data or registered directly. Errors carry
// the file and line. It runs the stages in order: preprocessor, tokenizer, parser and
// binary writer; the C++ output comes last.
#pragma once

#include "tools/rc/Preprocessor.h"
#include "tools/rc/Resource.h"
#include "tools/rc/ScriptParser.h"

#include <string>
#include <vector>

namespace rc {

class ResourceCompiler {
public:
    explicit ResourceCompiler(std::vector<std::string> includeDirs = {});
    // Compiles a script; throws CompileError. Macros stay defined for the next script.
    void CompileFile(const std::string& path);
    const std::vector<CompiledResource>& Resources() const { return parsed_.resources; }
    // The value of a #define, when it is a number.
    bool Symbol(const std::string& name, long* value) const;
    // C++ source defining the resources and registering them at start-up.
    std::string GenerateCpp(const std::string& scriptName) const;

private:
    detail::Preprocessor preprocessor_;
    detail::ParsedResources parsed_;
};

}  // namespace rc
