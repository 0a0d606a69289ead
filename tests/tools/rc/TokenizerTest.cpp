// The tokenizer on its own: string escapes and doubled quotes, numbers in every base with
// their suffixes, the operators of style expressions, errors with file and line, and the
// UTF-8 decoding of string texts.
#include "tools/rc/Tokenizer.h"

#include "tools/rc/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rc::CompileError;
using rc::detail::Token;
using rc::detail::Tokenize;
using rc::detail::Utf8ToUtf16;

// Tokenizes one line under a fixed file name and line number; the checks for "script.rc" and 7
// further down depend on these arguments.
std::vector<Token> TokensOf(const std::string& line)
{
    std::vector<Token> tokens;
    Tokenize(line, "script.rc", 7, &tokens);
    return tokens;
}

TEST(Tokenizer, StringsResolveEscapesAndDoubledQuotes)
{
    struct Case {
        const char* source;
        std::string value;
    };
    // Raw literals pass the backslashes on to the tokenizer. In \x0042z the four digits give B and
    // z stays; \101\1012 reads three octal digits twice, giving AA, and leaves the 2. Values with
    // a zero byte are given a length, since a std::string made from a plain literal would end at
    // that byte.
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("")", ""},
        {R"("say ""hi""")", "say \"hi\""},
        {R"("""")", "\""},
        {R"("a\nb\tc\rd")", "a\nb\tc\rd"},
        {R"("back\\slash \"q\"")", "back\\slash \"q\""},
        {R"("\x41\x0042z")", "ABz"},  // at most four hexadecimal digits
        {R"("\x41g")", "Ag"},
        {R"("nul\0end")", std::string("nul\0end", 7)},
        {R"("kB\000")", std::string("kB\0", 3)},  // up to three octal digits
        {R"("\101\1012")", "AA2"},
        {R"("\08")", std::string("\0"
                                 "8",
                                 2)},  // 8 is no octal digit
        {R"("\7a")", "\7a"},
        {R"("\q")", "\\q"},  // an unknown escape stays as written
        {"\"\xE4\xB8\xAD // not a comment\"", "\xE4\xB8\xAD // not a comment"},
    };
    for (const Case& c : cases) {
        std::vector<Token> tokens = TokensOf(c.source);
        // Fatal, so that tokens[0] below exists; it also shows that a doubled quote does not split
        // the string in two.
        ASSERT_EQ(tokens.size(), 1u) << c.source;
        EXPECT_EQ(tokens[0].kind, Token::String) << c.source;
        EXPECT_EQ(tokens[0].text, c.value) << c.source;
    }
    // Two strings side by side stay two tokens (the string table joins them).
    EXPECT_EQ(TokensOf(R"("a" "b")").size(), 2u);
}

TEST(Tokenizer, NumbersInEveryBaseWithSuffixes)
{
    struct Case {
        const char* source;
        long value;
    };
    // A leading 0 means octal, so 017 is 8 + 7 = 15. The suffixes L, U and UL in either case do
    // not alter the value.
    const Case cases[] = {
        {"10", 10},    {"0", 0},     {"0x1F", 31}, {"0X1f", 31},      {"017", 15},
        {"0x10L", 16}, {"12UL", 12}, {"7u", 7},    {"0xFFFF", 65535}, {"32791", 32791},
    };
    for (const Case& c : cases) {
        std::vector<Token> tokens = TokensOf(c.source);
        ASSERT_EQ(tokens.size(), 1u) << c.source;
        EXPECT_EQ(tokens[0].kind, Token::Number) << c.source;
        EXPECT_EQ(tokens[0].value, c.value) << c.source;
        EXPECT_EQ(tokens[0].text, c.source);  // the suffix stays in the text
    }
    // Each is rejected as a whole: 8 is no octal digit, 0xG has no hexadecimal digit, and 1e5 and
    // 12LX run on into letters that are no suffix. The message quotes the full run, not just the
    // part up to the bad character.
    for (const char* bad : {"08", "1e5", "0xG", "12LX"}) {
        try {
            TokensOf(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const CompileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("script.rc:7: error: bad number \"") + bad + "\"");
        }
    }
}

