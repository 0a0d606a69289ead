// Reads scripts and their includes line by line, applies the directives and tokenizes the
// active lines (see Preprocessor.h).
#include "tools/rc/Preprocessor.h"

#include "tools/rc/Resource.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace rc::detail {
namespace {

constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxMacroChain = 32;

bool IsSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}
bool IsNameChar(char c)
{
    return isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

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

bool IsHeader(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return ext == ".h" || ext == ".hpp" || ext == ".hh";
}

// The file's text without a UTF-8 byte-order mark.
std::string ReadSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CompileError(path, 1, "cannot open file");
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string source = buffer.str();
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0)
        source.erase(0, 3);
    return source;
}

bool EndsWithContinuation(const std::string& raw)
{
    if (raw.empty())
        return false;
    if (raw.back() == '\\')
        return true;
    return raw.back() == '\r' && raw.size() > 1 && raw[raw.size() - 2] == '\\';
}

// Reads a line with its backslash continuations joined and without its CR; *lineNumber
// counts every physical line read.
bool ReadLogicalLine(std::istream& lines, int* lineNumber, std::string* text)
{
    if (!std::getline(lines, *text))
        return false;
    ++*lineNumber;
    while (EndsWithContinuation(*text)) {
        if (text->back() == '\r')
            text->pop_back();
        text->pop_back();
        std::string next;
        if (!std::getline(lines, next))
            break;
        ++*lineNumber;
        *text += next;
    }
    if (!text->empty() && text->back() == '\r')
        text->pop_back();
    return true;
}

// Removes // and /* */ comments outside strings; *inComment carries a block comment over
// to the next line.
std::string StripComments(const std::string& raw, bool* inComment)
{
    std::string line;
    bool inString = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (*inComment) {
            if (raw.compare(i, 2, "*/") == 0) {
                *inComment = false;
                ++i;
            }
            continue;
        }
        if (!inString && raw.compare(i, 2, "//") == 0)
            break;
        if (!inString && raw.compare(i, 2, "/*") == 0) {
            *inComment = true;
            ++i;
            continue;
        }
        if (raw[i] == '"')
            inString = !inString;
        line += raw[i];
    }
    return line;
}

std::string TrimLeft(const std::string& s)
{
    size_t start = s.find_first_not_of(" \t");
    return start == std::string::npos ? "" : s.substr(start);
}

// Evaluates an #if condition: numbers, defined(X) and defined X, !, ==, !=, && and || and
// parentheses. A macro stands for the number its text starts with; an unknown name is 0.
class Condition {
public:
    Condition(const std::string& expression, const std::map<std::string, std::string>& macros,
              const std::string& file, int line)
        : text_(expression), macros_(macros), file_(file), line_(line)
    {
    }

    long Evaluate() { return Or(); }

private:
    [[noreturn]] void Fail() const { throw CompileError(file_, line_, "bad #if expression"); }
    void SkipSpace()
    {
        while (at_ < text_.size() && IsSpace(text_[at_]))
            ++at_;
    }
    bool Accept(const char* op)
    {
        SkipSpace();
        if (text_.compare(at_, 2, op) != 0)
            return false;
        at_ += 2;
        return true;
    }
    std::string ReadName()
    {
        size_t start = at_;
        while (at_ < text_.size() && IsNameChar(text_[at_]))
            ++at_;
        return text_.substr(start, at_ - start);
    }

