// The host's part in windows across processes, driven in-process with made-up peers: each
// process gets blocks of handles of its own and may publish only those; FindWindow and
// the list of top-level windows show the other processes' windows, newest first; a sent
// message reaches the receiver's agent with its bytes and its result comes back to the
// sender's agent, or fails back when the receiver ends; a broadcast post reaches every
// other process's windows; questions are answered by the window's process; registered
// names get one number each, the one their hash proposes unless another name has it;
// and requests that do not decode or do not fit are refused.
#include "platform/host/HostClient.h"
#include "platform/host/HostServer.h"
#include "platform/host/WindowService.h"

#include <ntstatus.h>

#include <gtest/gtest.h>

#include <future>
#include <string>

using host::MessageType;
using host::PayloadReader;
using host::PayloadWriter;

namespace {

constexpr pid_t kSender = 100;
constexpr pid_t kReceiver = 200;
constexpr pid_t kThird = 300;

class WindowServiceTest : public ::testing::Test {
protected:
    WindowServiceTest() { windows.Register(server); }

    host::Reply Ask(pid_t pid, MessageType type, const PayloadWriter& fields)
    {
        host::PeerIdentity peer{pid, 0, 0, {}};
        host::Message request;
        request.type = static_cast<uint16_t>(type);
        request.payload = fields.Data();
        PayloadWriter written;
        server.Handle(peer, request, written);
        host::Reply reply;
        EXPECT_TRUE(host::ReadReply(written.Data(), &reply));
        return reply;
    }
    uint32_t Block(pid_t pid)
    {
        host::Reply reply = Ask(pid, MessageType::WindowHandleBlock, PayloadWriter());
        EXPECT_EQ(reply.status, STATUS_SUCCESS);
        return reply.Body().U32();
    }
    NTSTATUS Publish(pid_t pid, uint32_t handle, const std::string& className,
                     const std::string& title)
    {
        PayloadWriter fields;
        fields.U32(handle).U32(1).String(className).String(title);
        return Ask(pid, MessageType::PublishWindow, fields).status;
    }
    uint32_t Find(pid_t pid, uint32_t flags, const std::string& className, const std::string& title)
    {
        PayloadWriter fields;
        fields.U32(flags).String(className).String(title);
        return Ask(pid, MessageType::FindWindow, fields).Body().U32();
    }
    NTSTATUS Deliver(pid_t pid, uint32_t handle, host::Delivery delivery, uint32_t message,
                     uint64_t cookie, const std::string& data)
    {
        PayloadWriter fields;
        fields.U32(handle)
            .U32(static_cast<uint32_t>(delivery))
            .U32(message)
            .U64(11)
            .U64(22)
            .U64(cookie)
            .Bytes(data.data(), static_cast<uint32_t>(data.size()));
        return Ask(pid, MessageType::DeliverWindowMessage, fields).status;
    }
    // The next work of a process's agent (there must be some: an empty wait lasts long).
    host::Reply Work(pid_t pid) { return Ask(pid, MessageType::AwaitWindowWork, PayloadWriter()); }

