// Preprocessor, tokenizer, parser and binary writers of the resource compiler.
#include "ResourceCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>

namespace rc {
namespace {

// Values the program's scripts use that no platform header defines yet.
const std::map<std::string, long> kBuiltins = {
    {"CBS_SIMPLE", 0x0001L},     {"CBS_DROPDOWN", 0x0002L}, {"CBS_DROPDOWNLIST", 0x0003L},
    {"CBS_AUTOHSCROLL", 0x0040L}, {"CBS_SORT", 0x0100L},    {"CBS_HASSTRINGS", 0x0200L},
    {"LBS_NOTIFY", 0x0001L},     {"LBS_SORT", 0x0002L},     {"SBS_HORZ", 0x0000L},
};

// Resource types by ordinal.
constexpr uint16_t kRtBitmap = 2, kRtIcon = 3, kRtMenu = 4, kRtDialog = 5, kRtString = 6, kRtGroupIcon = 14;

// Style constants the control keywords imply (values as in winuser.h).
constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_TABSTOP = 0x00010000, WS_GROUP = 0x00020000,
                   WS_BORDER = 0x00800000, WS_POPUP = 0x80000000, WS_SYSMENU = 0x00080000, WS_CAPTION = 0x00C00000,
                   DS_SETFONT = 0x40;

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool EndsWithHeader(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    for (char& c : ext)
        c = (char)tolower((unsigned char)c);
    return ext == ".h" || ext == ".hpp" || ext == ".hh";
}

std::u16string Utf8ToUtf16(const std::string& s, const std::string& file, int line)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        unsigned code, extra;
        if (c < 0x80) { code = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { code = c & 0x07; extra = 3; }
        else throw CompileError(file, line, "invalid UTF-8 in string");
        if (i + extra >= s.size() + (extra == 0 ? 1 : 0) && extra > 0 && i + extra > s.size() - 1 + 1)
            throw CompileError(file, line, "invalid UTF-8 in string");
        for (unsigned k = 1; k <= extra; ++k) {
            if (i + k >= s.size() || ((unsigned char)s[i + k] & 0xC0) != 0x80)
                throw CompileError(file, line, "invalid UTF-8 in string");
            code = (code << 6) | ((unsigned char)s[i + k] & 0x3F);
        }
        i += extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back((char16_t)(0xD800 + (code >> 10)));
            out.push_back((char16_t)(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back((char16_t)code);
        }
    }
    return out;
}

class Writer {
public:
    void Word(uint16_t w)
    {
        bytes.push_back((uint8_t)(w & 0xFF));
        bytes.push_back((uint8_t)(w >> 8));
    }
    void Dword(uint32_t d)
    {
        Word((uint16_t)(d & 0xFFFF));
        Word((uint16_t)(d >> 16));
    }
    void Byte(uint8_t b) { bytes.push_back(b); }
    void String(const std::u16string& s)
    {
        for (char16_t c : s)
            Word((uint16_t)c);
        Word(0);
    }
    void Id(const ResourceId& id)
    {
        if (id.isOrdinal) {
            Word(0xFFFF);
            Word(id.ordinal);
        } else {
            String(std::u16string(id.name.begin(), id.name.end()));
        }
    }
    void AlignDword()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> ReadBinary(const std::string& path, const std::string& file, int line)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(file, line, "cannot open \"" + path + "\"");
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t ReadLe32(const std::vector<uint8_t>& d, size_t at)
{
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | ((uint32_t)d[at + 3] << 24);
}

uint16_t ReadLe16(const std::vector<uint8_t>& d, size_t at) { return (uint16_t)(d[at] | (d[at + 1] << 8)); }

}  // namespace

ResourceCompiler::ResourceCompiler(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}

bool ResourceCompiler::Symbol(const std::string& name, long* value) const
{
    std::set<std::string> seen;
    std::string current = name;
    for (int depth = 0; depth < 32; ++depth) {
        auto found = macros_.find(current);
        if (found == macros_.end()) {
            auto builtin = kBuiltins.find(current);
            if (builtin == kBuiltins.end())
                return false;
            *value = builtin->second;
            return true;
        }
        std::string text = found->second;
        // Strip parentheses and an L/U suffix around a plain number.
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '(' || c == ')' || isspace((unsigned char)c); }),
                   text.end());
        if (text.empty())
            return false;
        char* end = nullptr;
        long parsed = strtol(text.c_str(), &end, 0);
        if (end != text.c_str()) {
            while (*end == 'L' || *end == 'l' || *end == 'U' || *end == 'u')
                ++end;
            if (*end == '\0') {
                *value = parsed;
                return true;
            }
        }
        current = text;
    }
    return false;
}

std::string ResourceCompiler::FindInclude(const std::string& name, const std::string& from, bool angled) const
{
    if (!angled) {
        std::string local = DirectoryOf(from) + "/" + name;
        if (FileExists(local))
            return local;
    }
    for (const std::string& dir : includeDirs_) {
        std::string candidate = dir + "/" + name;
        if (FileExists(candidate))
            return candidate;
    }
    return {};
}

