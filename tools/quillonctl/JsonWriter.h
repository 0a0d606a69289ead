// A one-line JSON object writer for command results.
#pragma once

#include <cstdint>
#include <string>

class JsonWriter {
public:
    JsonWriter& Field(const char* name, const std::string& value);
    JsonWriter& Field(const char* name, int64_t value);
    std::string Line() const { return "{" + body_ + "}"; }

private:
    void Name(const char* name);
    std::string body_;
};

// value as a JSON string literal (quotes, backslashes and control characters escaped).
std::string JsonString(const std::string& value);
