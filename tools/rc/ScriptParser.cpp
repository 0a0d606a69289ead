// Parses resource statements and their expressions into resources (see ScriptParser.h).
#include "tools/rc/ScriptParser.h"

#include "tools/rc/ResourceWriter.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <strings.h>

namespace rc::detail {
namespace {

// The system control classes by the ordinal a dialog template names them with.
constexpr uint16_t kButtonClass = 0x0080;
constexpr uint16_t kEditClass = 0x0081;
constexpr uint16_t kStaticClass = 0x0082;
constexpr uint16_t kListBoxClass = 0x0083;
constexpr uint16_t kScrollBarClass = 0x0084;
constexpr uint16_t kComboBoxClass = 0x0085;

// The class library's dialog initialisation data (the framework's RT_DLGINIT).
constexpr uint16_t kDialogInitType = 240;

constexpr uint32_t kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr uint32_t kControlStyle = WS_CHILD | WS_VISIBLE;

// A control statement: its class, the styles it implies, whether a text comes first,
// whether the size may be left out (an icon takes its image's size), and the style bits
// that hold one value rather than flags (the combo box type): a style that gives them
// replaces the default instead of adding to it.
struct ControlKind {
    const char* keyword;
    uint16_t classOrdinal;
    uint32_t defaults;
    bool hasText;
    bool sizeOptional;
    uint32_t valueMask = 0;
};

const ControlKind kControlKinds[] = {
    {"LTEXT", kStaticClass, SS_LEFT | WS_GROUP, true, false},
    {"RTEXT", kStaticClass, SS_RIGHT | WS_GROUP, true, false},
    {"CTEXT", kStaticClass, SS_CENTER | WS_GROUP, true, false},
    {"PUSHBUTTON", kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, true, false},
    {"DEFPUSHBUTTON", kButtonClass, BS_DEFPUSHBUTTON | WS_TABSTOP, true, false},
    {"PUSHBOX", kButtonClass, BS_PUSHBOX | WS_TABSTOP, true, false},
    {"CHECKBOX", kButtonClass, BS_CHECKBOX | WS_TABSTOP, true, false},
    {"AUTOCHECKBOX", kButtonClass, BS_AUTOCHECKBOX | WS_TABSTOP, true, false},
    {"STATE3", kButtonClass, BS_3STATE | WS_TABSTOP, true, false},
    {"AUTO3STATE", kButtonClass, BS_AUTO3STATE | WS_TABSTOP, true, false},
    {"RADIOBUTTON", kButtonClass, BS_RADIOBUTTON, true, false},
    {"AUTORADIOBUTTON", kButtonClass, BS_AUTORADIOBUTTON, true, false},
    {"GROUPBOX", kButtonClass, BS_GROUPBOX, true, false},
    {"EDITTEXT", kEditClass, ES_LEFT | WS_BORDER | WS_TABSTOP, false, false},
    {"COMBOBOX", kComboBoxClass, CBS_SIMPLE | WS_TABSTOP, false, false, 0x3},
    {"LISTBOX", kListBoxClass, LBS_NOTIFY | WS_BORDER, false, false},
    {"SCROLLBAR", kScrollBarClass, SBS_HORZ, false, false},
    {"ICON", kStaticClass, SS_ICON, true, true},
};

// The class names CONTROL statements may give for a system class.
const std::pair<const char*, uint16_t> kClassNames[] = {
    {"BUTTON", kButtonClass},   {"EDIT", kEditClass},           {"STATIC", kStaticClass},
    {"LISTBOX", kListBoxClass}, {"SCROLLBAR", kScrollBarClass}, {"COMBOBOX", kComboBoxClass},
};

const std::pair<const char*, uint16_t> kMenuOptions[] = {
    {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},
    {"CHECKED", MF_CHECKED},     {"MENUBARBREAK", MF_MENUBARBREAK},
    {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP},
};

// Load and memory options of 16-bit Windows that scripts still carry; they mean nothing.
const char* const kMemoryOptions[] = {"DISCARDABLE", "MOVEABLE", "PURE",   "PRELOAD",  "LOADONCALL",
                                      "FIXED",       "IMPURE",   "SHARED", "NONSHARED"};

// Resource statements whose block is read over and dropped.
const char* const kSkippedBlocks[] = {"TEXTINCLUDE",  "DESIGNINFO", "VERSIONINFO",
                                      "ACCELERATORS", "TOOLBAR",    "AFX_DIALOG_LAYOUT",
                                      "MENUEX"};

ResourceId Ordinal(uint16_t ordinal)
{
    return ResourceId{true, ordinal, {}};
}

ResourceId TypeOrdinal(LPCSTR type)
{
    return Ordinal(static_cast<uint16_t>(reinterpret_cast<ULONG_PTR>(type)));
}

std::string IdText(const ResourceId& id)
{
    return id.isOrdinal ? std::to_string(id.ordinal) : id.name;
}

// A style: bits to set and, after NOT, bits to clear from the statement's defaults.
struct Style {
    uint32_t set = 0;
    uint32_t clear = 0;
    uint32_t Apply(uint32_t defaults) const { return (defaults | set) & ~clear; }
};

class ScriptParser {
public:
    ScriptParser(std::vector<Token> tokens, const Preprocessor& preprocessor, ParsedResources* out)
        : tokens_(std::move(tokens)), preprocessor_(preprocessor), out_(out)
    {
        Token end{Token::End, "", 0, tokens_.empty() ? std::string("?") : tokens_.back().file,
                  tokens_.empty() ? 1 : tokens_.back().line};
        tokens_.push_back(end);
    }