void ResourceCompiler::Tokenize(const std::string& text, const std::string& file, int line,
                                std::vector<Token>* out) const
{
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (isspace((unsigned char)c)) {
            ++i;
            continue;
        }
        Token t{Token::End, "", 0, file, line};
        if (c == '"') {
            // Resource strings: "" is a quote; C escapes are kept for the string table.
            std::string value;
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw CompileError(file, line, "unterminated string");
                char d = text[i];
                if (d == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < text.size()) {
                    char e = text[i + 1];
                    i += 2;
                    switch (e) {
                    case 'n': value += '\n'; break;
                    case 't': value += '\t'; break;
                    case 'r': value += '\r'; break;
                    case 'a': value += '\b'; break;
                    case '\\': value += '\\'; break;
                    case '"': value += '"'; break;
                    case '0': value += '\0'; break;
                    case 'x': {
                        unsigned v = 0;
                        int n = 0;
                        while (n < 4 && i < text.size() && isxdigit((unsigned char)text[i])) {
                            v = v * 16 + (isdigit((unsigned char)text[i]) ? text[i] - '0' : (tolower(text[i]) - 'a' + 10));
                            ++i;
                            ++n;
                        }
                        value += (char)v;
                        break;
                    }
                    default: value += '\\'; value += e; break;
                    }
                    continue;
                }
                value += d;
                ++i;
            }
            t.kind = Token::String;
            t.text = value;
        } else if (isdigit((unsigned char)c)) {
            size_t start = i;
            while (i < text.size() && (isalnum((unsigned char)text[i])))
                ++i;
            t.kind = Token::Number;
            t.text = text.substr(start, i - start);
            std::string digits = t.text;
            while (!digits.empty() && (toupper(digits.back()) == 'L' || toupper(digits.back()) == 'U'))
                digits.pop_back();
            char* end = nullptr;
            t.value = strtol(digits.c_str(), &end, 0);
            if (end == digits.c_str() || *end != '\0')
                throw CompileError(file, line, "bad number \"" + t.text + "\"");
        } else if (isalpha((unsigned char)c) || c == '_') {
            size_t start = i;
            while (i < text.size() && (isalnum((unsigned char)text[i]) || text[i] == '_'))
                ++i;
            t.kind = Token::Identifier;
            t.text = text.substr(start, i - start);
        } else if (strchr(",|+-~(){}&*/", c) != nullptr) {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++i;
        } else {
            throw CompileError(file, line, std::string("unexpected character '") + c + "'");
        }
        out->push_back(t);
    }
}

// Evaluates a preprocessor condition: numbers, defined(X), !, &&, ||, ==, != and macros.
static long EvaluateCondition(const std::string& expression, const std::map<std::string, std::string>& macros,
                              const std::string& file, int line)
{
    size_t i = 0;
    std::function<long()> orExpr;
    auto skip = [&] { while (i < expression.size() && isspace((unsigned char)expression[i])) ++i; };
    std::function<long()> primary = [&]() -> long {
        skip();
        if (i >= expression.size())
            throw CompileError(file, line, "bad #if expression");
        if (expression[i] == '!') {
            ++i;
            return !primary();
        }
        if (expression[i] == '(') {
            ++i;
            long v = orExpr();
            skip();
            if (i < expression.size() && expression[i] == ')')
                ++i;
            return v;
        }
        if (isdigit((unsigned char)expression[i])) {
            char* end = nullptr;
            long v = strtol(expression.c_str() + i, &end, 0);
            i = end - expression.c_str();
            while (i < expression.size() && isalpha((unsigned char)expression[i]))
                ++i;
            return v;
        }
        size_t start = i;
        while (i < expression.size() && (isalnum((unsigned char)expression[i]) || expression[i] == '_'))
            ++i;
        std::string name = expression.substr(start, i - start);
        if (name.empty())
            throw CompileError(file, line, "bad #if expression");
        if (name == "defined") {
            skip();
            bool paren = i < expression.size() && expression[i] == '(';
            if (paren)
                ++i;
            skip();
            size_t s = i;
            while (i < expression.size() && (isalnum((unsigned char)expression[i]) || expression[i] == '_'))
                ++i;
            std::string macro = expression.substr(s, i - s);
            skip();
            if (paren && i < expression.size() && expression[i] == ')')
                ++i;
            return macros.count(macro) ? 1 : 0;
        }
        auto found = macros.find(name);
        if (found == macros.end())
            return 0;
        return strtol(found->second.c_str(), nullptr, 0);
    };
    auto compare = [&]() -> long {
        long left = primary();
        skip();
        if (expression.compare(i, 2, "==") == 0) { i += 2; return left == primary(); }
        if (expression.compare(i, 2, "!=") == 0) { i += 2; return left != primary(); }
        return left;
    };
    auto andExpr = [&]() -> long {
        long v = compare();
        for (;;) {
            skip();
            if (expression.compare(i, 2, "&&") != 0)
                return v;
            i += 2;
            long r = compare();
            v = v && r;
        }
    };
    orExpr = [&]() -> long {
        long v = andExpr();
        for (;;) {
            skip();
            if (expression.compare(i, 2, "||") != 0)
                return v;
            i += 2;
            long r = andExpr();
            v = v || r;
        }
    };
    return orExpr();
}

