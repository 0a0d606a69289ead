// Windows across the processes of the session, through the session host: the block of
// window handles this process takes its handles from (so a handle names one window of
// one process), publishing the top-level windows other processes find, and sending,
// posting and asking about another process's window. A window agent thread of the
// process takes what the host brings (messages for its windows, the results of messages
// it sent, questions about its windows): messages go to their window's thread, which
// runs them when it looks at its queue, as an inter-thread send runs on Windows;
// questions are answered by the agent itself. Within the process nothing here is asked.
#pragma once

#include <windows.h>

#include "platform/host/Protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Joins the session of the runtime folder in force, once per process and folder: takes
// a block of handles from the host (started when none runs) and starts the agent. With
// no host to be had, the process's windows stay its own (block 1). Called before a
// top-level window is made, without the user lock.
void JoinWindowSession();

// A new handle for a window of this process that inUse does not know yet (caller holds
// the user lock).
HWND NewWindowHandle(bool (*inUse)(HWND));

// True when hwnd may name a window of another process of the session: a handle of a
// block this process does not own.
bool IsForeignWindow(HWND hwnd);

// Tells the host of a top-level window (its class and title, for FindWindow and
// broadcasts) and that it is one no more. Without the user lock.
void PublishTopWindow(HWND hwnd);
void WithdrawTopWindow(HWND hwnd);

// The newest top-level window of another process with the class (null: any) and title
// (null: any), or null.
HWND FindForeignWindow(LPCSTR className, LPCSTR title);
// The other processes' top-level windows, newest first.
std::vector<HWND> ForeignTopWindows();

// Has another process's window thread do what delivery says (a sent message, ShowWindow,
// SetForegroundWindow) and waits for its result, running messages sent to this thread
// meanwhile unless block is set. False, with the last error set, when the window is not
// there (ERROR_INVALID_WINDOW_HANDLE) or timeoutMs (INFINITE: none) passed first
// (ERROR_TIMEOUT). WM_COPYDATA's bytes travel with it.
bool SendToForeignWindow(HWND hwnd, host::Delivery delivery, UINT message, WPARAM wParam,
                         LPARAM lParam, DWORD timeoutMs, bool block, LRESULT* result);
// Posts a message to another process's window, or with HWND_BROADCAST to every top-level
// window of the other processes. False, with the last error set, when it cannot go.
bool PostToForeignWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Asks another process about its window; false when the window is not there (or its
// process did not answer).
bool QueryForeignWindow(HWND hwnd, host::WindowQuery what, uint64_t* value,
                        DWORD* processId = nullptr);

// The session's number for a registered message name, or 0 when no host runs.
UINT SessionMessageNumber(const std::string& upperName);

}  // namespace platform