    host::HostServer server;
    host::WindowService windows;
};

TEST_F(WindowServiceTest, EachProcessPublishesOnlyHandlesOfItsOwnBlocks)
{
    uint32_t first = Block(kSender);
    uint32_t second = Block(kReceiver);
    uint32_t again = Block(kSender);
    EXPECT_GE(first, host::kFirstWindowBlock);
    EXPECT_NE(first, second);
    EXPECT_NE(first, again);
    EXPECT_EQ(Publish(kSender, first << 16 | 2, "Main", "A"), STATUS_SUCCESS);
    EXPECT_EQ(Publish(kSender, again << 16 | 2, "Main", "B"), STATUS_SUCCESS);
    EXPECT_EQ(Publish(kSender, second << 16 | 2, "Main", "C"), STATUS_ACCESS_DENIED);
    EXPECT_EQ(Publish(kSender, host::kLocalWindowBlock << 16 | 0x20, "Main", "D"),
              STATUS_ACCESS_DENIED);
    EXPECT_EQ(Publish(kSender, 0xFFFF, "Main", "E"), STATUS_ACCESS_DENIED);
    // Another process cannot take a window back for its owner.
    PayloadWriter withdraw;
    withdraw.U32(first << 16 | 2);
    EXPECT_EQ(Ask(kReceiver, MessageType::WithdrawWindow, withdraw).status, STATUS_INVALID_HANDLE);
    EXPECT_EQ(Ask(kSender, MessageType::WithdrawWindow, withdraw).status, STATUS_SUCCESS);
}

TEST_F(WindowServiceTest, FindShowsTheOtherProcessesWindowsNewestFirst)
{
    uint32_t mine = Block(kSender) << 16;
    uint32_t theirs = Block(kReceiver) << 16;
    uint32_t third = Block(kThird) << 16;
    ASSERT_EQ(Publish(kSender, mine | 2, "Main", "Same"), STATUS_SUCCESS);
    ASSERT_EQ(Publish(kReceiver, theirs | 2, "Main", "Same"), STATUS_SUCCESS);
    ASSERT_EQ(Publish(kThird, third | 2, "main", "Other"), STATUS_SUCCESS);
    struct Case {
        const char* what;
        uint32_t flags;
        const char* className;
        const char* title;
        uint32_t found;
    };
    const Case cases[] = {
        {"by class, ignoring case, the newest", 1, "MAIN", "", third | 2},
        {"by title", 2, "", "Same", theirs | 2},
        {"by both", 3, "Main", "Other", third | 2},
        {"by neither: any", 0, "", "", third | 2},
        {"no such title", 2, "", "None", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Find(kSender, c.flags, c.className, c.title), c.found);
    }
    // A title published again is the one found.
    ASSERT_EQ(Publish(kReceiver, theirs | 2, "Main", "Renamed"), STATUS_SUCCESS);
    EXPECT_EQ(Find(kSender, 2, "", "Renamed"), theirs | 2);
    host::Reply list = Ask(kSender, MessageType::ListTopWindows, PayloadWriter());
    PayloadReader body = list.Body();
    EXPECT_EQ(body.U32(), 2u);
    EXPECT_EQ(body.U32(), third | 2);
    EXPECT_EQ(body.U32(), theirs | 2);
    EXPECT_TRUE(body.Ok());
}

TEST_F(WindowServiceTest, SentMessageReachesTheReceiverAndItsResultTheSender)
{
    Block(kSender);
    uint32_t window = Block(kReceiver) << 16 | 4;
    ASSERT_EQ(Deliver(kSender, window, host::Delivery::Send, 0x4A, 77, std::string("D:\0x", 4)),
              STATUS_SUCCESS);
    host::Reply work = Work(kReceiver);
    PayloadReader item = work.Body();
    EXPECT_EQ(item.U32(), static_cast<uint32_t>(host::WindowWork::Deliver));
    uint64_t id = item.U64();
    EXPECT_EQ(item.U32(), window);
    EXPECT_EQ(item.U32(), static_cast<uint32_t>(host::Delivery::Send));
    EXPECT_EQ(item.U32(), 0x4Au);
    EXPECT_EQ(item.U64(), 11u);
    EXPECT_EQ(item.U64(), 22u);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(item.Bytes(&data, &length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), std::string("D:\0x", 4));
    EXPECT_TRUE(item.Ok());
    // Only the receiver answers it, once.
    PayloadWriter answer;
    answer.U64(id).I32(STATUS_SUCCESS).U64(1234).Bytes("text", 5);
    EXPECT_EQ(Ask(kThird, MessageType::CompleteWindowMessage, answer).status,
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ask(kReceiver, MessageType::CompleteWindowMessage, answer).status, STATUS_SUCCESS);
    EXPECT_EQ(Ask(kReceiver, MessageType::CompleteWindowMessage, answer).status,
              STATUS_INVALID_PARAMETER);
    host::Reply answered = Work(kSender);
    PayloadReader reply = answered.Body();
    EXPECT_EQ(reply.U32(), static_cast<uint32_t>(host::WindowWork::Reply));
    EXPECT_EQ(reply.U64(), 77u);
    EXPECT_EQ(reply.I32(), STATUS_SUCCESS);
    EXPECT_EQ(reply.U64(), 1234u);
    ASSERT_TRUE(reply.Bytes(&data, &length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), std::string("text", 5));
    EXPECT_TRUE(reply.Ok());
}

TEST_F(WindowServiceTest, ReceiverThatEndsFailsItsMessagesBackAndItsWindowsGo)
{
    Block(kSender);
    uint32_t window = Block(kReceiver) << 16 | 4;
    ASSERT_EQ(Publish(kReceiver, window, "Main", "Doomed"), STATUS_SUCCESS);
    ASSERT_EQ(Deliver(kSender, window, host::Delivery::Send, 0x400, 5, ""), STATUS_SUCCESS);
    auto question = std::async(std::launch::async, [&] {
        PayloadWriter fields;
        fields.U32(window).U32(static_cast<uint32_t>(host::WindowQuery::Iconic));
        return Ask(kSender, MessageType::QueryWindow, fields).status;
    });
    windows.CloseProcess(kReceiver);
    EXPECT_EQ(question.get(), STATUS_INVALID_HANDLE);
    host::Reply answered = Work(kSender);
    PayloadReader reply = answered.Body();
    EXPECT_EQ(reply.U32(), static_cast<uint32_t>(host::WindowWork::Reply));
    EXPECT_EQ(reply.U64(), 5u);
    EXPECT_EQ(reply.I32(), STATUS_INVALID_HANDLE);
    EXPECT_EQ(Deliver(kSender, window, host::Delivery::Post, 0x400, 0, ""), STATUS_INVALID_HANDLE);
    EXPECT_EQ(Find(kSender, 2, "", "Doomed"), 0u);
}

TEST_F(WindowServiceTest, QuestionIsAnsweredByTheWindowsProcess)
{
    uint32_t window = Block(kReceiver) << 16 | 6;
    auto question = std::async(std::launch::async, [&] {
        PayloadWriter fields;
        fields.U32(window).U32(static_cast<uint32_t>(host::WindowQuery::LastActivePopup));
        return Ask(kSender, MessageType::QueryWindow, fields);
    });
    host::Reply work = Work(kReceiver);
    PayloadReader item = work.Body();
    EXPECT_EQ(item.U32(), static_cast<uint32_t>(host::WindowWork::Query));
    uint64_t id = item.U64();
    EXPECT_EQ(item.U32(), window);
    EXPECT_EQ(item.U32(), static_cast<uint32_t>(host::WindowQuery::LastActivePopup));
    PayloadWriter answer;
    answer.U64(id).I32(STATUS_SUCCESS).U64(window + 2);
    EXPECT_EQ(Ask(kThird, MessageType::AnswerWindowQuery, answer).status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ask(kReceiver, MessageType::AnswerWindowQuery, answer).status, STATUS_SUCCESS);
    host::Reply reply = question.get();
    EXPECT_EQ(reply.status, STATUS_SUCCESS);
    EXPECT_EQ(reply.information, window + 2u);
    EXPECT_EQ(reply.Body().U32(), static_cast<uint32_t>(kReceiver));
    // A handle of no process's block names no window.
    PayloadWriter nobody;
    nobody.U32(0xABCD0000).U32(static_cast<uint32_t>(host::WindowQuery::Exists));
    EXPECT_EQ(Ask(kSender, MessageType::QueryWindow, nobody).status, STATUS_INVALID_HANDLE);
}

TEST_F(WindowServiceTest, BroadcastPostReachesEveryOtherProcessesWindows)
{
    uint32_t mine = Block(kSender) << 16 | 2;
    uint32_t theirs = Block(kReceiver) << 16 | 2;
    ASSERT_EQ(Publish(kSender, mine, "Main", "Mine"), STATUS_SUCCESS);
    ASSERT_EQ(Publish(kReceiver, theirs, "Main", "Theirs"), STATUS_SUCCESS);
    ASSERT_EQ(Publish(kReceiver, theirs + 2, "Main", "Theirs too"), STATUS_SUCCESS);
    ASSERT_EQ(Deliver(kSender, host::kBroadcastHandle, host::Delivery::Post, 0xC123, 0, ""),
              STATUS_SUCCESS);
    for (uint32_t expected : {theirs, theirs + 2}) {
        host::Reply work = Work(kReceiver);
        PayloadReader item = work.Body();
        EXPECT_EQ(item.U32(), static_cast<uint32_t>(host::WindowWork::Deliver));
        item.U64();
        EXPECT_EQ(item.U32(), expected);
        EXPECT_EQ(item.U32(), static_cast<uint32_t>(host::Delivery::Post));
        EXPECT_EQ(item.U32(), 0xC123u);
    }
    // The sender's own windows had theirs from the sender itself; a send is not broadcast.
    EXPECT_EQ(Deliver(kSender, host::kBroadcastHandle, host::Delivery::Send, 0xC123, 0, ""),
              STATUS_INVALID_PARAMETER);
}

TEST_F(WindowServiceTest, RegisteredNamesGetOneNumberEachTheirHashProposesUnlessTaken)
{
    auto number = [&](pid_t pid, const std::string& name) {
        PayloadWriter fields;
        fields.String(name);
        host::Reply reply = Ask(pid, MessageType::RegisterWindowMessage, fields);
        return reply.status == STATUS_SUCCESS ? reply.Body().U32() : 0u;
    };
    uint32_t taskbar = number(kSender, "TaskbarCreated");
    EXPECT_EQ(taskbar,
              host::kFirstRegisteredMessage + host::RegisteredMessageSlot("TASKBARCREATED"));
    EXPECT_EQ(number(kReceiver, "taskbarcreated"), taskbar);
    // Two names whose hashes propose one number: the second gets another.
    std::string first = "NAME0", second;
    for (int i = 1; second.empty(); ++i)
        if (host::RegisteredMessageSlot("NAME" + std::to_string(i)) ==
            host::RegisteredMessageSlot(first))
            second = "name" + std::to_string(i);  // any case: the name is upper-cased
    uint32_t one = number(kSender, first);
    uint32_t other = number(kReceiver, second);
    EXPECT_NE(one, other);
    EXPECT_GE(other, host::kFirstRegisteredMessage);
    EXPECT_EQ(number(kThird, second), other);
    EXPECT_EQ(number(kSender, ""), 0u);
    EXPECT_EQ(number(kSender, std::string(256, 'x')), 0u);
}

TEST_F(WindowServiceTest, ReceiverThatTakesNothingRefusesMessagesOnceItsQueueIsFull)
{
    Block(kSender);
    uint32_t window = Block(kReceiver) << 16 | 2;
    ASSERT_EQ(Publish(kReceiver, window, "Main", "Stuck"), STATUS_SUCCESS);
    int taken = 0;
    while (taken < 20000 &&
           Deliver(kSender, window, host::Delivery::Post, 0x400, 0, "") == STATUS_SUCCESS)
        ++taken;
    EXPECT_EQ(taken, 10000);
    EXPECT_EQ(Deliver(kSender, window, host::Delivery::Send, 0x400, 1, ""), STATUS_QUOTA_EXCEEDED);
    // A broadcast passes over the full queue; once the receiver takes one, there is room.
    EXPECT_EQ(Deliver(kSender, host::kBroadcastHandle, host::Delivery::Post, 0xC001, 0, ""),
              STATUS_SUCCESS);
    Work(kReceiver);
    EXPECT_EQ(Deliver(kSender, window, host::Delivery::Post, 0x401, 0, ""), STATUS_SUCCESS);
}

TEST_F(WindowServiceTest, RequestsThatDoNotDecodeOrFitAreRefused)
{
    uint32_t window = Block(kReceiver) << 16 | 2;
    PayloadWriter truncated;
    truncated.U32(window).U32(static_cast<uint32_t>(host::Delivery::Send));
    EXPECT_EQ(Ask(kSender, MessageType::DeliverWindowMessage, truncated).status,
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Deliver(kSender, window, static_cast<host::Delivery>(9), 0x400, 0, ""),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Deliver(kSender, window, static_cast<host::Delivery>(0), 0x400, 0, ""),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Publish(kReceiver, window, std::string(2000, 'c'), "t"), STATUS_INVALID_PARAMETER);
    PayloadWriter extra;
    extra.U32(7);
    EXPECT_EQ(Ask(kSender, MessageType::WindowHandleBlock, extra).status, STATUS_INVALID_PARAMETER);
    PayloadWriter wide;
    wide.U64(0x100000002ull).I32(0).U64(0).Bytes(nullptr, 0);
    EXPECT_EQ(Ask(kReceiver, MessageType::CompleteWindowMessage, wide).status,
              STATUS_INVALID_PARAMETER);
}

}  // namespace
