// The tokenizer: splits a preprocessed script line into identifiers, numbers (decimal,
// hexadecimal and octal, with L and U suffixes), strings ("" for a quote, C escapes) and
// the punctuation of the script's expressions, each token carrying its file and line; and
// the decoding of a string's UTF-8 into the UTF-16 that resources hold.
#pragma once

#include <string>
#include <vector>

namespace rc::detail {

struct Token {
    enum Kind { Identifier, Number, String, Punct, End } kind;
    std::string text;  // a string's value with its escapes resolved; else the source text
    long value = 0;    // a number's value
    std::string file;
    int line = 0;
};

// Appends the tokens of one line; throws CompileError on an unterminated string, a
// malformed number or a character the language does not use.
void Tokenize(const std::string& text, const std::string& file, int line, std::vector<Token>* out);

// Decodes a string token's text; throws CompileError naming file and line on bad UTF-8.
std::u16string Utf8ToUtf16(const std::string& s, const std::string& file, int line);

}  // namespace rc::detail
