// Builds the JSON line field by field.
#include "tools/quillonctl/JsonWriter.h"

#include <cstdio>

std::string JsonString(const std::string& value)
{
    std::string out = "\"";
    for (unsigned char c : value) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void JsonWriter::Name(const char* name)
{
    if (!body_.empty())
        body_ += ",";
    body_ += JsonString(name) + ":";
}

JsonWriter& JsonWriter::Field(const char* name, const std::string& value)
{
    Name(name);
    body_ += JsonString(value);
    return *this;
}

JsonWriter& JsonWriter::Field(const char* name, int64_t value)
{
    Name(name);
    body_ += std::to_string(value);
    return *this;
}
