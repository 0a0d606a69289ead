// The session's windows as the host keeps them: which process owns each block of window
// handles, the top-level windows other processes find (class and title), and the work
// waiting for each process's window agent (messages to deliver, answers to messages it
// sent, questions about its windows). The host never waits for a window's thread: a sent
// message is handed to the receiver's agent and its result handed back to the sender's,
// so a receiver that hangs holds up only the sender that waits for it.
#pragma once

#include "platform/host/HostServer.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace host {

class WindowService {
public:
    void Register(HostServer& server);
    // A process ended: its handle blocks, windows and work go, the messages it was sent
    // come back to their senders failed, and questions about its windows are answered so.
    void CloseProcess(pid_t pid);

private:
    struct Process {
        std::deque<Buffer> work;  // encoded AwaitWindowWork replies, oldest first
    };
    struct TopWindow {
        pid_t pid = 0;
        uint32_t thread = 0;
        std::string className;
        std::string title;
        uint64_t order = 0;  // the later published, the nearer the top
    };
    struct PendingSend {
        pid_t sender = 0;
        uint64_t cookie = 0;
        pid_t receiver = 0;
    };
    struct PendingQuery {
        pid_t target = 0;
        bool answered = false;
        int32_t status = 0;
        uint64_t value = 0;
    };

    ReplyHeader HandleBlock(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Publish(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Withdraw(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Find(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader ListTops(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Deliver(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Complete(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader AwaitWork(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Query(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader Answer(const PeerIdentity& peer, PayloadReader& request, PayloadWriter& reply);
    ReplyHeader RegisterMessage(const PeerIdentity& peer, PayloadReader& request,
                                PayloadWriter& reply);

    // The process owning the handle's block, or 0 (lock_ held).
    pid_t OwnerOf(uint64_t handle) const;
    // Queues work for a process's agent and wakes the agents (lock_ held).
    void QueueWork(pid_t pid, PayloadWriter work);
    // The answer to a message a sender waits for (lock_ held).
    void QueueReply(const PendingSend& send, int32_t status, uint64_t result,
                    const uint8_t* data = nullptr, uint32_t length = 0);
    // Posts a message to every top-level window of the other processes (lock_ held).
    void Broadcast(pid_t sender, uint32_t message, uint64_t wParam, uint64_t lParam);

    std::mutex lock_;
    std::condition_variable changed_;           // work queued or a question answered
    std::map<uint32_t, pid_t> blockOwners_;     // guarded by lock_
    uint32_t nextBlock_ = kFirstWindowBlock;    // guarded by lock_
    std::map<pid_t, Process> processes_;        // guarded by lock_
    std::map<uint32_t, TopWindow> tops_;        // guarded by lock_
    uint64_t nextOrder_ = 1;                    // guarded by lock_
    std::map<uint64_t, PendingSend> sends_;     // guarded by lock_
    std::map<uint64_t, PendingQuery> queries_;  // guarded by lock_
    uint64_t nextId_ = 1;                       // guarded by lock_
    std::map<std::string, uint32_t> messages_;  // registered names, upper case; guarded by lock_
    std::set<uint32_t> numbersTaken_;           // guarded by lock_
};

}  // namespace host
