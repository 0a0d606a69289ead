// quillonctl reg query|add|delete|export: reads and changes the registry in the manner
// of the Windows reg tool, so that the program's settings can be seen and set without a
// window. Keys are named with their root: HKCU\Software\Halvorsk\Quillon\Settings.
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/PathArgument.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

const char kUsage[] =
    "reg query KEY [/v NAME | /ve]\n"
    "       quillonctl reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "       quillonctl reg delete KEY [/v NAME | /ve] [/f]\n"
    "       quillonctl reg export KEY FILE\n"
    "  TYPE: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (DATA split at \\0), REG_DWORD,\n"
    "        REG_BINARY (DATA in hex digits)";
const char kNotFound[] =
    "ERROR: The system was unable to find the specified registry key or value.\n";
// How often an enumeration measures a key again when an entry outgrew the room it made
// (another process changed the key meanwhile).
const int kMeasureAttempts = 4;

struct RootName {
    const char* shortName;
    const char* longName;
    HKEY key;
};

const RootName kRoots[] = {
    {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
};

struct KeyName {
    HKEY root = nullptr;
    std::string rootName;  // the long form, as output shows it
    std::string path;      // below the root; empty for the root itself
    std::string Full() const { return path.empty() ? rootName : rootName + "\\" + path; }
};

bool ParseKeyName(const char* text, KeyName* key)
{
    std::string all = text;
    size_t slash = all.find('\\');
    std::string root = all.substr(0, slash);
    for (const RootName& candidate : kRoots) {
        if (strcasecmp(root.c_str(), candidate.shortName) == 0 ||
            strcasecmp(root.c_str(), candidate.longName) == 0) {
            key->root = candidate.key;
            key->rootName = candidate.longName;
            key->path = slash == std::string::npos ? "" : all.substr(slash + 1);
            while (!key->path.empty() && key->path.back() == '\\')
                key->path.pop_back();
            return true;
        }
    }
    return false;
}

struct TypeName {
    DWORD type;
    const char* name;
};

const TypeName kTypes[] = {
    {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
    {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
    {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::string TypeText(DWORD type)
{
    for (const TypeName& entry : kTypes)
        if (entry.type == type)
            return entry.name;
    char text[16];
    snprintf(text, sizeof(text), "0x%X", type);
    return text;
}

// The options after KEY: /v NAME or /ve, /t TYPE, /d DATA, /f.
struct Options {
    bool hasValue = false;
    std::string value;  // empty with /ve: the key's default value
    bool hasType = false;
    std::string type;
    bool hasData = false;
    std::string data;
};

bool ParseOptions(int argc, char** argv, bool allowTypeAndData, Options* options)
{
    for (int i = 0; i < argc; ++i) {
        const char* option = argv[i];
        bool last = i + 1 >= argc;
        if (strcasecmp(option, "/v") == 0 && !last && !options->hasValue) {
            options->hasValue = true;
            options->value = argv[++i];
        } else if (strcasecmp(option, "/ve") == 0 && !options->hasValue) {
            options->hasValue = true;
        } else if (allowTypeAndData && strcasecmp(option, "/t") == 0 && !last) {
            options->hasType = true;
            options->type = argv[++i];
        } else if (allowTypeAndData && strcasecmp(option, "/d") == 0 && !last) {
            options->hasData = true;
            options->data = argv[++i];
        } else if (strcasecmp(option, "/f") == 0) {
            // Nothing is ever asked, so forcing changes nothing.
        } else {
            return false;
        }
    }
    return true;
}

int Failed(LONG error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        fputs(kNotFound, stderr);
        return kExitFailed;
    }
    char text[512] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                        static_cast<DWORD>(error), 0, text, sizeof(text), nullptr))
        snprintf(text, sizeof(text), "Error %ld.\r\n", static_cast<long>(error));
    fprintf(stderr, "ERROR: %s", text);
    size_t length = strlen(text);
    if (length == 0 || text[length - 1] != '\n')
        fputc('\n', stderr);
    return kExitFailed;
}

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

LONG QueryValue(HKEY key, const std::string& name, Value* value)
{
    value->name = name;
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, &value->type, nullptr, &size);
    if (result != ERROR_SUCCESS)
        return result;
    value->data.resize(size);
    result = RegQueryValueExA(key, name.c_str(), nullptr, &value->type, value->data.data(), &size);
    value->data.resize(size);
    return result;
}

// Room for the longest names and data below a key, as RegQueryInfoKeyA reports them.
// Names are counted in UTF-16 characters there; in the 8-bit code page (UTF-8) one
// takes up to three bytes, and the buffers hold a terminator besides.
class EntryRoom {
public:
    LONG Measure(HKEY key)
    {
        DWORD subKeyName = 0, valueName = 0, valueData = 0;
        LONG result = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &subKeyName,
                                       nullptr, nullptr, &valueName, &valueData, nullptr, nullptr);
        if (result != ERROR_SUCCESS)
            return result;
        subKeyName_.resize(subKeyName * 3 + 1);
        valueName_.resize(valueName * 3 + 1);
        valueData_.resize(valueData + 1);  // never empty: a null buffer would ask for the size only
        return ERROR_SUCCESS;
    }

    LONG EnumKey(HKEY key, DWORD index, std::string* name)
    {
        DWORD length = static_cast<DWORD>(subKeyName_.size());
        LONG result = RegEnumKeyExA(key, index, subKeyName_.data(), &length, nullptr, nullptr,
                                    nullptr, nullptr);
        if (result == ERROR_SUCCESS)
            name->assign(subKeyName_.data(), length);
        return result;
    }

    LONG EnumValue(HKEY key, DWORD index, Value* value)
    {
        DWORD length = static_cast<DWORD>(valueName_.size());
        DWORD size = static_cast<DWORD>(valueData_.size());
        LONG result = RegEnumValueA(key, index, valueName_.data(), &length, nullptr, &value->type,
                                    valueData_.data(), &size);
        if (result == ERROR_SUCCESS) {
            value->name.assign(valueName_.data(), length);
            value->data.assign(valueData_.begin(), valueData_.begin() + size);
        }
        return result;
    }

private:
    std::vector<char> subKeyName_;
    std::vector<char> valueName_;
    std::vector<BYTE> valueData_;
};