    void Run()
    {
        while (Peek().kind != Token::End)
            Statement();
        AddStringBlocks();
    }

private:
    // The token stream ---------------------------------------------------------------------

    const Token& Peek() const { return tokens_[std::min(at_, tokens_.size() - 1)]; }
    Token Next()
    {
        Token t = Peek();
        if (at_ < tokens_.size() - 1)
            ++at_;
        return t;
    }
    [[noreturn]] void Fail(const Token& t, const std::string& message) const
    {
        throw CompileError(t.file, t.line, message);
    }
    static bool IsKeyword(const Token& t, const char* word)
    {
        return t.kind == Token::Identifier && strcasecmp(t.text.c_str(), word) == 0;
    }
    static bool IsPunct(const Token& t, const char* punct)
    {
        return t.kind == Token::Punct && t.text == punct;
    }
    bool Accept(const char* punct)
    {
        if (!IsPunct(Peek(), punct))
            return false;
        Next();
        return true;
    }
    void Expect(const char* punct)
    {
        if (!Accept(punct))
            Fail(Peek(), std::string("expected '") + punct + "'");
    }
    bool AcceptBegin()
    {
        if (!IsKeyword(Peek(), "BEGIN") && !IsPunct(Peek(), "{"))
            return false;
        Next();
        return true;
    }
    void ExpectBegin()
    {
        if (!AcceptBegin())
            Fail(Peek(), "expected BEGIN");
    }
    static bool IsEnd(const Token& t) { return IsKeyword(t, "END") || IsPunct(t, "}"); }

    // Values -------------------------------------------------------------------------------

    // A macro's value: a number, or else its text parsed as an expression over other macros.
    long SymbolValue(const Token& t)
    {
        long value;
        if (preprocessor_.NumericValue(t.text, &value))
            return value;
        const std::string* replacement = preprocessor_.Replacement(t.text);
        if (replacement == nullptr || expanding_.count(t.text) != 0)
            Fail(t, "undefined symbol \"" + t.text + "\"");
        std::vector<Token> inner;
        Tokenize(*replacement, t.file, t.line, &inner);
        expanding_.insert(t.text);
        ScriptParser sub(std::move(inner), preprocessor_, out_);
        sub.expanding_ = expanding_;
        value = sub.Expression();
        expanding_.erase(t.text);
        return value;
    }

    long Unary()
    {
        const Token& t = Peek();
        if (IsPunct(t, "~")) {
            Next();
            return ~Unary();
        }
        if (IsPunct(t, "-")) {
            Next();
            return -Unary();
        }
        if (IsPunct(t, "(")) {
            Next();
            long value = Expression();
            Expect(")");
            return value;
        }
        if (t.kind == Token::Number)
            return Next().value;
        if (t.kind == Token::Identifier && !IsKeyword(t, "NOT"))
            return SymbolValue(Next());
        Fail(t, "expected a number");
    }

    // Binary operators apply from left to right, without precedence.
    long Expression()
    {
        long value = Unary();
        for (;;) {
            if (Accept("|"))
                value |= Unary();
            else if (Accept("+"))
                value += Unary();
            else if (Accept("-"))
                value -= Unary();
            else if (Accept("&"))
                value &= Unary();
            else if (Accept("*"))
                value *= Unary();
            else
                return value;
        }
    }

