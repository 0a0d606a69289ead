// The file types of the open and save dialogs: the filter pairs a program passes
// ("Images\0*.img;*.ifu\0All files\0*.*\0\0") and the matching of names against a
// pattern list, without regard to case, as Windows matches wildcards.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FilterEntry {
    std::string description;  // shown in the file type box
    std::string patterns;     // "*.img;*.ifu"
};

// The pairs up to the empty string that ends them; a description without its pattern is
// dropped. Null gives none.
std::vector<FilterEntry> ParseFilter(const char* filter);

// True when name matches one of the patterns separated by semicolons. "*" stands for any
// run of characters and "?" for one; "*.*" matches every name, a pattern ending in ".*"
// also the name without an extension, and "*." the names without one.
bool MatchesPatterns(const std::string& name, const std::string& patterns);

// True when text holds a wildcard character.
bool HasWildcard(const std::string& text);

}  // namespace platform