// Calls next(room, index, &entry) for index 0, 1, ... until ERROR_NO_MORE_ITEMS, and
// measures the key again when an entry does not fit.
template <typename Entry, typename Next>
LONG Enumerate(HKEY key, std::vector<Entry>* entries, Next next)
{
    EntryRoom room;
    LONG result = room.Measure(key);
    int measured = 1;
    for (DWORD index = 0; result == ERROR_SUCCESS;) {
        Entry entry;
        result = next(room, index, &entry);
        if (result == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (result == ERROR_MORE_DATA && measured < kMeasureAttempts) {
            result = room.Measure(key);
            ++measured;
            continue;
        }
        if (result == ERROR_SUCCESS) {
            entries->push_back(entry);
            ++index;
        }
    }
    return result;
}

LONG EnumValues(HKEY key, std::vector<Value>* values)
{
    return Enumerate(key, values, [key](EntryRoom& room, DWORD index, Value* value) {
        return room.EnumValue(key, index, value);
    });
}

LONG EnumKeys(HKEY key, std::vector<std::string>* names)
{
    return Enumerate(key, names, [key](EntryRoom& room, DWORD index, std::string* name) {
        return room.EnumKey(key, index, name);
    });
}

std::string TextUpToZero(const std::vector<BYTE>& data)
{
    size_t end = 0;
    while (end < data.size() && data[end] != 0)
        ++end;
    return std::string(data.begin(), data.begin() + static_cast<long>(end));
}

std::string HexDigits(const std::vector<BYTE>& data)
{
    std::string text;
    char pair[3];
    for (BYTE byte : data) {
        snprintf(pair, sizeof(pair), "%02X", byte);
        text += pair;
    }
    return text;
}

// The data as reg query shows it.
std::string DataText(const Value& value)
{
    char number[24];
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: return TextUpToZero(value.data);
    case REG_DWORD:
        if (value.data.size() != 4)
            break;
        DWORD dword;
        memcpy(&dword, value.data.data(), 4);
        snprintf(number, sizeof(number), "0x%x", dword);
        return number;
    case REG_MULTI_SZ: {
        std::string text;
        size_t start = 0;
        while (start < value.data.size() && value.data[start] != 0) {
            size_t end = start;
            while (end < value.data.size() && value.data[end] != 0)
                ++end;
            if (!text.empty())
                text += "\\0";
            text.append(value.data.begin() + static_cast<long>(start),
                        value.data.begin() + static_cast<long>(end));
            start = end + 1;
        }
        return text;
    }
    default: break;
    }
    return HexDigits(value.data);
}