    // Both sides are evaluated, so an error on the right is reported either way.
    long Or()
    {
        long value = And();
        while (Accept("||")) {
            long right = And();
            value = value || right;
        }
        return value;
    }
    long And()
    {
        long value = Compare();
        while (Accept("&&")) {
            long right = Compare();
            value = value && right;
        }
        return value;
    }
    long Compare()
    {
        long left = Primary();
        if (Accept("=="))
            return left == Primary();
        if (Accept("!="))
            return left != Primary();
        return left;
    }
    long Primary()
    {
        SkipSpace();
        if (at_ >= text_.size())
            Fail();
        if (text_[at_] == '!') {
            ++at_;
            return !Primary();
        }
        if (text_[at_] == '(') {
            ++at_;
            long value = Or();
            SkipSpace();
            if (at_ < text_.size() && text_[at_] == ')')
                ++at_;
            return value;
        }
        if (isdigit(static_cast<unsigned char>(text_[at_])))
            return Number();
        std::string name = ReadName();
        if (name.empty())
            Fail();
        if (name == "defined")
            return Defined();
        auto found = macros_.find(name);
        return found == macros_.end()
                   ? 0
                   : static_cast<long>(strtoull(found->second.c_str(), nullptr, 0));
    }
    long Number()
    {
        char* end = nullptr;
        long value = static_cast<long>(strtoull(text_.c_str() + at_, &end, 0));
        at_ = end - text_.c_str();
        while (at_ < text_.size() && isalpha(static_cast<unsigned char>(text_[at_])))
            ++at_;  // a suffix
        return value;
    }
    long Defined()
    {
        SkipSpace();
        bool paren = at_ < text_.size() && text_[at_] == '(';
        if (paren)
            ++at_;
        SkipSpace();
        std::string macro = ReadName();
        SkipSpace();
        if (paren && at_ < text_.size() && text_[at_] == ')')
            ++at_;
        return macros_.count(macro) ? 1 : 0;
    }

    const std::string& text_;
    const std::map<std::string, std::string>& macros_;
    const std::string& file_;
    int line_;
    size_t at_ = 0;
};

}  // namespace

// "#name rest", with the file and line its errors name.
struct Preprocessor::Directive {
    std::string name;
    std::string rest;  // trimmed
    std::string file;
    int line;

    [[noreturn]] void Fail(const std::string& message) const
    {
        throw CompileError(file, line, message);
    }

    // Splits the text after '#'; false when no directive name follows it.
    bool Split(const std::string& text)
    {
        size_t nameStart = text.find_first_not_of(" \t");
        if (nameStart == std::string::npos)
            return false;
        size_t nameEnd = text.find_first_of(" \t(", nameStart);
        name = text.substr(nameStart,
                           nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart);
        rest = nameEnd == std::string::npos ? "" : TrimLeft(text.substr(nameEnd));
        while (!rest.empty() && IsSpace(rest.back()))
            rest.pop_back();
        return true;
    }
};

// The open conditionals of one file: each level says whether its lines are active and
// whether one of its branches was taken already.
class Preprocessor::Conditionals {
public:
    bool Active() const { return levels_.empty() || levels_.back().active; }

    // Applies #if, #ifdef, #ifndef, #elif, #else and #endif; false for other directives.
    bool Apply(const Directive& d, const std::map<std::string, std::string>& macros)
    {
        if (d.name == "ifdef" || d.name == "ifndef") {
            bool defined = macros.count(d.rest) != 0;
            Open(d.name == "ifdef" ? defined : !defined);
        } else if (d.name == "if") {
            Open(Active() && Condition(d.rest, macros, d.file, d.line).Evaluate() != 0);
        } else if (d.name == "elif") {
            Level& level = Innermost(d, "#elif without #if");
            bool taken = !level.taken && level.parentActive &&
                         Condition(d.rest, macros, d.file, d.line).Evaluate() != 0;
            level.active = taken;
            level.taken = level.taken || taken;
        } else if (d.name == "else") {
            Level& level = Innermost(d, "#else without #if");
            level.active = level.parentActive && !level.taken;
            level.taken = true;
        } else if (d.name == "endif") {
            Innermost(d, "#endif without #if");
            levels_.pop_back();
        } else {
            return false;
        }
        return true;
    }

    void CheckClosed(const std::string& file, int lastLine) const
    {
        if (!levels_.empty())
            throw CompileError(file, lastLine, "missing #endif");
    }

private:
    struct Level {
        bool active;
        bool taken;
        bool parentActive;
    };

    void Open(bool condition) { levels_.push_back({Active() && condition, condition, Active()}); }
    Level& Innermost(const Directive& d, const char* unmatched)
    {
        if (levels_.empty())
            d.Fail(unmatched);
        return levels_.back();
    }

    std::vector<Level> levels_;
};

