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
    {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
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
    {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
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
    if (row.anyRun)
        return "any run of messages";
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

// The search for a way the entries match the rows, where a run row may take any number
// of entries. Each (entry, row) pair is tried at most once, since a pair tried before
// failed; the furthest pair reached is where the sequences part.
class SequenceMatch {
public:
    SequenceMatch(const std::vector<LoggedMessage>& entries,
                  const std::vector<ExpectedMessage>& rows)
        : entries_(entries), rows_(rows), tried_((entries.size() + 1) * (rows.size() + 1))
    {
    }

    bool From(size_t entry, size_t row)
    {
        std::vector<bool>::reference tried = tried_[row * (entries_.size() + 1) + entry];
        if (tried)
            return false;
        tried = true;
        NoteReached(entry, row);
        if (row == rows_.size())
            return entry == entries_.size();
        if (rows_[row].anyRun)
            return From(entry, row + 1) || (entry < entries_.size() && From(entry + 1, row));
        return entry < entries_.size() && Matches(entries_[entry], rows_[row]) &&
               From(entry + 1, row + 1);
    }

    size_t PartingRow() const { return partingRow_; }
    size_t PartingEntry() const { return partingEntry_; }

private:
    void NoteReached(size_t entry, size_t row)
    {
        if (row > partingRow_ || (row == partingRow_ && entry > partingEntry_)) {
            partingRow_ = row;
            partingEntry_ = entry;
        }
    }

    const std::vector<LoggedMessage>& entries_;
    const std::vector<ExpectedMessage>& rows_;
    std::vector<bool> tried_;  // indexed by row * (entries + 1) + entry
    size_t partingRow_ = 0;
    size_t partingEntry_ = 0;
};

}  // namespace

std::string MessageName(UINT message)
{
    for (const NamedMessage& known : kMessageNames)
        if (known.message == message)
            return known.name;
    return "message " + Hex(message);
}

void MessageLog::Name(HWND window, const std::string& name)
{
    names_[window] = name;
    for (LoggedMessage& entry : entries_)
        if (entry.hwnd == window)
            entry.window = name;
}

void MessageLog::Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::string state)
{
    auto named = names_.find(window);
    std::string who = named != names_.end()
                          ? named->second
                          : "hwnd " + Hex(reinterpret_cast<unsigned long long>(window));
    entries_.push_back({window, who, message, wParam, lParam, std::move(state)});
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

MessageLog MessageLog::Only(const std::vector<UINT>& messages) const
{
    return Where([&](const LoggedMessage& entry) {
        return std::find(messages.begin(), messages.end(), entry.message) != messages.end();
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
    SequenceMatch match(entries, expected);
    if (match.From(0, 0))
        return ::testing::AssertionSuccess();
    std::ostringstream failure;
    failure << "the sequence differs at row " << match.PartingRow() << "\nexpected:\n";
    for (size_t i = 0; i < expected.size(); ++i)
        failure << (i == match.PartingRow() ? " -> " : "    ") << DescribeRow(expected[i]) << "\n";
    failure << "recorded:\n";
    for (size_t i = 0; i < entries.size(); ++i)
        failure << (i == match.PartingEntry() ? " -> " : "    ") << DescribeEntry(entries[i])
                << "\n";
    return ::testing::AssertionFailure() << failure.str();
}

}  // namespace testing_support
