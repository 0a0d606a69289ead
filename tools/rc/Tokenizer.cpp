// Splits script lines into tokens and decodes UTF-8 strings (see Tokenizer.h).
#include "tools/rc/Tokenizer.h"

#include "tools/rc/Resource.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace rc::detail {
namespace {

bool IsSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c)
{
    return isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsAlpha(char c)
{
    return isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsAlnum(char c)
{
    return isalnum(static_cast<unsigned char>(c)) != 0;
}
bool IsHexDigit(char c)
{
    return isxdigit(static_cast<unsigned char>(c)) != 0;
}

int HexDigitValue(char c)
{
    return IsDigit(c) ? c - '0' : tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// A cursor over one line, with the location its errors name.
struct LineReader {
    const std::string& text;
    const std::string& file;
    int line;
    size_t at = 0;

    bool AtEnd() const { return at >= text.size(); }
    [[noreturn]] void Fail(const std::string& message) const
    {
        throw CompileError(file, line, message);
    }
};

// \x takes up to four hexadecimal digits; the value is kept as one byte.
char ReadHexEscape(LineReader& in)
{
    unsigned value = 0;
    for (int digits = 0; digits < 4 && !in.AtEnd() && IsHexDigit(in.text[in.at]); ++digits)
        value = value * 16 + HexDigitValue(in.text[in.at++]);
    return static_cast<char>(value);
}

// An octal escape takes up to three octal digits ("\0", "\000", "\101").
char ReadOctalEscape(LineReader& in)
{
    unsigned value = 0;
    for (int digits = 0;
         digits < 3 && !in.AtEnd() && in.text[in.at] >= '0' && in.text[in.at] <= '7'; ++digits)
        value = value * 8 + static_cast<unsigned>(in.text[in.at++] - '0');
    return static_cast<char>(value);
}

// Resolves the escape after a backslash; an unknown one stays as written.
void ReadEscape(LineReader& in, std::string* value)
{
    char escaped = in.text[in.at + 1];
    if (escaped >= '0' && escaped <= '7') {
        ++in.at;
        *value += ReadOctalEscape(in);
        return;
    }
    in.at += 2;
    switch (escaped) {
    case 'n': *value += '\n'; break;
    case 't': *value += '\t'; break;
    case 'r': *value += '\r'; break;
    case 'a': *value += '\b'; break;
    case '\\': *value += '\\'; break;
    case '"': *value += '"'; break;
    case 'x': *value += ReadHexEscape(in); break;
    default:
        *value += '\\';
        *value += escaped;
        break;
    }
}

// Reads a string from its opening quote: "" is a quote; C escapes are resolved here so
// that the string table and the dialog texts hold the characters.
std::string ReadString(LineReader& in)
{
    std::string value;
    ++in.at;
    for (;;) {
        if (in.AtEnd())
            in.Fail("unterminated string");
        char c = in.text[in.at];
        if (c == '"') {
            if (in.at + 1 < in.text.size() && in.text[in.at + 1] == '"') {
                value += '"';
                in.at += 2;
                continue;
            }
            ++in.at;
            return value;
        }
        if (c == '\\' && in.at + 1 < in.text.size()) {
            ReadEscape(in, &value);
            continue;
        }
        value += c;
        ++in.at;
    }
}

// A number runs over letters and digits; L and U suffixes are dropped, the rest must
// be a whole C number (0x for hexadecimal, a leading 0 for octal).
void ReadNumber(LineReader& in, Token* token)
{
    size_t start = in.at;
    while (!in.AtEnd() && IsAlnum(in.text[in.at]))
        ++in.at;
    token->kind = Token::Number;
    token->text = in.text.substr(start, in.at - start);
    std::string digits = token->text;
    while (!digits.empty() && (toupper(static_cast<unsigned char>(digits.back())) == 'L' ||
                               toupper(static_cast<unsigned char>(digits.back())) == 'U'))
        digits.pop_back();
    char* end = nullptr;
    // Parsed unsigned, so 0x80000000 (WS_POPUP) keeps its bits where long has 32 of them.
    token->value = static_cast<long>(strtoull(digits.c_str(), &end, 0));
    if (end == digits.c_str() || *end != '\0')
        in.Fail("bad number \"" + token->text + "\"");
}

void ReadIdentifier(LineReader& in, Token* token)
{
    size_t start = in.at;
    while (!in.AtEnd() && (IsAlnum(in.text[in.at]) || in.text[in.at] == '_'))
        ++in.at;
    token->kind = Token::Identifier;
    token->text = in.text.substr(start, in.at - start);
}

bool IsPunctuation(char c)
{
    return strchr(",|+-~(){}&*/", c) != nullptr;
}

// Reads the UTF-8 sequence at *at into one code point; false when it is malformed.
bool DecodeUtf8(const std::string& s, size_t* at, unsigned* code)
{
    unsigned char lead = static_cast<unsigned char>(s[*at]);
    unsigned extra;
    if (lead < 0x80) {
        *code = lead;
        extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
        *code = lead & 0x1F;
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        *code = lead & 0x0F;
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        *code = lead & 0x07;
        extra = 3;
    } else {
        return false;
    }
    for (unsigned k = 1; k <= extra; ++k) {
        if (*at + k >= s.size())
            return false;
        unsigned char next = static_cast<unsigned char>(s[*at + k]);
        if ((next & 0xC0) != 0x80)
            return false;
        *code = (*code << 6) | (next & 0x3F);
    }
    *at += extra + 1;
    return true;
}

void AppendUtf16(unsigned code, std::u16string* out)
{
    if (code >= 0x10000) {
        code -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(code));
    }
}

}  // namespace

void Tokenize(const std::string& text, const std::string& file, int line, std::vector<Token>* out)
{
    LineReader in{text, file, line};
    while (!in.AtEnd()) {
        char c = text[in.at];
        if (IsSpace(c)) {
            ++in.at;
            continue;
        }
        Token token{Token::End, "", 0, file, line};
        if (c == '"') {
            token.kind = Token::String;
            token.text = ReadString(in);
        } else if (IsDigit(c)) {
            ReadNumber(in, &token);
        } else if (IsAlpha(c) || c == '_') {
            ReadIdentifier(in, &token);
        } else if (IsPunctuation(c)) {
            token.kind = Token::Punct;
            token.text = std::string(1, c);
            ++in.at;
        } else {
            in.Fail(std::string("unexpected character '") + c + "'");
        }
        out->push_back(token);
    }
}

std::u16string Utf8ToUtf16(const std::string& s, const std::string& file, int line)
{
    std::u16string out;
    for (size_t at = 0; at < s.size();) {
        unsigned code;
        if (!DecodeUtf8(s, &at, &code))
            throw CompileError(file, line, "invalid UTF-8 in string");
        AppendUtf16(code, &out);
    }
    return out;
}

}  // namespace rc::detail