void PrintValue(const Value& value)
{
    printf("    %s    %s    %s\n", value.name.empty() ? "(Default)" : value.name.c_str(),
           TypeText(value.type).c_str(), DataText(value).c_str());
}

int Query(const KeyName& name, const Options& options)
{
    HKEY key;
    LONG result = RegOpenKeyExA(name.root, name.path.c_str(), 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS)
        return Failed(result);
    std::vector<Value> values;
    std::vector<std::string> subKeys;
    if (options.hasValue) {
        Value value;
        result = QueryValue(key, options.value, &value);
        // Shown with the name as stored, as the listing of all values shows it.
        std::vector<Value> all;
        if (result == ERROR_SUCCESS && EnumValues(key, &all) == ERROR_SUCCESS)
            for (const Value& stored : all)
                if (strcasecmp(stored.name.c_str(), options.value.c_str()) == 0)
                    value.name = stored.name;
        values.push_back(value);
    } else {
        result = EnumValues(key, &values);
        if (result == ERROR_SUCCESS)
            result = EnumKeys(key, &subKeys);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return Failed(result);
    printf("\n%s\n", name.Full().c_str());
    for (const Value& value : values)
        PrintValue(value);
    if (!subKeys.empty())
        printf("\n");
    for (const std::string& subKey : subKeys)
        printf("%s\\%s\n", name.Full().c_str(), subKey.c_str());
    return kExitSuccess;
}

bool ParseHexByte(const char* text, BYTE* byte)
{
    char digits[3] = {text[0], text[1], '\0'};
    char* end = nullptr;
    if (!isxdigit(static_cast<unsigned char>(digits[0])) ||
        !isxdigit(static_cast<unsigned char>(digits[1])))
        return false;
    *byte = static_cast<BYTE>(strtoul(digits, &end, 16));
    return true;
}

// The bytes reg add stores for a type and its DATA text; false when DATA does not fit.
bool EncodeData(DWORD type, const std::string& text, std::vector<BYTE>* data)
{
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        data->assign(text.begin(), text.end());
        data->push_back(0);
        return true;
    case REG_MULTI_SZ: {
        data->clear();
        if (text.empty())
            return true;  // no strings: an empty value, as the program writes one
        size_t start = 0;
        for (;;) {
            size_t separator = text.find("\\0", start);
            std::string part = text.substr(start, separator - start);
            data->insert(data->end(), part.begin(), part.end());
            data->push_back(0);
            if (separator == std::string::npos)
                break;
            start = separator + 2;
        }
        data->push_back(0);
        return true;
    }
    case REG_DWORD: {
        if (text.empty() || text[0] == '-')
            return false;
        char* end = nullptr;
        errno = 0;
        unsigned long long value = strtoull(text.c_str(), &end, 0);
        if (*end || errno || value > 0xFFFFFFFFull)
            return false;
        DWORD dword = static_cast<DWORD>(value);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&dword);
        data->assign(bytes, bytes + 4);
        return true;
    }
    case REG_BINARY:
        if (text.size() % 2)
            return false;
        data->clear();
        for (size_t i = 0; i < text.size(); i += 2) {
            BYTE byte;
            if (!ParseHexByte(text.c_str() + i, &byte))
                return false;
            data->push_back(byte);
        }
        return true;
    default: return false;
    }
}

bool ParseAddType(const std::string& text, DWORD* type)
{
    for (DWORD candidate : {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY})
        if (strcasecmp(text.c_str(), TypeText(candidate).c_str()) == 0) {
            *type = candidate;
            return true;
        }
    return false;
}