    Style StyleExpression()
    {
        Style style;
        do {
            if (IsKeyword(Peek(), "NOT")) {
                Next();
                style.clear |= static_cast<uint32_t>(Unary());
            } else {
                style.set |= static_cast<uint32_t>(Unary());
            }
        } while (Accept("|"));
        return style;
    }

    // A number or a numeric macro is an ordinal; another name is a name in capitals.
    ResourceId NameOrId(const Token& t)
    {
        ResourceId id;
        long value;
        if (t.kind == Token::Number) {
            id.ordinal = static_cast<uint16_t>(t.value);
        } else if (t.kind == Token::Identifier && preprocessor_.NumericValue(t.text, &value)) {
            id.ordinal = static_cast<uint16_t>(value);
        } else if (t.kind == Token::Identifier || t.kind == Token::String) {
            id.isOrdinal = false;
            id.name = t.text;
            for (char& c : id.name)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        } else {
            Fail(t, "expected a resource name");
        }
        return id;
    }

    std::u16string Text(const Token& t) { return Utf8ToUtf16(t.text, t.file, t.line); }

    std::u16string StringArgument(const char* missing)
    {
        if (Peek().kind != Token::String)
            Fail(Peek(), missing);
        return Text(Next());
    }

    void ReadRect(int16_t* x, int16_t* y, int16_t* cx, int16_t* cy)
    {
        *x = static_cast<int16_t>(Expression());
        Expect(",");
        *y = static_cast<int16_t>(Expression());
        Expect(",");
        *cx = static_cast<int16_t>(Expression());
        Expect(",");
        *cy = static_cast<int16_t>(Expression());
    }

    // LANGUAGE's primary and sublanguage; they select nothing here.
    void LanguageArguments()
    {
        Expression();
        Expect(",");
        Expression();
    }

    void SkipMemoryOptions()
    {
        for (;;) {
            bool skipped = false;
            for (const char* option : kMemoryOptions)
                if (IsKeyword(Peek(), option)) {
                    Next();
                    skipped = true;
                }
            if (!skipped)
                return;
        }
    }

    // Statements ---------------------------------------------------------------------------

    void Statement()
    {
        if (IsKeyword(Peek(), "LANGUAGE")) {
            Next();
            LanguageArguments();
            return;
        }
        if (IsKeyword(Peek(), "STRINGTABLE")) {
            Next();
            StringTable();
            return;
        }
        Token nameToken = Next();
        if (nameToken.kind != Token::Identifier && nameToken.kind != Token::Number &&
            nameToken.kind != Token::String)
            Fail(nameToken, "expected a resource statement");
        Token type = Next();
        if (type.kind != Token::Identifier && type.kind != Token::Number)
            Fail(type, "expected a resource type after \"" + nameToken.text + "\"");
        ResourceId name = NameOrId(nameToken);
        if (IsKeyword(type, "DIALOGEX") || IsKeyword(type, "DIALOG"))
            Dialog(name);
        else if (IsKeyword(type, "MENU"))
            Menu(name);
        else if (IsKeyword(type, "ICON"))
            Icon(name);
        else if (IsKeyword(type, "BITMAP"))
            Bitmap(name);
        else if (IsKeyword(type, "DLGINIT"))
            RawData(Ordinal(kDialogInitType), name);
        else if (IsSkippedBlock(type))
            SkipBlock();
        else if (Peek().kind == Token::String || IsKeyword(Peek(), "DISCARDABLE"))
            SkipFileResource();
        else
            Fail(type, "unknown resource type \"" + type.text + "\"");
    }

    static bool IsSkippedBlock(const Token& type)
    {
        return std::any_of(std::begin(kSkippedBlocks), std::end(kSkippedBlocks),
                           [&](const char* word) { return IsKeyword(type, word); });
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

    // BEGIN value [,] value ... END: numbers are 16-bit words (32-bit with an L suffix),
    // strings their bytes without a terminator. The commas between values may be left out,
    // as the block a dialog editor writes leaves them out at its line ends.
    void RawData(const ResourceId& type, const ResourceId& name)
    {
        SkipMemoryOptions();
        ExpectBegin();
        std::vector<RawDataItem> items;
        while (!IsEnd(Peek())) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "missing END");
            items.push_back(RawValue());
            Accept(",");
        }
        Next();
        Add(type, name, WriteRawData(items));
    }