void ResourceCompiler::Preprocess(const std::string& path, bool headerOnly, std::vector<Token>* out, int depth)
{
    if (depth > 32)
        throw CompileError(path, 1, "#include nested too deeply");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(path, 1, "cannot open file");
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string source = buffer.str();
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0)
        source.erase(0, 3);  // a UTF-8 byte-order mark

    // Conditional state: each level says whether its lines are active, and whether a
    // branch of it was taken already.
    struct Level {
        bool active;
        bool taken;
        bool parentActive;
    };
    std::vector<Level> levels;
    auto active = [&] { return levels.empty() || levels.back().active; };

    std::istringstream lines(source);
    std::string raw;
    int lineNumber = 0;
    bool inComment = false;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        int startLine = lineNumber;
        // Backslash continuations.
        while (!raw.empty() && (raw.back() == '\\' || (raw.back() == '\r' && raw.size() > 1 && raw[raw.size() - 2] == '\\'))) {
            if (raw.back() == '\r')
                raw.pop_back();
            raw.pop_back();
            std::string next;
            if (!std::getline(lines, next))
                break;
            ++lineNumber;
            raw += next;
        }
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Comments.
        std::string line;
        bool inString = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (inComment) {
                if (raw.compare(i, 2, "*/") == 0) {
                    inComment = false;
                    ++i;
                }
                continue;
            }
            if (!inString && raw.compare(i, 2, "//") == 0)
                break;
            if (!inString && raw.compare(i, 2, "/*") == 0) {
                inComment = true;
                ++i;
                continue;
            }
            if (raw[i] == '"')
                inString = !inString;
            line += raw[i];
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if (line[first] == '#') {
            std::string directive = line.substr(first + 1);
            size_t nameStart = directive.find_first_not_of(" \t");
            if (nameStart == std::string::npos)
                continue;
            size_t nameEnd = directive.find_first_of(" \t(", nameStart);
            std::string name = directive.substr(nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart);
            std::string rest = nameEnd == std::string::npos ? "" : directive.substr(nameEnd);
            size_t restStart = rest.find_first_not_of(" \t");
            rest = restStart == std::string::npos ? "" : rest.substr(restStart);
            while (!rest.empty() && isspace((unsigned char)rest.back()))
                rest.pop_back();
            if (name == "ifdef" || name == "ifndef") {
                bool defined = macros_.count(rest) != 0;
                bool cond = name == "ifdef" ? defined : !defined;
                levels.push_back({active() && cond, cond, active()});
            } else if (name == "if") {
                bool cond = active() && EvaluateCondition(rest, macros_, path, startLine) != 0;
                levels.push_back({active() && cond, cond, active()});
            } else if (name == "elif") {
                if (levels.empty())
                    throw CompileError(path, startLine, "#elif without #if");
                Level& l = levels.back();
                bool cond = !l.taken && l.parentActive && EvaluateCondition(rest, macros_, path, startLine) != 0;
                l.active = cond;
                l.taken = l.taken || cond;
            } else if (name == "else") {
                if (levels.empty())
                    throw CompileError(path, startLine, "#else without #if");
                Level& l = levels.back();
                l.active = l.parentActive && !l.taken;
                l.taken = true;
            } else if (name == "endif") {
                if (levels.empty())
                    throw CompileError(path, startLine, "#endif without #if");
                levels.pop_back();
            } else if (!active()) {
                continue;
            } else if (name == "define") {
                size_t end = 0;
                while (end < rest.size() && (isalnum((unsigned char)rest[end]) || rest[end] == '_'))
                    ++end;
                std::string macro = rest.substr(0, end);
                if (macro.empty())
                    throw CompileError(path, startLine, "#define without a name");
                if (end < rest.size() && rest[end] == '(')
                    continue;  // function-like macros are not used in scripts
                std::string value = rest.substr(end);
                size_t v = value.find_first_not_of(" \t");
                macros_[macro] = v == std::string::npos ? "" : value.substr(v);
            } else if (name == "undef") {
                macros_.erase(rest);
            } else if (name == "include") {
                bool angled = !rest.empty() && rest[0] == '<';
                if (rest.size() < 2 || (rest[0] != '"' && rest[0] != '<'))
                    throw CompileError(path, startLine, "bad #include");
                size_t close = rest.find(angled ? '>' : '"', 1);
                if (close == std::string::npos)
                    throw CompileError(path, startLine, "bad #include");
                std::string file = rest.substr(1, close - 1);
                std::string found = FindInclude(file, path, angled);
                if (found.empty()) {
                    if (angled)
                        continue;  // system headers of the compiler itself hold nothing for us
                    throw CompileError(path, startLine, "cannot find include file \"" + file + "\"");
                }
                Preprocess(found, headerOnly || EndsWithHeader(found), out, depth + 1);
            } else if (name == "pragma" || name == "error" || name == "line") {
                if (name == "error")
                    throw CompileError(path, startLine, "#error " + rest);
            } else {
                throw CompileError(path, startLine, "unknown directive #" + name);
            }
            continue;
        }
        if (!active() || headerOnly)
            continue;
        Tokenize(line, path, startLine, out);
    }
    if (!levels.empty())
        throw CompileError(path, lineNumber, "missing #endif");
}

// ---- The parser over the token stream ----

class ResourceCompiler::Parser {
public:
    Parser(ResourceCompiler& rc, std::vector<Token> tokens) : rc_(rc), tokens_(std::move(tokens))
    {
        Token end{Token::End, "", 0, tokens_.empty() ? std::string("?") : tokens_.back().file,
                  tokens_.empty() ? 1 : tokens_.back().line};
        tokens_.push_back(end);
    }

