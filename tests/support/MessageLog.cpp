// The message log: recording, the views tests take of it, and the comparison with an
// expected table that prints both sequences when they differ.
#include "tests/support/MessageLog.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace testing_support {
namespace {

struct NamedMessage {
    UINT message;
    const char* name;
};

// The messages the tests of the window system meet most; others print as numbers.
const NamedMessage kMessageNames[] = {
    {WM_CREATE, "WM_CREATE"},
    {WM_DESTROY, "WM_DESTROY"},
    {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"},
    {WM_ACTIVATE, "WM_ACTIVATE"},
    {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"},
    {WM_ENABLE, "WM_ENABLE"},
    {WM_SETTEXT, "WM_SETTEXT"},
    {WM_PAINT, "WM_PAINT"},
    {WM_CLOSE, "WM_CLOSE"},
    {WM_ERASEBKGND, "WM_ERASEBKGND"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
    {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
    {WM_SETCURSOR, "WM_SETCURSOR"},
    {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
    {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
    {WM_NOTIFY, "WM_NOTIFY"},
    {WM_NCCREATE, "WM_NCCREATE"},
    {WM_NCDESTROY, "WM_NCDESTROY"},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
    {WM_NCHITTEST, "WM_NCHITTEST"},
    {WM_NCPAINT, "WM_NCPAINT"},
    {WM_NCACTIVATE, "WM_NCACTIVATE"},
    {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"},
    {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"},
    {WM_SYSCHAR, "WM_SYSCHAR"},
    {WM_INITDIALOG, "WM_INITDIALOG"},
    {WM_COMMAND, "WM_COMMAND"},
    {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"},
    {WM_INITMENU, "WM_INITMENU"},
    {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
    {WM_MENUSELECT, "WM_MENUSELECT"},
    {WM_ENTERIDLE, "WM_ENTERIDLE"},
    {WM_CTLCOLORSTATIC, "WM_CTLCOLORSTATIC"},
    {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
    {WM_LBUTTONUP, "WM_LBUTTONUP"},
    {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
    {WM_RBUTTONUP, "WM_RBUTTONUP"},
    {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
    {WM_EXITMENULOOP, "WM_EXITMENULOOP"},
    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
    {WM_DROPFILES, "WM_DROPFILES"},
};

std::string Hex(unsigned long long value)
{
    char text[24];
    snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

std::string DescribeEntry(const LoggedMessage& entry)
{
    std::string line = entry.window + " " + MessageName(entry.message) +
                       " wParam=" + Hex(entry.wParam) +
                       " lParam=" + Hex(static_cast<unsigned long long>(entry.lParam));
    if (!entry.state.empty())
        line += " [" + entry.state + "]";
    return line;
}

std::string DescribeRow(const ExpectedMessage& row)
{
    std::string line = row.window.value_or("any window") + " " + MessageName(row.message);
    line += " wParam=" + (row.wParam ? Hex(*row.wParam) : std::string("any"));
    line += " lParam=" +
            (row.lParam ? Hex(static_cast<unsigned long long>(*row.lParam)) : std::string("any"));
    if (row.state)
        line += " [" + *row.state + "]";
    return line;
}

bool Matches(const LoggedMessage& entry, const ExpectedMessage& row)
{
    return entry.message == row.message && (!row.window || *row.window == entry.window) &&
           (!row.wParam || *row.wParam == entry.wParam) &&
           (!row.lParam || *row.lParam == entry.lParam) &&
           (!row.state || *row.state == entry.state);
}

} // namespace

std::string MessageName(UINT message)
{
    for (const NamedMessage& known : kMessageNames)
        if (known.message == message)
            return known.name;
    return "message " + Hex(message);
}

void MessageLog::Name(HWND window, const std::string& name) { names_[window] = name; }

void MessageLog::Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string state)
{
    auto named = names_.find(window);
    std::string who = named != names_.end()
                          ? named->second
                          : "hwnd " + Hex(reinterpret_cast<unsigned long long>(window));
    entries_.push_back({who, message, wParam, lParam, std::move(state)});
}

std::vector<UINT> MessageLog::Messages() const
{
    std::vector<UINT> messages;
    for (const LoggedMessage& entry : entries_)
        messages.push_back(entry.message);
    return messages;
}

std::vector<std::pair<int, int>> MessageLog::Commands() const
{
    std::vector<std::pair<int, int>> commands;
    for (const LoggedMessage& entry : entries_)
        if (entry.message == WM_COMMAND)
            commands.push_back({LOWORD(entry.wParam), HIWORD(entry.wParam)});
    return commands;
}

std::vector<int> MessageLog::NotificationCodes(int id) const
{
    std::vector<int> codes;
    for (auto [from, code] : Commands())
        if (from == id)
            codes.push_back(code);
    return codes;
}

MessageLog MessageLog::Where(const std::function<bool(const LoggedMessage&)>& keep) const
{
    MessageLog part;
    part.names_ = names_;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(part.entries_), keep);
    return part;
}

MessageLog MessageLog::Only(std::initializer_list<UINT> messages) const
{
    std::vector<UINT> wanted(messages);
    return Where([&](const LoggedMessage& entry) {
        return std::find(wanted.begin(), wanted.end(), entry.message) != wanted.end();
    });
}

std::string MessageLog::Describe() const
{
    std::string text;
    for (const LoggedMessage& entry : entries_)
        text += DescribeEntry(entry) + "\n";
    return text;
}

::testing::AssertionResult MatchesSequence(const MessageLog& log,
                                           const std::vector<ExpectedMessage>& expected)
{
    const std::vector<LoggedMessage>& entries = log.Entries();
    size_t first = 0;
    while (first < entries.size() && first < expected.size() &&
           Matches(entries[first], expected[first]))
        ++first;
    if (first == entries.size() && first == expected.size())
        return ::testing::AssertionSuccess();
    std::ostringstream failure;
    failure << "the sequence differs at row " << first << "\nexpected:\n";
    for (size_t i = 0; i < expected.size(); ++i)
        failure << (i == first ? " -> " : "    ") << DescribeRow(expected[i]) << "\n";
    failure << "recorded:\n";
    for (size_t i = 0; i < entries.size(); ++i)
        failure << (i == first ? " -> " : "    ") << DescribeEntry(entries[i]) << "\n";
    return ::testing::AssertionFailure() << failure.str();
}

} // namespace testing_support