TEST(Tokenizer, OperatorsIdentifiersAndNot)
{
    // NOT comes out as an ordinary identifier, so giving it a meaning is left to the parser.
    // Operators need no spaces around them.
    std::vector<Token> tokens = TokensOf("WS_CHILD|~WS_BORDER, NOT _x1 (a+b)-c&d*e/f {}");
    std::vector<std::pair<Token::Kind, std::string>> expected = {
        {Token::Identifier, "WS_CHILD"},
        {Token::Punct, "|"},
        {Token::Punct, "~"},
        {Token::Identifier, "WS_BORDER"},
        {Token::Punct, ","},
        {Token::Identifier, "NOT"},
        {Token::Identifier, "_x1"},
        {Token::Punct, "("},
        {Token::Identifier, "a"},
        {Token::Punct, "+"},
        {Token::Identifier, "b"},
        {Token::Punct, ")"},
        {Token::Punct, "-"},
        {Token::Identifier, "c"},
        {Token::Punct, "&"},
        {Token::Identifier, "d"},
        {Token::Punct, "*"},
        {Token::Identifier, "e"},
        {Token::Punct, "/"},
        {Token::Identifier, "f"},
        {Token::Punct, "{"},
        {Token::Punct, "}"},
    };
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].first) << i;
        EXPECT_EQ(tokens[i].text, expected[i].second) << i;
        // Every token carries its own file and line, which lets a later stage report an error at
        // the place of a token.
        EXPECT_EQ(tokens[i].file, "script.rc");
        EXPECT_EQ(tokens[i].line, 7);
    }
    // A number runs into the letters after it; an identifier takes its digits.
    tokens = TokensOf("IDC_2 3");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, "IDC_2");
    EXPECT_EQ(tokens[1].value, 3);
}

TEST(Tokenizer, ErrorsNameFileAndLine)
{
    struct Case {
        const char* source;
        const char* message;
    };
    // In the second case the backslash is the last character of the line, so the escape has
    // nothing after it and the string counts as unterminated. The first case fails after a valid
    // number, so an error may come with tokens already read.
    const Case cases[] = {
        {R"(1 "open)", "unterminated string"}, {R"("ends in a backslash\)", "unterminated string"},
        {"A @ B", "unexpected character '@'"}, {"A ; B", "unexpected character ';'"},
        {"!A", "unexpected character '!'"},
    };
    for (const Case& c : cases) {
        try {
            TokensOf(c.source);
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const CompileError& error) {
            // The error must repeat the file and line passed in by TokensOf.
            EXPECT_EQ(error.file, "script.rc");
            EXPECT_EQ(error.line, 7);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(Tokenizer, Utf8DecodesToUtf16)
{
    EXPECT_EQ(Utf8ToUtf16("Tahoma", "f.rc", 1), u"Tahoma");
    // Two bytes hold 5 + 6 bits: C3 gives 3 and A9 gives 0x29, so 3 * 64 + 0x29 = 0xE9.
    EXPECT_EQ(Utf8ToUtf16("\xC3\xA9", "f.rc", 1), u"\u00E9");
    EXPECT_EQ(Utf8ToUtf16("\xE5\x8A\xA0\xE8\xBD\xBD", "f.rc", 1), u"\u52A0\u8F7D");
    // Four bytes give U+1F600, which needs a surrogate pair. Less 0x10000 it is 0xF600; the upper
    // ten bits make D800 + 3D = D83D and the lower ten DC00 + 200 = DE00.
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80!", "f.rc", 1), std::u16string(u"\xD83D\xDE00!"));
    // In order: a continuation byte without a start, a start byte at the end of the text, a
    // sequence cut after two of three bytes, a start byte followed by a plain letter, a byte that
    // never occurs in UTF-8, and a sequence cut after three of four bytes.
    for (const char* bad : {"\x80", "a\xC3", "\xE4\xB8", "\xC3\x41", "\xFF", "\xF0\x9F\x98"}) {
        try {
            Utf8ToUtf16(bad, "f.rc", 12);
            ADD_FAILURE() << "no error for a bad sequence";
        } catch (const CompileError& error) {
            EXPECT_EQ(std::string(error.what()), "f.rc:12: error: invalid UTF-8 in string");
        }
    }
}

}  // namespace
