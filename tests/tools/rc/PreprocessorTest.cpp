// The preprocessor over real files: conditionals and #if expressions, macros and their
// numeric values, includes (headers give their #defines only, the search order), comments,
// continued lines and the lines tokens carry, and directive errors with file and line.
#include "tools/rc/Preprocessor.h"

#include "tools/rc/Resource.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using rc::CompileError;
using rc::detail::Preprocessor;
using rc::detail::Token;
using testing_support::TempDir;
using testing_support::WriteTestFile;

// The texts of the tokens, space-separated.
std::string Texts(const std::vector<Token>& tokens)
{
    std::string joined;
    for (const Token& t : tokens)
        joined += (joined.empty() ? "" : " ") + t.text;
    return joined;
}

class PreprocessorTest : public testing::Test {
protected:
    // Writes the script as main.rc and preprocesses it.
    std::vector<Token> Run(const std::string& script, Preprocessor* preprocessor = nullptr)
    {
        WriteTestFile(dir_.File("main.rc"), script);
        Preprocessor own({});
        std::vector<Token> tokens;
        (preprocessor != nullptr ? *preprocessor : own).Run(dir_.File("main.rc"), &tokens);
        return tokens;
    }

    TempDir dir_;
};

TEST_F(PreprocessorTest, ConditionalsKeepTheActiveLines)
{
    struct Case {
        const char* script;
        const char* tokens;
    };
    const Case cases[] = {
        {"#define A\n#ifdef A\nyes\n#else\nno\n#endif\n", "yes"},
        {"#ifdef A\nno\n#else\nyes\n#endif\n", "yes"},
        {"#ifndef A\nyes\n#else\nno\n#endif\n", "yes"},
        {"#define A\n#ifdef A\n#ifdef B\nno\n#else\nyes\n#endif\n#else\nno\n#endif\n", "yes"},
        // An inner #else stays off while its parent is off.
        {"#ifdef X\n#ifdef Y\nno\n#else\nno\n#endif\n#else\nyes\n#endif\nafter\n", "yes after"},
        {"#define V 3\n#if V == 3 && defined(V) && !defined(W)\nyes\n#endif\n", "yes"},
        {"#define V 3\n#if defined V && V != 2\nyes\n#endif\n", "yes"},
        {"#if 0\nno\n#elif 0\nno\n#elif 1\nyes\n#elif 1\nno\n#else\nno\n#endif\n", "yes"},
        {"#if 0 && 1 || 1\nyes\n#endif\n", "yes"},
        {"#if !(0 || 1) && 1\nno\n#else\nyes\n#endif\n", "yes"},
        {"#define H 0x10L\n#if H == 16\nyes\n#endif\n", "yes"},
        {"#if UNDEFINED\nno\n#else\nyes\n#endif\n", "yes"},
        {"#if 1\n#elif UNDEFINED_CALL(\nno\n#endif\nok\n", "ok"},
        // What an inactive region holds is not read: unknown directives, #error, bad text.
        {"#if 0\n#error no\n#frobnicate\n@@@ \"\n#endif\nok\n", "ok"},
        {"#if 0\n#define D 1\n#endif\n#ifdef D\nno\n#endif\nok\n", "ok"},
        {"#if 0\n#if 1 &&\n#elif\n#endif\n#endif\nok\n", "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts(Run(c.script)), c.tokens) << c.script;
}

TEST_F(PreprocessorTest, MacrosAndTheirNumericValues)
{
    Preprocessor preprocessor({});
    Run("#define A 0x10L\n#define B A\n#define C (-1)\n#define D ( 2 )\n#define E 1 + 2\n"
        "#define F\n#define G(x) x\n#define H 5\n#undef H\n#define LOOP1 LOOP2\n"
        "#define LOOP2 LOOP1\n#define  SPACED   7   \n",
        &preprocessor);
    struct Case {
        const char* name;
        bool numeric;
        long value;
    };
    const Case cases[] = {
        {"A", true, 16},     {"B", true, 16},     {"C", true, -1},       {"D", true, 2},
        {"E", false, 0},     {"F", false, 0},     {"G", false, 0},       {"H", false, 0},
        {"LOOP1", false, 0}, {"SPACED", true, 7}, {"UNKNOWN", false, 0},
    };
    for (const Case& c : cases) {
        long value = 0;
        EXPECT_EQ(preprocessor.NumericValue(c.name, &value), c.numeric) << c.name;
        if (c.numeric) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
    ASSERT_NE(preprocessor.Replacement("E"), nullptr);
    EXPECT_EQ(*preprocessor.Replacement("E"), "1 + 2");
    ASSERT_NE(preprocessor.Replacement("F"), nullptr);
    EXPECT_EQ(*preprocessor.Replacement("F"), "");
    EXPECT_EQ(preprocessor.Replacement("G"), nullptr);  // function-like macros are skipped
    EXPECT_EQ(preprocessor.Replacement("H"), nullptr);
}

TEST_F(PreprocessorTest, HeadersGiveDefinesAndScriptsGiveTokens)
{
    // The header's C declarations would not tokenize: they must not be read as script.
    WriteTestFile(dir_.File("ids.h"), std::string("#define IDD_MAIN 5\nint Declared(void);\n"));
    WriteTestFile(dir_.File("part.rc"), std::string("\n\nfrom_part\n"));
    Preprocessor preprocessor({});
    std::vector<Token> tokens =
        Run("#include \"ids.h\"\nIDD_MAIN DIALOG\n#include \"part.rc\"\nlast\n", &preprocessor);
    EXPECT_EQ(Texts(tokens), "IDD_MAIN DIALOG from_part last");
    long value = 0;
    EXPECT_TRUE(preprocessor.NumericValue("IDD_MAIN", &value));
    EXPECT_EQ(value, 5);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[2].file, dir_.File("part.rc"));
    EXPECT_EQ(tokens[2].line, 3);
    EXPECT_EQ(tokens[3].file, dir_.File("main.rc"));
    EXPECT_EQ(tokens[3].line, 4);
}

TEST_F(PreprocessorTest, IncludeSearchOrder)
{
    TempDir inc;
    WriteTestFile(dir_.File("both.h"), std::string("#define WHERE 1\n"));
    WriteTestFile(inc.File("both.h"), std::string("#define WHERE 2\n"));
    // A header's quoted include is looked for next to that header, not next to the script.
    std::filesystem::create_directory(inc.File("sub"));
    WriteTestFile(inc.File("sub/outer.h"), std::string("#include \"inner.h\"\n"));
    WriteTestFile(inc.File("sub/inner.h"), std::string("#define INNER 3\n"));
    struct Case {
        const char* script;
        const char* name;
        long value;
    };
    const Case cases[] = {
        {"#include \"both.h\"\n", "WHERE", 1},
        {"#include <both.h>\n", "WHERE", 2},
        {"#include <sub/outer.h>\n", "INNER", 3},
    };
    for (const Case& c : cases) {
        Preprocessor preprocessor({inc.Path()});
        Run(c.script, &preprocessor);
        long value = 0;
        EXPECT_TRUE(preprocessor.NumericValue(c.name, &value)) << c.script;
        EXPECT_EQ(value, c.value) << c.script;
    }
    // A system header that is not there holds nothing a script needs.
    EXPECT_EQ(Texts(Run("#include <stdio.h>\nok\n")), "ok");
}

TEST_F(PreprocessorTest, CommentsContinuationsAndLines)
{
    struct Case {
        const char* script;
        const char* tokens;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"a // one\nb /* two\nthree */ c\n\"//x\" d\n", "a b c //x d", {1, 2, 3, 4, 4}},
        {"a \\\nb\nc\n", "a b c", {1, 1, 3}},
        {"a\r\nx \\\r\ny\r\nz", "a x y z", {1, 2, 2, 4}},
        {"\xEF\xBB\xBF"
         "a\n",
         "a",
         {1}},
        {"/* #ifdef X */\n#define A /* c */ 1\n  # ifdef A\nyes\n#endif\n", "yes", {4}},
    };
    for (const Case& c : cases) {
        std::vector<Token> tokens = Run(c.script);
        EXPECT_EQ(Texts(tokens), c.tokens) << c.script;
        std::vector<int> lines;
        for (const Token& t : tokens)
            lines.push_back(t.line);
        EXPECT_EQ(lines, c.lines) << c.script;
    }
}

TEST_F(PreprocessorTest, DirectiveErrorsNameFileAndLine)
{
    WriteTestFile(dir_.File("broken.h"), std::string("#define OK 1\n#endif\n"));
    WriteTestFile(dir_.File("self.rc"), std::string("#include \"self.rc\"\n"));
    struct Case {
        const char* script;
        const char* file;  // main.rc unless named
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"\n#else\n", "main.rc", 2, "#else without #if"},
        {"#endif\n", "main.rc", 1, "#endif without #if"},
        {"#elif 1\n", "main.rc", 1, "#elif without #if"},
        {"\n#ifdef A\n\n", "main.rc", 3, "missing #endif"},
        {"#frobnicate\n", "main.rc", 1, "unknown directive #frobnicate"},
        {"\n\n#error stop here  \n", "main.rc", 3, "#error stop here"},
        {"#if\n#endif\n", "main.rc", 1, "bad #if expression"},
        {"#if 1 &&\n#endif\n", "main.rc", 1, "bad #if expression"},
        {"#define\n", "main.rc", 1, "#define without a name"},
        {"#include ids.h\n", "main.rc", 1, "bad #include"},
        {"#include \"ids.h\n", "main.rc", 1, "bad #include"},
        {"\n\n#include \"nope.h\"\n", "main.rc", 3, "cannot find include file \"nope.h\""},
        {"#include \"broken.h\"\n", "broken.h", 2, "#endif without #if"},
        {"#include \"self.rc\"\n", "self.rc", 1, "#include nested too deeply"},
    };
    for (const Case& c : cases) {
        try {
            Run(c.script);
            ADD_FAILURE() << "no error for " << c.script;
        } catch (const CompileError& error) {
            EXPECT_EQ(error.file.substr(error.file.find_last_of('/') + 1), c.file) << c.script;
            EXPECT_EQ(error.line, c.line) << c.script;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