    void Run()
    {
        while (Peek().kind != Token::End)
            Statement();
    }

private:
    const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(at_ + ahead, tokens_.size() - 1)]; }
    Token Next()
    {
        Token t = Peek();
        if (at_ < tokens_.size() - 1)
            ++at_;
        return t;
    }
    [[noreturn]] void Fail(const Token& t, const std::string& message) const { throw CompileError(t.file, t.line, message); }
    bool IsKeyword(const Token& t, const char* word) const
    {
        return t.kind == Token::Identifier && strcasecmp(t.text.c_str(), word) == 0;
    }
    bool Accept(const char* punct)
    {
        if (Peek().kind == Token::Punct && Peek().text == punct) {
            Next();
            return true;
        }
        return false;
    }
    void Expect(const char* punct)
    {
        if (!Accept(punct))
            Fail(Peek(), std::string("expected '") + punct + "'");
    }
    bool AcceptBegin()
    {
        if (IsKeyword(Peek(), "BEGIN") || (Peek().kind == Token::Punct && Peek().text == "{")) {
            Next();
            return true;
        }
        return false;
    }
    bool IsEnd(const Token& t) const { return IsKeyword(t, "END") || (t.kind == Token::Punct && t.text == "}"); }
    void ExpectBegin()
    {
        if (!AcceptBegin())
            Fail(Peek(), "expected BEGIN");
    }

    // Values -----------------------------------------------------------------

    long Symbol(const Token& t)
    {
        long value;
        if (rc_.Symbol(t.text, &value))
            return value;
        // A macro whose text is an expression over other macros.
        auto found = rc_.macros_.find(t.text);
        if (found != rc_.macros_.end() && expanding_.count(t.text) == 0) {
            std::vector<Token> inner;
            rc_.Tokenize(found->second, t.file, t.line, &inner);
            expanding_.insert(t.text);
            Parser sub(rc_, inner);
            sub.expanding_ = expanding_;
            long v = sub.Expression();
            expanding_.erase(t.text);
            return v;
        }
        Fail(t, "undefined symbol \"" + t.text + "\"");
    }

    long Unary()
    {
        const Token& t = Peek();
        if (t.kind == Token::Punct && t.text == "~") {
            Next();
            return ~Unary();
        }
        if (t.kind == Token::Punct && t.text == "-") {
            Next();
            return -Unary();
        }
        if (t.kind == Token::Punct && t.text == "(") {
            Next();
            long v = Expression();
            Expect(")");
            return v;
        }
        if (t.kind == Token::Number)
            return Next().value;
        if (t.kind == Token::Identifier && !IsKeyword(t, "NOT"))
            return Symbol(Next());
        Fail(t, "expected a number");
    }

    long Expression()
    {
        long v = Unary();
        for (;;) {
            if (Accept("|")) v |= Unary();
            else if (Accept("+")) v += Unary();
            else if (Accept("-")) v -= Unary();
            else if (Accept("&")) v &= Unary();
            else if (Accept("*")) v *= Unary();
            else return v;
        }
    }

    // A style: bits to set and, after NOT, bits to clear.
    struct Style {
        uint32_t set = 0;
        uint32_t clear = 0;
        uint32_t Apply(uint32_t defaults) const { return (defaults | set) & ~clear; }
    };

    Style StyleExpression()
    {
        Style style;
        bool more = true;
        while (more) {
            if (IsKeyword(Peek(), "NOT")) {
                Next();
                style.clear |= (uint32_t)Unary();
            } else {
                style.set |= (uint32_t)Unary();
            }
            more = Accept("|");
        }
        return style;
    }

    ResourceId NameOrId(const Token& t)
    {
        ResourceId id;
        long value;
        if (t.kind == Token::Number) {
            id.ordinal = (uint16_t)t.value;
        } else if (t.kind == Token::Identifier && rc_.Symbol(t.text, &value)) {
            id.ordinal = (uint16_t)value;
        } else if (t.kind == Token::Identifier || t.kind == Token::String) {
            id.isOrdinal = false;
            id.name = t.text;
            for (char& c : id.name)
                c = (char)toupper((unsigned char)c);
        } else {
            Fail(t, "expected a resource name");
        }
        return id;
    }

    std::u16string Text(const Token& t) { return Utf8ToUtf16(t.text, t.file, t.line); }

    void SkipMemoryOptions()
    {
        static const char* const kOptions[] = {"DISCARDABLE", "MOVEABLE", "PURE", "PRELOAD", "LOADONCALL", "FIXED",
                                               "IMPURE", "SHARED", "NONSHARED"};
        for (;;) {
            bool skipped = false;
            for (const char* option : kOptions)
                if (IsKeyword(Peek(), option)) {
                    Next();
                    skipped = true;
                }
            if (!skipped)
                return;
        }
    }

    void SkipBlock()
    {
        while (Peek().kind != Token::End && !AcceptBegin())
            Next();
        int depth = 1;
        while (depth > 0) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "missing END");
            if (AcceptBegin())
                ++depth;
            else if (IsEnd(Next()))
                --depth;
        }
    }

    // Statements -------------------------------------------------------------

    void Statement()
    {
        const Token& t = Peek();
        if (IsKeyword(t, "LANGUAGE")) {
            Next();
            Expression();
            Expect(",");
            Expression();
            return;
        }
        if (IsKeyword(t, "STRINGTABLE")) {
            Next();
            StringTable();
            return;
        }
        Token nameToken = Next();
        if (nameToken.kind != Token::Identifier && nameToken.kind != Token::Number && nameToken.kind != Token::String)
            Fail(nameToken, "expected a resource statement");
        Token type = Next();
        if (type.kind != Token::Identifier && type.kind != Token::Number)
            Fail(type, "expected a resource type after \"" + nameToken.text + "\"");
        ResourceId name = NameOrId(nameToken);
        if (IsKeyword(type, "DIALOGEX") || IsKeyword(type, "DIALOG"))
            Dialog(name, IsKeyword(type, "DIALOGEX"), type);
        else if (IsKeyword(type, "MENU"))
            Menu(name);
        else if (IsKeyword(type, "ICON"))
            Icon(name);
        else if (IsKeyword(type, "BITMAP"))
            Bitmap(name);
        else if (IsKeyword(type, "TEXTINCLUDE") || IsKeyword(type, "DESIGNINFO") || IsKeyword(type, "VERSIONINFO") ||
                 IsKeyword(type, "ACCELERATORS") || IsKeyword(type, "TOOLBAR") || IsKeyword(type, "AFX_DIALOG_LAYOUT") ||
                 IsKeyword(type, "MENUEX"))
            SkipBlock();
        else if (Peek().kind == Token::String || IsKeyword(Peek(), "DISCARDABLE"))
            SkipFileResource();
        else
            Fail(type, "unknown resource type \"" + type.text + "\"");
    }

    void SkipFileResource()
    {
        SkipMemoryOptions();
        if (Peek().kind != Token::String)
            Fail(Peek(), "expected a file name");
        Next();
    }

    std::string FileArgument()
    {
        SkipMemoryOptions();
        const Token& t = Peek();
        if (t.kind != Token::String)
            Fail(t, "expected a file name");
        Token file = Next();
        std::string path = file.text;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::string found = rc_.FindInclude(path, file.file, false);
        if (found.empty())
            Fail(file, "cannot open \"" + file.text + "\"");
        lastFileToken_ = file;
        return found;
    }

    void StringTable()
    {
        SkipMemoryOptions();
        while (IsKeyword(Peek(), "LANGUAGE") || IsKeyword(Peek(), "CHARACTERISTICS") || IsKeyword(Peek(), "VERSION")) {
            bool language = IsKeyword(Next(), "LANGUAGE");
            Expression();
            if (language) {
                Expect(",");
                Expression();
            }
        }
        ExpectBegin();
        while (!IsEnd(Peek())) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "missing END");
            Token idToken = Peek();
            long id = Expression();
            Accept(",");
            if (Peek().kind != Token::String)
                Fail(Peek(), "expected a string");
            Token text = Next();
            // Adjacent strings join.
            std::string joined = text.text;
            while (Peek().kind == Token::String)
                joined += Next().text;
            text.text = joined;
            if (id < 0 || id > 0xFFFF)
                Fail(idToken, "string identifier out of range");
            auto& block = rc_.strings_[(uint16_t)((id >> 4) + 1)];
            for (auto& entry : block)
                if (entry.first == (uint16_t)id)
                    Fail(idToken, "duplicate string identifier " + std::to_string(id));
            block.push_back({(uint16_t)id, Text(text)});
        }
        Next();
    }

    struct Control {
        uint32_t style, exStyle, helpId;
        int16_t x, y, cx, cy;
        uint32_t id;
        ResourceId className;
        ResourceId text;
        bool hasTextString;
        std::u16string textString;
    };

    static bool ClassOrdinal(const std::string& name, uint16_t* ordinal)
    {
        static const std::pair<const char*, uint16_t> kClasses[] = {
            {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
        for (auto& [n, o] : kClasses)
            if (strcasecmp(n, name.c_str()) == 0) {
                *ordinal = o;
                return true;
            }
        return false;
    }

    void Dialog(const ResourceId& name, bool extended, const Token& typeToken)
    {
        SkipMemoryOptions();
        int16_t x = (int16_t)Expression();
        Expect(",");
        int16_t y = (int16_t)Expression();
        Expect(",");
        int16_t cx = (int16_t)Expression();
        Expect(",");
        int16_t cy = (int16_t)Expression();
        uint32_t helpId = 0;
        if (Accept(","))
            helpId = (uint32_t)Expression();
        uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        bool styleGiven = false;
        Style styleExpr;
        uint32_t exStyle = 0;
        std::u16string caption, face;
        bool hasCaption = false, hasFont = false;
        uint16_t points = 0, weight = 400;
        uint8_t italic = 0, charset = 1;
        ResourceId menu, windowClass;
        bool hasMenu = false, hasClass = false;
        while (!AcceptBegin()) {
            Token t = Next();
            if (t.kind == Token::End)
                Fail(t, "missing BEGIN");
            if (IsKeyword(t, "STYLE")) {
                styleExpr = StyleExpression();
                styleGiven = true;
            } else if (IsKeyword(t, "EXSTYLE")) {
                exStyle = StyleExpression().Apply(0);
            } else if (IsKeyword(t, "CAPTION")) {
                if (Peek().kind != Token::String)
                    Fail(Peek(), "expected the caption text");
                caption = Text(Next());
                hasCaption = true;
            } else if (IsKeyword(t, "FONT")) {
                points = (uint16_t)Expression();
                Expect(",");
                if (Peek().kind != Token::String)
                    Fail(Peek(), "expected the font name");
                face = Text(Next());
                hasFont = true;
                if (Accept(",")) {
                    weight = (uint16_t)Expression();
                    if (Accept(",")) {
                        italic = (uint8_t)Expression();
                        if (Accept(","))
                            charset = (uint8_t)Expression();
                    }
                }
            } else if (IsKeyword(t, "MENU")) {
                menu = NameOrId(Next());
                hasMenu = true;
            } else if (IsKeyword(t, "CLASS")) {
                windowClass = NameOrId(Next());
                hasClass = true;
            } else if (IsKeyword(t, "LANGUAGE")) {
                Expression();
                Expect(",");
                Expression();
            } else if (IsKeyword(t, "CHARACTERISTICS") || IsKeyword(t, "VERSION")) {
                Expression();
            } else {
                Fail(t, "unknown dialog statement \"" + t.text + "\"");
            }
        }
        if (styleGiven)
            style = styleExpr.Apply(0);
        if (hasCaption)
            style |= WS_CAPTION;
        if (hasFont)
            style |= DS_SETFONT;
        std::vector<Control> controls;
        while (!IsEnd(Peek())) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "missing END");
            controls.push_back(ControlStatement());
        }
        Next();
        (void)extended;
        (void)typeToken;

        Writer w;
        w.Word(1);
        w.Word(0xFFFF);
        w.Dword(helpId);
        w.Dword(exStyle);
        w.Dword(style);
        w.Word((uint16_t)controls.size());
        w.Word((uint16_t)x);
        w.Word((uint16_t)y);
        w.Word((uint16_t)cx);
        w.Word((uint16_t)cy);
        if (hasMenu) w.Id(menu); else w.Word(0);
        if (hasClass) w.Id(windowClass); else w.Word(0);
        w.String(caption);
        if (hasFont) {
            w.Word(points);
            w.Word(weight);
            w.Byte(italic);
            w.Byte(charset);
            w.String(face);
        }
        for (const Control& c : controls) {
            w.AlignDword();
            w.Dword(c.helpId);
            w.Dword(c.exStyle);
            w.Dword(c.style);
            w.Word((uint16_t)c.x);
            w.Word((uint16_t)c.y);
            w.Word((uint16_t)c.cx);
            w.Word((uint16_t)c.cy);
            w.Dword(c.id);
            w.Id(c.className);
            if (c.hasTextString)
                w.String(c.textString);
            else
                w.Id(c.text);
            w.Word(0);
        }
        Add(ResourceId{true, kRtDialog, {}}, name, std::move(w.bytes));
    }

    Control ControlStatement()
    {
        Token keyword = Next();
        if (keyword.kind != Token::Identifier)
            Fail(keyword, "expected a control statement");
        struct Kind {
            const char* keyword;
            uint16_t classOrdinal;
            uint32_t defaults;
            bool hasText;
            // Bits that hold one value, not flags (the combo box type): a style that gives
            // them replaces the default instead of adding to it.
            uint32_t valueMask = 0;
        };
        static const Kind kKinds[] = {
            {"LTEXT", 0x82, 0x0 | WS_GROUP, true},          {"RTEXT", 0x82, 0x2 | WS_GROUP, true},
            {"CTEXT", 0x82, 0x1 | WS_GROUP, true},          {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, true}, {"PUSHBOX", 0x80, 0xA | WS_TABSTOP, true},
            {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, true},     {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, true},
            {"STATE3", 0x80, 0x5 | WS_TABSTOP, true},       {"AUTO3STATE", 0x80, 0x6 | WS_TABSTOP, true},
            {"RADIOBUTTON", 0x80, 0x4, true},               {"AUTORADIOBUTTON", 0x80, 0x9, true},
            {"GROUPBOX", 0x80, 0x7, true},                  {"EDITTEXT", 0x81, WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", 0x85, 0x1 | WS_TABSTOP, false, 0x3}, {"LISTBOX", 0x83, 0x1 | WS_BORDER, false},
            {"SCROLLBAR", 0x84, 0x0, false},                {"ICON", 0x82, 0x3, true},
        };
        Control c{};
        c.className.isOrdinal = true;
        if (IsKeyword(keyword, "CONTROL")) {
            ReadText(&c);
            Expect(",");
            c.id = (uint32_t)Expression();
            Expect(",");
            Token cls = Next();
            uint16_t ordinal;
            if (cls.kind == Token::String && ClassOrdinal(cls.text, &ordinal)) {
                c.className.ordinal = ordinal;
            } else if (cls.kind == Token::String) {
                c.className.isOrdinal = false;
                c.className.name = cls.text;
            } else {
                Fail(cls, "expected the control class");
            }
            Expect(",");
            Style s = StyleExpression();
            c.style = s.Apply(WS_CHILD | WS_VISIBLE);
            Expect(",");
            Position(&c);
            if (Accept(",")) {
                c.exStyle = StyleExpression().Apply(0);
                if (Accept(","))
                    c.helpId = (uint32_t)Expression();
            }
            return c;
        }
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (IsKeyword(keyword, k.keyword))
                kind = &k;
        if (kind == nullptr)
            Fail(keyword, "unknown control \"" + keyword.text + "\"");
        c.className.ordinal = kind->classOrdinal;
        if (kind->hasText) {
            ReadText(&c);
            Expect(",");
        } else {
            c.hasTextString = true;
        }
        c.id = (uint32_t)Expression();
        Expect(",");
        bool icon = IsKeyword(keyword, "ICON");
        int16_t x = (int16_t)Expression();
        Expect(",");
        int16_t y = (int16_t)Expression();
        c.x = x;
        c.y = y;
        Style s;
        if (icon) {
            if (Accept(",")) {
                c.cx = (int16_t)Expression();
                Expect(",");
                c.cy = (int16_t)Expression();
                if (Accept(","))
                    s = StyleExpression();
            }
        } else {
            Expect(",");
            c.cx = (int16_t)Expression();
            Expect(",");
            c.cy = (int16_t)Expression();
            if (Accept(","))
                s = StyleExpression();
        }
        uint32_t defaults = kind->defaults;
        if (s.set & kind->valueMask)
            defaults &= ~kind->valueMask;
        c.style = s.Apply(WS_CHILD | WS_VISIBLE | defaults);
        if (Accept(",")) {
            c.exStyle = StyleExpression().Apply(0);
            if (Accept(","))
                c.helpId = (uint32_t)Expression();
        }
        return c;
    }

    void ReadText(Control* c)
    {
        Token t = Next();
        if (t.kind == Token::String) {
            c->hasTextString = true;
            c->textString = Text(t);
        } else if (t.kind == Token::Number || t.kind == Token::Identifier) {
            c->text = NameOrId(t);
            c->hasTextString = false;
        } else {
            Fail(t, "expected the control text");
        }
    }

    void Position(Control* c)
    {
        c->x = (int16_t)Expression();
        Expect(",");
        c->y = (int16_t)Expression();
        Expect(",");
        c->cx = (int16_t)Expression();
        Expect(",");
        c->cy = (int16_t)Expression();
    }

    void Menu(const ResourceId& name)
    {
        SkipMemoryOptions();
        ExpectBegin();
        Writer w;
        w.Word(0);
        w.Word(0);
        MenuItems(&w);
        Add(ResourceId{true, kRtMenu, {}}, name, std::move(w.bytes));
    }

    uint16_t MenuOptions()
    {
        uint16_t flags = 0;
        while (Accept(",") || IsKeyword(Peek(), "GRAYED") || IsKeyword(Peek(), "INACTIVE") ||
               IsKeyword(Peek(), "CHECKED") || IsKeyword(Peek(), "MENUBARBREAK") || IsKeyword(Peek(), "MENUBREAK") ||
               IsKeyword(Peek(), "HELP")) {
            const Token& t = Peek();
            if (t.kind != Token::Identifier)
                continue;
            if (IsKeyword(t, "GRAYED")) flags |= 0x0001;
            else if (IsKeyword(t, "INACTIVE")) flags |= 0x0002;
            else if (IsKeyword(t, "CHECKED")) flags |= 0x0008;
            else if (IsKeyword(t, "MENUBARBREAK")) flags |= 0x0020;
            else if (IsKeyword(t, "MENUBREAK")) flags |= 0x0040;
            else if (IsKeyword(t, "HELP")) flags |= 0x4000;
            else return flags;
            Next();
        }
        return flags;
    }

    // Writes the items up to END; the last one carries MF_END.
    void MenuItems(Writer* w)
    {
        struct Pending {
            size_t flagsAt;
            uint16_t flags;
        };
        std::vector<Pending> written;
        while (!IsEnd(Peek())) {
            Token t = Next();
            if (t.kind == Token::End)
                Fail(t, "missing END");
            if (IsKeyword(t, "POPUP")) {
                if (Peek().kind != Token::String)
                    Fail(Peek(), "expected the pop-up text");
                std::u16string text = Text(Next());
                uint16_t flags = (uint16_t)(0x0010 | MenuOptions());
                written.push_back({w->bytes.size(), flags});
                w->Word(flags);
                w->String(text);
                ExpectBegin();
                MenuItems(w);
            } else if (IsKeyword(t, "MENUITEM")) {
                if (IsKeyword(Peek(), "SEPARATOR")) {
                    Next();
                    written.push_back({w->bytes.size(), 0});
                    w->Word(0);
                    w->Word(0);
                    w->Word(0);
                    continue;
                }
                if (Peek().kind != Token::String)
                    Fail(Peek(), "expected the menu item text");
                std::u16string text = Text(Next());
                Expect(",");
                uint16_t id = (uint16_t)Expression();
                uint16_t flags = MenuOptions();
                written.push_back({w->bytes.size(), flags});
                w->Word(flags);
                w->Word(id);
                w->String(text);
            } else {
                Fail(t, "expected MENUITEM or POPUP");
            }
        }
        Token end = Next();
        if (written.empty())
            Fail(end, "empty menu");
        // Mark the last item of this level.
        Pending& last = written.back();
        uint16_t flags = (uint16_t)(last.flags | 0x0080);
        w->bytes[last.flagsAt] = (uint8_t)(flags & 0xFF);
        w->bytes[last.flagsAt + 1] = (uint8_t)(flags >> 8);
    }

    void Icon(const ResourceId& name)
    {
        std::string path = FileArgument();
        std::vector<uint8_t> file = ReadBinary(path, lastFileToken_.file, lastFileToken_.line);
        if (file.size() < 6 || ReadLe16(file, 0) != 0 || ReadLe16(file, 2) != 1)
            Fail(lastFileToken_, "\"" + lastFileToken_.text + "\" is not an icon file");
        uint16_t count = ReadLe16(file, 4);
        if (count == 0 || file.size() < 6 + 16u * count)
            Fail(lastFileToken_, "\"" + lastFileToken_.text + "\" is not an icon file");
        Writer group;
        group.Word(0);
        group.Word(1);
        group.Word(count);
        for (uint16_t i = 0; i < count; ++i) {
            size_t entry = 6 + 16 * i;
            uint32_t size = ReadLe32(file, entry + 8), offset = ReadLe32(file, entry + 12);
            if ((uint64_t)offset + size > file.size())
                Fail(lastFileToken_, "\"" + lastFileToken_.text + "\" is truncated");
            uint16_t id = rc_.nextIconId_++;
            Add(ResourceId{true, kRtIcon, {}}, ResourceId{true, id, {}},
                std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size));
            for (int k = 0; k < 12; ++k)
                group.Byte(file[entry + k]);
            group.Word(id);
        }
        Add(ResourceId{true, kRtGroupIcon, {}}, name, std::move(group.bytes));
    }

    void Bitmap(const ResourceId& name)
    {
        std::string path = FileArgument();
        std::vector<uint8_t> file = ReadBinary(path, lastFileToken_.file, lastFileToken_.line);
        if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M')
            Fail(lastFileToken_, "\"" + lastFileToken_.text + "\" is not a bitmap file");
        Add(ResourceId{true, kRtBitmap, {}}, name, std::vector<uint8_t>(file.begin() + 14, file.end()));
    }

    void Add(ResourceId type, ResourceId name, std::vector<uint8_t> data)
    {
        for (const CompiledResource& r : rc_.resources_)
            if (r.type.isOrdinal == type.isOrdinal && r.type.ordinal == type.ordinal && r.type.name == type.name &&
                r.name.isOrdinal == name.isOrdinal && r.name.ordinal == name.ordinal && r.name.name == name.name)
                Fail(Peek(at_ > 0 ? 0 : 0), "duplicate resource " + (name.isOrdinal ? std::to_string(name.ordinal) : name.name));
        rc_.resources_.push_back(CompiledResource{type, name, std::move(data)});
    }

    ResourceCompiler& rc_;
    std::vector<Token> tokens_;
    size_t at_ = 0;
    std::set<std::string> expanding_;
    Token lastFileToken_{Token::End, "", 0, "", 0};
};