    RawDataItem RawValue()
    {
        RawDataItem item;
        const Token& t = Peek();
        if (t.kind == Token::String) {
            item.kind = RawDataItem::Bytes;
            item.bytes = Next().text;
            return item;
        }
        bool isLong = t.kind == Token::Number && !t.text.empty() &&
                      t.text.find_first_of("lL") != std::string::npos;
        Token start = t;
        long value = Expression();
        if (isLong) {
            item.kind = RawDataItem::Dword;
        } else {
            if (value < -0x8000 || value > 0xFFFF)
                Fail(start, "value " + std::to_string(value) + " does not fit in a word");
            item.kind = RawDataItem::Word;
        }
        item.value = static_cast<uint32_t>(value);
        return item;
    }

    void SkipFileResource()
    {
        SkipMemoryOptions();
        if (Peek().kind != Token::String)
            Fail(Peek(), "expected a file name");
        Next();
    }

    // The file a resource statement names, found as an #include is; *fileToken names it.
    std::vector<uint8_t> FileArgument(Token* fileToken)
    {
        SkipMemoryOptions();
        if (Peek().kind != Token::String)
            Fail(Peek(), "expected a file name");
        *fileToken = Next();
        std::string path = fileToken->text;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::string found = preprocessor_.FindInclude(path, fileToken->file, false);
        if (found.empty())
            Fail(*fileToken, "cannot open \"" + fileToken->text + "\"");
        std::ifstream in(found, std::ios::binary);
        if (!in)
            Fail(*fileToken, "cannot open \"" + found + "\"");
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
    }

