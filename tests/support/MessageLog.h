// A log of the messages a test's window procedures receive, and its comparison with a
// table of the messages expected, in order: the way to check the sequence of messages a
// call or an input produces. On a mismatch the failure shows both sequences whole.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// One message as the window procedure received it.
struct LoggedMessage {
    HWND hwnd = nullptr;
    std::string window;  // the name the test gave the receiving window, else its handle
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string state;  // what the recording procedure saw as it arrived, in its own words
};

// One row of an expected sequence; what a row leaves out matches anything.
struct ExpectedMessage {
    // A row that matches any run of messages, none included: for a test that pins only
    // the messages around it.
    static ExpectedMessage AnyRun()
    {
        ExpectedMessage row(0);
        row.anyRun = true;
        return row;
    }

    ExpectedMessage(UINT message) : message(message) {}
    ExpectedMessage(UINT message, WPARAM wParam) : message(message), wParam(wParam) {}
    ExpectedMessage(UINT message, WPARAM wParam, LPARAM lParam)
        : message(message), wParam(wParam), lParam(lParam)
    {
    }
    ExpectedMessage(const char* window, UINT message) : window(window), message(message) {}
    ExpectedMessage(const char* window, UINT message, WPARAM wParam)
        : window(window), message(message), wParam(wParam)
    {
    }
    ExpectedMessage(const char* window, UINT message, WPARAM wParam, LPARAM lParam)
        : window(window), message(message), wParam(wParam), lParam(lParam)
    {
    }
    // The lParam a row must carry when it leaves the wParam free.
    ExpectedMessage& WithLParam(LPARAM value)
    {
        lParam = value;
        return *this;
    }
    // The state the recording procedure must have noted.
    ExpectedMessage& In(const char* noted)
    {
        state = noted;
        return *this;
    }

    std::optional<std::string> window;
    UINT message;
    std::optional<WPARAM> wParam;
    std::optional<LPARAM> lParam;
    std::optional<std::string> state;
    bool anyRun = false;
};

// The messages in the order they arrived. Filled from window procedures on the test's
// thread; Where and Only give the part a check is about.
class MessageLog {
public:
    // Names a window for the log and its failure output, also in the entries it already
    // has: a window the call under test creates can be named once the call returns.
    void Name(HWND window, const std::string& name);
    void Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                std::string state = std::string());
    void Clear() { entries_.clear(); }

    const std::vector<LoggedMessage>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }
    const LoggedMessage& operator[](size_t index) const { return entries_.at(index); }
    std::vector<LoggedMessage>::const_iterator begin() const { return entries_.begin(); }
    std::vector<LoggedMessage>::const_iterator end() const { return entries_.end(); }

    // The message numbers alone.
    std::vector<UINT> Messages() const;
    // The (control id, notification code) of each WM_COMMAND.
    std::vector<std::pair<int, int>> Commands() const;
    // The notification codes of the WM_COMMANDs from one control (or menu item) id.
    std::vector<int> NotificationCodes(int id) const;
    // The entries that keep holds for, or that carry one of the messages.
    MessageLog Where(const std::function<bool(const LoggedMessage&)>& keep) const;
    MessageLog Only(const std::vector<UINT>& messages) const;

    // One line per entry.
    std::string Describe() const;

private:
    std::map<HWND, std::string> names_;
    std::vector<LoggedMessage> entries_;
};

// Succeeds when the log holds exactly the expected rows, in order; otherwise the failure
// lists both sequences and marks the row, and the entry, where they part.
::testing::AssertionResult MatchesSequence(const MessageLog& log,
                                           const std::vector<ExpectedMessage>& expected);

// A message's name (WM_COMMAND) where the log knows it, else its number.
std::string MessageName(UINT message);

}  // namespace testing_support