Preprocessor::Preprocessor(std::vector<std::string> includeDirs)
    : includeDirs_(std::move(includeDirs))
{
}

void Preprocessor::Run(const std::string& path, std::vector<Token>* out)
{
    ReadFile(path, false, out, 0);
}

std::string Preprocessor::FindInclude(const std::string& name, const std::string& from,
                                      bool angled) const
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

bool Preprocessor::NumericValue(const std::string& name, long* value) const
{
    std::string current = name;
    for (int depth = 0; depth < kMaxMacroChain; ++depth) {
        auto found = macros_.find(current);
        if (found == macros_.end())
            return false;
        std::string text = found->second;
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char c) { return c == '(' || c == ')' || IsSpace(c); }),
                   text.end());
        if (text.empty())
            return false;
        char* end = nullptr;
        // Parsed unsigned, so 0x80000000L (WS_POPUP) keeps its bits where long has 32.
        long parsed = static_cast<long>(strtoull(text.c_str(), &end, 0));
        if (end != text.c_str()) {
            while (*end == 'L' || *end == 'l' || *end == 'U' || *end == 'u')
                ++end;
            if (*end == '\0') {
                *value = parsed;
                return true;
            }
        }
        current = text;  // another macro's name, perhaps
    }
    return false;
}

const std::string* Preprocessor::Replacement(const std::string& name) const
{
    auto found = macros_.find(name);
    return found == macros_.end() ? nullptr : &found->second;
}

void Preprocessor::ReadFile(const std::string& path, bool headerOnly, std::vector<Token>* out,
                            int depth)
{
    if (depth > kMaxIncludeDepth)
        throw CompileError(path, 1, "#include nested too deeply");
    std::istringstream lines(ReadSource(path));
    Conditionals conditionals;
    std::string raw;
    int lineNumber = 0;
    bool inComment = false;
    for (;;) {
        int startLine = lineNumber + 1;
        if (!ReadLogicalLine(lines, &lineNumber, &raw))
            break;
        std::string line = StripComments(raw, &inComment);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if (line[first] == '#') {
            Directive directive{"", "", path, startLine};
            if (!directive.Split(line.substr(first + 1)) ||
                conditionals.Apply(directive, macros_) || !conditionals.Active())
                continue;
            if (directive.name == "define")
                Define(directive);
            else if (directive.name == "undef")
                macros_.erase(directive.rest);
            else if (directive.name == "include")
                Include(directive, headerOnly, out, depth);
            else if (directive.name == "error")
                directive.Fail("#error " + directive.rest);
            else if (directive.name != "pragma" && directive.name != "line")
                directive.Fail("unknown directive #" + directive.name);
            continue;
        }
        if (conditionals.Active() && !headerOnly)
            Tokenize(line, path, startLine, out);
    }
    conditionals.CheckClosed(path, lineNumber);
}

void Preprocessor::Define(const Directive& directive)
{
    const std::string& rest = directive.rest;
    size_t end = 0;
    while (end < rest.size() && IsNameChar(rest[end]))
        ++end;
    std::string macro = rest.substr(0, end);
    if (macro.empty())
        directive.Fail("#define without a name");
    if (end < rest.size() && rest[end] == '(')
        return;  // a function-like macro
    macros_[macro] = TrimLeft(rest.substr(end));
}

void Preprocessor::Include(const Directive& directive, bool headerOnly, std::vector<Token>* out,
                           int depth)
{
    const std::string& rest = directive.rest;
    bool angled = !rest.empty() && rest[0] == '<';
    if (rest.size() < 2 || (rest[0] != '"' && rest[0] != '<'))
        directive.Fail("bad #include");
    size_t close = rest.find(angled ? '>' : '"', 1);
    if (close == std::string::npos)
        directive.Fail("bad #include");
    std::string name = rest.substr(1, close - 1);
    std::string found = FindInclude(name, directive.file, angled);
    if (found.empty()) {
        if (angled)
            return;  // the headers of a C library hold nothing a script uses
        directive.Fail("cannot find include file \"" + name + "\"");
    }
    ReadFile(found, headerOnly || IsHeader(found), out, depth + 1);
}

}  // namespace rc::detail
