// The preprocessor: reads a script and the files it includes, keeps the lines that the
// conditionals (#if, #ifdef, #ifndef, #elif, #else, #endif) leave active, drops comments,
// joins continued lines and hands each line to the tokenizer. It records object-like
// #defines (function-like ones are not used in scripts and are skipped); headers (.h,
// .hpp, .hh) and whatever they include contribute their #defines only.
#pragma once

#include "tools/rc/Tokenizer.h"

#include <map>
#include <string>
#include <vector>

namespace rc::detail {

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs);

    // Appends the tokens of the script's active lines; throws CompileError naming the file
    // and line of a bad directive, a missing include or an unbalanced conditional.
    void Run(const std::string& path, std::vector<Token>* out);

    // Finds a file named by an #include or a resource statement: for a quoted name next to
    // the file that names it first, then along the include directories. Empty when absent.
    std::string FindInclude(const std::string& name, const std::string& from, bool angled) const;

    // The value of a macro that is a number (parentheses and L/U suffixes allowed), also
    // through macros that name other macros.
    bool NumericValue(const std::string& name, long* value) const;

    // The replacement text of a macro, or nullptr when it is not defined.
    const std::string* Replacement(const std::string& name) const;

private:
    struct Directive;
    class Conditionals;

    void ReadFile(const std::string& path, bool headerOnly, std::vector<Token>* out, int depth);
    void Define(const Directive& directive);
    void Include(const Directive& directive, bool headerOnly, std::vector<Token>* out, int depth);

    std::vector<std::string> includeDirs_;
    std::map<std::string, std::string> macros_;  // name -> replacement text
};

}  // namespace rc::detail
