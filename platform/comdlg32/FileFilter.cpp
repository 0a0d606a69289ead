// Filter pairs and wildcard matching for the open and save dialogs.
#include "platform/comdlg32/FileFilter.h"

#include <cctype>
#include <cstring>

namespace platform {
namespace {

char Fold(char c)
{
    return static_cast<char>(tolower(static_cast<unsigned char>(c)));
}

// '*' and '?' against the whole name, without regard to case.
bool Glob(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && Fold(*pattern) == Fold(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    if (pattern.empty())
        return false;
    if (pattern == "*.*" || pattern == "*")
        return true;
    bool hasDot = name.find('.') != std::string::npos;
    if (pattern == "*.")
        return !hasDot;
    if (pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        Glob(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str()))
        return true;
    return Glob(pattern.c_str(), name.c_str());
}

}  // namespace

std::vector<FilterEntry> ParseFilter(const char* filter)
{
    std::vector<FilterEntry> entries;
    if (filter == nullptr)
        return entries;
    for (const char* at = filter; *at != '\0';) {
        FilterEntry entry;
        entry.description = at;
        at += strlen(at) + 1;
        if (*at == '\0')
            break;
        entry.patterns = at;
        at += strlen(at) + 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool MatchesPatterns(const std::string& name, const std::string& patterns)
{
    size_t start = 0;
    for (;;) {
        size_t end = patterns.find(';', start);
        std::string one = Trimmed(
            patterns.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (MatchesPattern(name, one))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

}  // namespace platform
