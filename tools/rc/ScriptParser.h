// The parser: reads the statements of a script's token stream (DIALOG and DIALOGEX, MENU,
// STRINGTABLE, ICON, BITMAP, the dialog initialisation data DLGINIT and LANGUAGE; the
// other resource statements are skipped),
// evaluates their expressions over the script's macros and hands what it reads to the
// binary writer. Errors name the file and line of the token where they are found.
#pragma once

#include "tools/rc/Preprocessor.h"
#include "tools/rc/Resource.h"
#include "tools/rc/Tokenizer.h"

#include <cstdint>
#include <vector>

namespace rc::detail {

// What parsing builds up over the scripts one compiler reads.
struct ParsedResources {
    std::vector<CompiledResource> resources;
    uint16_t nextIconId = 1;  // icon images are numbered in the order they are read
};

// Parses one script's tokens into *out; the script's string table blocks follow its
// other resources. Throws CompileError.
void ParseScript(std::vector<Token> tokens, const Preprocessor& preprocessor, ParsedResources* out);

}  // namespace rc::detail
