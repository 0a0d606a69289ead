// The message log's comparison with an expected table: every field a row gives must
// match, a row leaves the others free, the lengths must agree, and a mismatch shows both
// sequences with the first differing row marked; a run row takes any number of messages.
// A window named late is named in the entries it already has.
#include "tests/support/MessageLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ExpectedMessage;
using testing_support::MatchesSequence;
using testing_support::MessageLog;

HWND const kDialog = reinterpret_cast<HWND>(0x10010);
HWND const kOther = reinterpret_cast<HWND>(0x10020);

// A dialog told of a click on button 7, then of a change in edit 9 with the list open.
MessageLog ClickThenChange()
{
    MessageLog log;
    log.Name(kDialog, "dialog");
    log.Record(kDialog, WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0x77);
    log.Record(kDialog, WM_COMMAND, MAKEWPARAM(9, EN_CHANGE), 0x99, "dropped");
    log.Record(kOther, WM_PAINT, 0, 0);
    return log;
}

TEST(MessageLog, RowsMatchOnWhatTheyGive)
{
    struct Case {
        const char* what;
        std::vector<ExpectedMessage> expected;
        bool matches;
    };
    const Case cases[] = {
        {"messages only", {{WM_COMMAND}, {WM_COMMAND}, {WM_PAINT}}, true},
        {"every field",
         {{"dialog", WM_COMMAND, MAKEWPARAM(7, BN_CLICKED)},
          ExpectedMessage(WM_COMMAND, MAKEWPARAM(9, EN_CHANGE), 0x99).In("dropped"),
          {"hwnd 0x10020", WM_PAINT}},
         true},
        {"another message", {{WM_COMMAND}, {WM_COMMAND}, {WM_ERASEBKGND}}, false},
        {"another wParam",
         {{WM_COMMAND, MAKEWPARAM(7, BN_DOUBLECLICKED)}, {WM_COMMAND}, {WM_PAINT}},
         false},
        {"another lParam",
         {{WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0x78}, {WM_COMMAND}, {WM_PAINT}},
         false},
        {"lParam alone",
         {ExpectedMessage(WM_COMMAND).WithLParam(0x77), {WM_COMMAND}, {WM_PAINT}},
         true},
        {"another lParam alone",
         {ExpectedMessage(WM_COMMAND).WithLParam(0x99), {WM_COMMAND}, {WM_PAINT}},
         false},
        {"window and lParam",
         {{"dialog", WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0x77}, {WM_COMMAND}, {WM_PAINT}},
         true},
        {"another window", {{"edit", WM_COMMAND}, {WM_COMMAND}, {WM_PAINT}}, false},
        {"another state",
         {{WM_COMMAND}, ExpectedMessage(WM_COMMAND).In("closed"), {WM_PAINT}},
         false},
        {"a run of none",
         {{WM_COMMAND}, ExpectedMessage::AnyRun(), {WM_COMMAND}, {WM_PAINT}},
         true},
        {"a run of some", {{WM_COMMAND}, ExpectedMessage::AnyRun(), {WM_PAINT}}, true},
        {"a run of all", {ExpectedMessage::AnyRun()}, true},
        {"a run, then what never came",
         {{WM_COMMAND}, ExpectedMessage::AnyRun(), {WM_CLOSE}},
         false},
        {"a run, then not the last", {ExpectedMessage::AnyRun(), {WM_COMMAND}}, false},
        {"a row too few", {{WM_COMMAND}, {WM_COMMAND}}, false},
        {"a row too many", {{WM_COMMAND}, {WM_COMMAND}, {WM_PAINT}, {WM_PAINT}}, false},
        {"nothing expected", {}, false},
    };
    MessageLog log = ClickThenChange();
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, static_cast<bool>(MatchesSequence(log, c.expected))) << c.what;
}

TEST(MessageLog, AMismatchShowsBothSequencesAndWhereTheyPart)
{
    ::testing::AssertionResult result =
        MatchesSequence(ClickThenChange(), {{WM_COMMAND}, {WM_COMMAND, MAKEWPARAM(9, EN_UPDATE)}});
    ASSERT_FALSE(result);
    EXPECT_EQ("the sequence differs at row 1\n"
              "expected:\n"
              "    any window WM_COMMAND wParam=any lParam=any\n"
              " -> any window WM_COMMAND wParam=0x4000009 lParam=any\n"
              "recorded:\n"
              "    dialog WM_COMMAND wParam=0x7 lParam=0x77\n"
              " -> dialog WM_COMMAND wParam=0x3000009 lParam=0x99 [dropped]\n"
              "    hwnd 0x10020 WM_PAINT wParam=0x0 lParam=0x0\n",
              std::string(result.message()));
}

TEST(MessageLog, AMismatchAfterARunMarksTheRowThatNeverCame)
{
    ::testing::AssertionResult result = MatchesSequence(
        ClickThenChange(), {{WM_COMMAND}, ExpectedMessage::AnyRun(), {"dialog", WM_PAINT}});
    ASSERT_FALSE(result);
    EXPECT_EQ("the sequence differs at row 2\n"
              "expected:\n"
              "    any window WM_COMMAND wParam=any lParam=any\n"
              "    any run of messages\n"
              " -> dialog WM_PAINT wParam=any lParam=any\n"
              "recorded:\n"
              "    dialog WM_COMMAND wParam=0x7 lParam=0x77\n"
              "    dialog WM_COMMAND wParam=0x3000009 lParam=0x99 [dropped]\n"
              "    hwnd 0x10020 WM_PAINT wParam=0x0 lParam=0x0\n",
              std::string(result.message()));
}

TEST(MessageLog, NamingAWindowLaterRenamesWhatItAlreadyReceived)
{
    MessageLog log = ClickThenChange();
    log.Name(kOther, "made");
    log.Record(kOther, WM_CLOSE, 0, 0);
    EXPECT_TRUE(MatchesSequence(
        log,
        {{"dialog", WM_COMMAND}, {"dialog", WM_COMMAND}, {"made", WM_PAINT}, {"made", WM_CLOSE}}));
}

TEST(MessageLog, ViewsOfTheLog)
{
    MessageLog log = ClickThenChange();
    EXPECT_EQ((std::vector<UINT>{WM_COMMAND, WM_COMMAND, WM_PAINT}), log.Messages());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, BN_CLICKED}, {9, EN_CHANGE}}), log.Commands());
    EXPECT_EQ(std::vector<int>{EN_CHANGE}, log.NotificationCodes(9));
    EXPECT_TRUE(MatchesSequence(log.Only({WM_PAINT}), {{WM_PAINT}}));
    EXPECT_TRUE(MatchesSequence(
        log.Where([](const testing_support::LoggedMessage& m) { return !m.state.empty(); }),
        {{"dialog", WM_COMMAND}}));
    log.Clear();
    EXPECT_TRUE(log.Empty());
}

}  // namespace
