// The class library's state of one thread: the message being handled (for Default and
// reflection), the objects whose windows are being created, the window whose control
// notifications are locked out during data exchange, the thread object, and the
// handle-map lock count.
#pragma once

#include <windows.h>

class CWnd;
class CWinThread;

namespace platform::mfc {

struct ThreadState {
    MSG lastSentMsg{};                   // the message AfxCallWndProc is handling
    CWnd* pendingCreate = nullptr;       // CreateEx's object, until its window's first message
    CWnd* pendingDialog = nullptr;       // the dialog object whose window is being made
    HWND lockoutNotifyWindow = nullptr;  // UpdateData's window: control notifications ignored
    CWinThread* thread = nullptr;        // set on threads that AfxBeginThread started
    int tempMapLock = 0;                 // handlers running; temporaries live while above 0
    MSG pumpMsg{};                       // the last message pumped without a thread object
};

ThreadState& CurrentThreadState();

// Deletes the calling thread's temporary objects of every kind.
void DeleteAllTemporaries();

}  // namespace platform::mfc