void ResourceCompiler::CompileFile(const std::string& path)
{
    std::vector<Token> tokens;
    Preprocess(path, false, &tokens, 0);
    Parser parser(*this, std::move(tokens));
    parser.Run();
    // The string table blocks, sixteen strings each.
    for (auto& [block, entries] : strings_) {
        Writer w;
        for (uint16_t slot = 0; slot < 16; ++slot) {
            uint16_t id = (uint16_t)((block - 1) * 16 + slot);
            const std::u16string* text = nullptr;
            for (auto& e : entries)
                if (e.first == id)
                    text = &e.second;
            w.Word(text != nullptr ? (uint16_t)text->size() : 0);
            if (text != nullptr)
                for (char16_t c : *text)
                    w.Word((uint16_t)c);
        }
        resources_.push_back(CompiledResource{ResourceId{true, kRtString, {}}, ResourceId{true, block, {}}, std::move(w.bytes)});
    }
    strings_.clear();
}

std::string ResourceCompiler::GenerateCpp(const std::string& scriptName) const
{
    std::ostringstream out;
    out << "// Resources compiled by rc from " << scriptName << "; generated, do not edit.\n";
    out << "#include \"user32/Resources.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < resources_.size(); ++i) {
        out << "alignas(4) const unsigned char kData" << i << "[] = {";
        const auto& data = resources_[i].data;
        for (size_t k = 0; k < data.size(); ++k)
            out << (k % 24 == 0 ? "\n    " : "") << (int)data[k] << ",";
        if (data.empty())
            out << "0";
        out << "\n};\n";
    }
    auto idText = [](const ResourceId& id) {
        if (id.isOrdinal)
            return "MAKEINTRESOURCE(" + std::to_string(id.ordinal) + ")";
        std::string quoted = "\"";
        for (char c : id.name)
            quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return quoted + "\"";
    };
    out << "\nconst ResourceEntry kEntries[] = {\n";
    for (size_t i = 0; i < resources_.size(); ++i)
        out << "    {" << idText(resources_[i].type) << ", " << idText(resources_[i].name) << ", kData" << i << ", "
            << (resources_[i].data.empty() ? 0 : resources_[i].data.size()) << "},\n";
    if (resources_.empty())
        out << "    {nullptr, nullptr, nullptr, 0},\n";
    out << "};\n\n";
    out << "struct Registration {\n    Registration() { RegisterResourceTable(kEntries, " << resources_.size()
        << "); }\n};\nconst Registration kRegistration;\n\n}  // namespace\n";
    return out.str();
}

}  // namespace rc
