// The receiving side of the XDND protocol (version 5) for the X11 display: our windows
// say they take drops, accept file lists over windows with WS_EX_ACCEPTFILES (or under
// such a parent), fetch the dropped "text/uri-list" and post it as WM_DROPFILES.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace platform {

class X11DropTarget {
public:
    // windowOfX: the top-level window an X window shows, or null.
    X11DropTarget(_XDisplay* display, std::function<HWND(unsigned long)> windowOfX);
    // Marks an X window as a drop target.
    void Advertise(unsigned long xwin);
    // XdndEnter, XdndPosition, XdndLeave and XdndDrop.
    void HandleMessage(const _XEvent& event);
    // The dropped data, converted at our request.
    void SelectionArrived(const _XEvent& event);

    // The files of a "text/uri-list" as Windows paths; local files only.
    static std::vector<std::string> DosPathsOfUriList(const std::string& list);

private:
    void Position(const _XEvent& event);
    void Drop(const _XEvent& event);
    void Finish(bool accepted);

    _XDisplay* display_;
    std::function<HWND(unsigned long)> windowOfX_;
    unsigned long aware_, enter_, position_, status_, leave_, drop_, finished_, selection_,
        uriList_, actionCopy_, property_;
    // The drag in progress; only the reader thread touches these.
    unsigned long source_ = 0;  // the source's X window
    unsigned long over_ = 0;    // our X window under the drag
    HWND target_ = nullptr;     // the window that takes the files, or null
    POINT point_{};             // screen position of the drop
};

}  // namespace platform