int Add(const KeyName& name, const Options& options)
{
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
    if ((options.hasType || options.hasData) && !options.hasValue)
        return Usage(kUsage);
    if (options.hasType && !ParseAddType(options.type, &type)) {
        fprintf(stderr, "quillonctl reg: unknown type '%s'\n", options.type.c_str());
        return Usage(kUsage);
    }
    if (options.hasValue && !EncodeData(type, options.data, &data)) {
        fprintf(stderr, "quillonctl reg: '%s' is not valid %s data\n", options.data.c_str(),
                TypeText(type).c_str());
        return Usage(kUsage);
    }
    HKEY key;
    LONG result = RegCreateKeyExA(name.root, name.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return Failed(result);
    if (options.hasValue)
        result = RegSetValueExA(key, options.value.c_str(), 0, type, data.data(),
                                static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return Failed(result);
    fprintf(stderr, "The operation completed successfully.\n");
    return kExitSuccess;
}

// Deletes path below root with all its sub-keys, deepest first.
LONG DeleteTree(HKEY root, const std::string& path)
{
    HKEY key;
    LONG result = RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (result != ERROR_SUCCESS)
        return result;
    std::vector<std::string> subKeys;
    result = EnumKeys(key, &subKeys);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return result;
    for (const std::string& subKey : subKeys) {
        result = DeleteTree(root, path + "\\" + subKey);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return RegDeleteKeyA(root, path.c_str());
}

int Delete(const KeyName& name, const Options& options)
{
    LONG result;
    if (options.hasValue) {
        HKEY key;
        result = RegOpenKeyExA(name.root, name.path.c_str(), 0, KEY_SET_VALUE, &key);
        if (result == ERROR_SUCCESS) {
            result = RegDeleteValueA(key, options.value.c_str());
            RegCloseKey(key);
        }
    } else if (name.path.empty()) {
        result = ERROR_ACCESS_DENIED;  // a root key cannot be deleted
    } else {
        result = DeleteTree(name.root, name.path);
    }
    if (result != ERROR_SUCCESS)
        return Failed(result);
    fprintf(stderr, "The operation completed successfully.\n");
    return kExitSuccess;
}

// The .reg text of REGEDIT4: 8-bit, CRLF lines, long hex lists continued with a
// backslash. Value names stand in quotes, with \" and \\ escapes; key names stand in
// brackets, which have no escapes (a section line ends at its last bracket, so brackets
// inside a name are kept). Neither can hold a line break: it would end the line and let
// the rest of the name start a section or value of its own, so such names are refused.
class RegText {
public:
    RegText() { text_ = "REGEDIT4\r\n"; }
    const std::string& Text() const { return text_; }

    static bool CanCarry(const std::string& name)
    {
        return name.find_first_of("\r\n") == std::string::npos;
    }

    void Key(const std::string& name) { text_ += "\r\n[" + name + "]\r\n"; }

    void Value(const ::Value& value)
    {
        std::string line = value.name.empty() ? "@=" : Quoted(value.name) + "=";
        if (value.type == REG_SZ && IsPlainText(value.data)) {
            line += Quoted(std::string(value.data.begin(), value.data.end() - 1));
        } else if (value.type == REG_DWORD && value.data.size() == 4) {
            DWORD dword;
            memcpy(&dword, value.data.data(), 4);
            char number[16];
            snprintf(number, sizeof(number), "dword:%08x", dword);
            line += number;
        } else {
            line += HexList(line.size(), value);
        }
        text_ += line + "\r\n";
    }

private:
    // Text that a quoted string keeps exactly: one final zero, no other zero, no line break.
    static bool IsPlainText(const std::vector<BYTE>& data)
    {
        if (data.empty() || data.back() != 0)
            return false;
        for (size_t i = 0; i + 1 < data.size(); ++i)
            if (data[i] == 0 || data[i] == '\r' || data[i] == '\n')
                return false;
        return true;
    }

    static std::string Quoted(const std::string& text)
    {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '\\' || c == '"')
                quoted += '\\';
            quoted += c;
        }
        return quoted + "\"";
    }

    static std::string HexList(size_t column, const ::Value& value)
    {
        char prefix[16];
        if (value.type == REG_BINARY)
            snprintf(prefix, sizeof(prefix), "hex:");
        else
            snprintf(prefix, sizeof(prefix), "hex(%x):", value.type);
        std::string list = prefix;
        column += list.size();
        for (size_t i = 0; i < value.data.size(); ++i) {
            char pair[4];
            snprintf(pair, sizeof(pair), "%02x", value.data[i]);
            list += pair;
            column += 2;
            if (i + 1 < value.data.size()) {
                list += ',';
                ++column;
                if (column > 76) {
                    list += "\\\r\n  ";
                    column = 2;
                }
            }
        }
        return list;
    }

    std::string text_;
};

// A name for a message: control characters shown as escapes, so that the message is one
// line and shows where the line break is.
std::string Shown(const std::string& name)
{
    std::string shown = "\"";
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

// Appends the key at path and its sub-keys to text. A name the text cannot carry stops
// the export: *refusal then says which, and the result is ERROR_INVALID_NAME.
LONG ExportKey(HKEY root, const std::string& rootName, const std::string& path, RegText* text,
               std::string* refusal)
{
    std::string fullName = path.empty() ? rootName : rootName + "\\" + path;
    if (!RegText::CanCarry(fullName)) {
        *refusal = "the key " + Shown(fullName);
        return ERROR_INVALID_NAME;
    }
    HKEY key;
    LONG result = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS)
        return result;
    std::vector<Value> values;
    std::vector<std::string> subKeys;
    result = EnumValues(key, &values);
    if (result == ERROR_SUCCESS)
        result = EnumKeys(key, &subKeys);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return result;
    text->Key(fullName);
    for (const Value& value : values) {
        if (!RegText::CanCarry(value.name)) {
            *refusal = "the value " + Shown(value.name) + " of " + Shown(fullName);
            return ERROR_INVALID_NAME;
        }
        text->Value(value);
    }
    for (const std::string& subKey : subKeys) {
        result =
            ExportKey(root, rootName, path.empty() ? subKey : path + "\\" + subKey, text, refusal);
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

// Writes the whole text, or removes what a failed write left.
LONG WriteRegFile(const std::string& path, const std::string& body)
{
    HANDLE output = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return static_cast<LONG>(GetLastError());
    DWORD written = 0;
    BOOL ok = WriteFile(output, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    DWORD error = !ok ? GetLastError() : written != body.size() ? ERROR_WRITE_FAULT : ERROR_SUCCESS;
    CloseHandle(output);
    if (error != ERROR_SUCCESS)
        DeleteFileA(path.c_str());
    return static_cast<LONG>(error);
}

int Export(const KeyName& name, const char* file)
{
    RegText text;
    std::string refusal;
    LONG result = ExportKey(name.root, name.rootName, name.path, &text, &refusal);
    if (!refusal.empty()) {
        fprintf(stderr,
                "ERROR: Cannot export %s: its name holds a line break, which a .reg file cannot "
                "carry. Nothing was written.\n",
                refusal.c_str());
        return kExitFailed;
    }
    if (result != ERROR_SUCCESS)
        return Failed(result);
    result = WriteRegFile(WindowsPathArgument(file), text.Text() + "\r\n");
    if (result != ERROR_SUCCESS)
        return Failed(result);
    fprintf(stderr, "The operation completed successfully.\n");
    return kExitSuccess;
}

}  // namespace

int RunReg(int argc, char** argv)
{
    if (argc < 2)
        return Usage(kUsage);
    const char* operation = argv[0];
    KeyName name;
    if (!ParseKeyName(argv[1], &name)) {
        fprintf(stderr, "ERROR: Invalid key name.\n");
        return Usage(kUsage);
    }
    Options options;
    if (strcasecmp(operation, "export") == 0)
        return argc == 3 ? Export(name, argv[2]) : Usage(kUsage);
    bool isAdd = strcasecmp(operation, "add") == 0;
    if (!ParseOptions(argc - 2, argv + 2, isAdd, &options))
        return Usage(kUsage);
    if (strcasecmp(operation, "query") == 0)
        return Query(name, options);
    if (isAdd)
        return Add(name, options);
    if (strcasecmp(operation, "delete") == 0)
        return Delete(name, options);
    return Usage(kUsage);
}