    void StringTable()
    {
        SkipMemoryOptions();
        while (IsKeyword(Peek(), "LANGUAGE") || IsKeyword(Peek(), "CHARACTERISTICS") ||
               IsKeyword(Peek(), "VERSION")) {
            if (IsKeyword(Next(), "LANGUAGE"))
                LanguageArguments();
            else
                Expression();
        }
        ExpectBegin();
        while (!IsEnd(Peek())) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "missing END");
            StringEntry();
        }
        Next();
    }

    // "id [,] text", where adjacent strings join.
    void StringEntry()
    {
        Token idToken = Peek();
        long id = Expression();
        Accept(",");
        if (Peek().kind != Token::String)
            Fail(Peek(), "expected a string");
        Token text = Next();
        while (Peek().kind == Token::String)
            text.text += Next().text;
        if (id < 0 || id > 0xFFFF)
            Fail(idToken, "string identifier out of range");
        StringBlock& block = strings_[static_cast<uint16_t>((id >> 4) + 1)];
        for (const auto& entry : block)
            if (entry.first == static_cast<uint16_t>(id))
                Fail(idToken, "duplicate string identifier " + std::to_string(id));
        block.push_back({static_cast<uint16_t>(id), Text(text)});
    }

    void AddStringBlocks()
    {
        for (const auto& [block, strings] : strings_)
            out_->resources.push_back(CompiledResource{TypeOrdinal(RT_STRING), Ordinal(block),
                                                       WriteStringBlock(block, strings)});
    }

    void Dialog(const ResourceId& name)
    {
        SkipMemoryOptions();
        DialogTemplate dialog;
        ReadRect(&dialog.x, &dialog.y, &dialog.cx, &dialog.cy);
        if (Accept(","))
            dialog.helpId = static_cast<uint32_t>(Expression());
        std::optional<Style> style;
        bool hasCaption = false;
        while (!AcceptBegin())
            DialogStatement(&dialog, &style, &hasCaption);
        dialog.style = style ? style->Apply(0) : kDefaultDialogStyle;
        if (hasCaption)
            dialog.style |= WS_CAPTION;
        if (dialog.font)
            dialog.style |= DS_SETFONT;
        while (!IsEnd(Peek())) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "missing END");
            dialog.controls.push_back(ControlStatement());
        }
        Next();
        Add(TypeOrdinal(RT_DIALOG), name, WriteDialog(dialog));
    }

    // One of the statements between a dialog's size and its BEGIN.
    void DialogStatement(DialogTemplate* dialog, std::optional<Style>* style, bool* hasCaption)
    {
        Token t = Next();
        if (t.kind == Token::End)
            Fail(t, "missing BEGIN");
        if (IsKeyword(t, "STYLE")) {
            *style = StyleExpression();
        } else if (IsKeyword(t, "EXSTYLE")) {
            dialog->exStyle = StyleExpression().Apply(0);
        } else if (IsKeyword(t, "CAPTION")) {
            dialog->caption = StringArgument("expected the caption text");
            *hasCaption = true;
        } else if (IsKeyword(t, "FONT")) {
            dialog->font = Font(dialog->font);
        } else if (IsKeyword(t, "MENU")) {
            dialog->menu = NameOrId(Next());
        } else if (IsKeyword(t, "CLASS")) {
            dialog->windowClass = NameOrId(Next());
        } else if (IsKeyword(t, "LANGUAGE")) {
            LanguageArguments();
        } else if (IsKeyword(t, "CHARACTERISTICS") || IsKeyword(t, "VERSION")) {
            Expression();
        } else {
            Fail(t, "unknown dialog statement \"" + t.text + "\"");
        }
    }

    // "FONT points, face [, weight [, italic [, charset]]]"; a second FONT statement keeps
    // what it leaves out from the first.
    DialogFont Font(const std::optional<DialogFont>& earlier)
    {
        DialogFont font = earlier ? *earlier : DialogFont{0, FW_NORMAL, 0, DEFAULT_CHARSET, {}};
        font.points = static_cast<uint16_t>(Expression());
        Expect(",");
        font.face = StringArgument("expected the font name");
        if (Accept(",")) {
            font.weight = static_cast<uint16_t>(Expression());
            if (Accept(",")) {
                font.italic = static_cast<uint8_t>(Expression());
                if (Accept(","))
                    font.charset = static_cast<uint8_t>(Expression());
            }
        }
        return font;
    }

    DialogControl ControlStatement()
    {
        Token keyword = Next();
        if (keyword.kind != Token::Identifier)
            Fail(keyword, "expected a control statement");
        if (IsKeyword(keyword, "CONTROL"))
            return GenericControl();
        const ControlKind* kind = nullptr;
        for (const ControlKind& k : kControlKinds)
            if (IsKeyword(keyword, k.keyword))
                kind = &k;
        if (kind == nullptr)
            Fail(keyword, "unknown control \"" + keyword.text + "\"");
        return KeywordControl(*kind);
    }

    // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, help id]]
    DialogControl GenericControl()
    {
        DialogControl c;
        ReadText(&c);
        Expect(",");
        c.id = static_cast<uint32_t>(Expression());
        Expect(",");
        Token cls = Next();
        if (cls.kind != Token::String)
            Fail(cls, "expected the control class");
        c.className = ClassId(cls.text);
        Expect(",");
        c.style = StyleExpression().Apply(kControlStyle);
        Expect(",");
        ReadRect(&c.x, &c.y, &c.cx, &c.cy);
        ExStyleAndHelpId(&c);
        return c;
    }

    // KEYWORD [text,] id, x, y, cx, cy [, style [, exstyle [, help id]]]; ICON's size and
    // style may be left out.
    DialogControl KeywordControl(const ControlKind& kind)
    {
        DialogControl c;
        c.className = Ordinal(kind.classOrdinal);
        if (kind.hasText) {
            ReadText(&c);
            Expect(",");
        } else {
            c.hasTextString = true;
        }
        c.id = static_cast<uint32_t>(Expression());
        Expect(",");
        c.x = static_cast<int16_t>(Expression());
        Expect(",");
        c.y = static_cast<int16_t>(Expression());
        bool sized = true;
        if (kind.sizeOptional)
            sized = Accept(",");
        else
            Expect(",");
        Style style;
        if (sized) {
            c.cx = static_cast<int16_t>(Expression());
            Expect(",");
            c.cy = static_cast<int16_t>(Expression());
            if (Accept(","))
                style = StyleExpression();
        }
        uint32_t defaults = kind.defaults;
        if (style.set & kind.valueMask)
            defaults &= ~kind.valueMask;
        c.style = style.Apply(kControlStyle | defaults);
        ExStyleAndHelpId(&c);
        return c;
    }

    void ExStyleAndHelpId(DialogControl* c)
    {
        if (Accept(",")) {
            c->exStyle = StyleExpression().Apply(0);
            if (Accept(","))
                c->helpId = static_cast<uint32_t>(Expression());
        }
    }

    static ResourceId ClassId(const std::string& name)
    {
        for (const auto& [className, ordinal] : kClassNames)
            if (strcasecmp(className, name.c_str()) == 0)
                return Ordinal(ordinal);
        return ResourceId{false, 0, name};
    }

    // A control's text: a string, or the name or number of a resource (an icon's).
    void ReadText(DialogControl* c)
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

    void Menu(const ResourceId& name)
    {
        SkipMemoryOptions();
        ExpectBegin();
        Add(TypeOrdinal(RT_MENU), name, WriteMenu(MenuItems()));
    }

    // The items up to END of one level.
    std::vector<MenuItem> MenuItems()
    {
        std::vector<MenuItem> items;
        while (!IsEnd(Peek())) {
            Token t = Next();
            if (t.kind == Token::End)
                Fail(t, "missing END");
            if (IsKeyword(t, "POPUP"))
                items.push_back(Popup());
            else if (IsKeyword(t, "MENUITEM"))
                items.push_back(MenuCommand());
            else
                Fail(t, "expected MENUITEM or POPUP");
        }
        Token end = Next();
        if (items.empty())
            Fail(end, "empty menu");
        return items;
    }

    // POPUP text [options] BEGIN items END
    MenuItem Popup()
    {
        MenuItem item;
        item.text = StringArgument("expected the pop-up text");
        item.flags = static_cast<uint16_t>(MF_POPUP | MenuOptions());
        ExpectBegin();
        item.items = MenuItems();
        return item;
    }

    // MENUITEM SEPARATOR, or MENUITEM text, id [options]
    MenuItem MenuCommand()
    {
        MenuItem item;
        if (IsKeyword(Peek(), "SEPARATOR")) {
            Next();
            return item;
        }
        item.text = StringArgument("expected the menu item text");
        Expect(",");
        item.id = static_cast<uint16_t>(Expression());
        item.flags = MenuOptions();
        return item;
    }

    static uint16_t MenuOption(const Token& t)
    {
        for (const auto& [word, flag] : kMenuOptions)
            if (IsKeyword(t, word))
                return flag;
        return 0;
    }

    // Options follow with or without commas; a comma before anything else ends them.
    uint16_t MenuOptions()
    {
        uint16_t flags = 0;
        while (Accept(",") || MenuOption(Peek()) != 0) {
            const Token& t = Peek();
            if (t.kind != Token::Identifier)
                continue;
            uint16_t flag = MenuOption(t);
            if (flag == 0)
                return flags;
            flags |= flag;
            Next();
        }
        return flags;
    }

    void Icon(const ResourceId& name)
    {
        Token fileToken;
        std::vector<uint8_t> file = FileArgument(&fileToken);
        IconResources icon;
        std::string problem;
        if (!SplitIconFile(file, out_->nextIconId, &icon, &problem))
            Fail(fileToken, "\"" + fileToken.text + "\" " + problem);
        for (std::vector<uint8_t>& image : icon.images)
            Add(TypeOrdinal(RT_ICON), Ordinal(out_->nextIconId++), std::move(image));
        Add(TypeOrdinal(RT_GROUP_ICON), name, std::move(icon.group));
    }

    void Bitmap(const ResourceId& name)
    {
        Token fileToken;
        std::vector<uint8_t> file = FileArgument(&fileToken);
        std::vector<uint8_t> bitmap;
        std::string problem;
        if (!BitmapFromFile(file, &bitmap, &problem))
            Fail(fileToken, "\"" + fileToken.text + "\" " + problem);
        Add(TypeOrdinal(RT_BITMAP), name, std::move(bitmap));
    }

    void Add(const ResourceId& type, const ResourceId& name, std::vector<uint8_t> data)
    {
        for (const CompiledResource& r : out_->resources)
            if (r.type == type && r.name == name)
                Fail(Peek(), "duplicate resource " + IdText(name));
        out_->resources.push_back(CompiledResource{type, name, std::move(data)});
    }

    std::vector<Token> tokens_;  // ends with an End token
    size_t at_ = 0;
    const Preprocessor& preprocessor_;
    ParsedResources* out_;
    std::set<std::string> expanding_;          // macros being expanded, which may not recur
    std::map<uint16_t, StringBlock> strings_;  // by block number
};

}  // namespace

void ParseScript(std::vector<Token> tokens, const Preprocessor& preprocessor, ParsedResources* out)
{
    ScriptParser(std::move(tokens), preprocessor, out).Run();
}

}  // namespace rc::detail
