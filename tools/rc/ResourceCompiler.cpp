// Runs a script through the compiler's stages (see ResourceCompiler.h).
#include "tools/rc/ResourceCompiler.h"

#include "tools/rc/CppOutput.h"
#include "tools/rc/Tokenizer.h"

namespace rc {

ResourceCompiler::ResourceCompiler(std::vector<std::string> includeDirs)
    : preprocessor_(std::move(includeDirs))
{
}

void ResourceCompiler::CompileFile(const std::string& path)
{
    std::vector<detail::Token> tokens;
    preprocessor_.Run(path, &tokens);
    detail::ParseScript(std::move(tokens), preprocessor_, &parsed_);
}

bool ResourceCompiler::Symbol(const std::string& name, long* value) const
{
    return preprocessor_.NumericValue(name, value);
}

std::string ResourceCompiler::GenerateCpp(const std::string& scriptName) const
{
    return detail::GenerateCpp(parsed_.resources, scriptName);
}

}  // namespace rc
