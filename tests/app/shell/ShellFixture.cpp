// The shell tests' scripted steps and the helpers that act on dialogs like a user.
#include "ShellFixture.h"

#include "platform/user32/HeadlessDisplay.h"

#include <cstring>

namespace shell_test {
namespace {

ScriptedSteps* g_running = nullptr;
const UINT kTickMs = 15;

std::string WindowText(HWND hwnd)
{
    char text[1024] = {};
    ::GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace

ScriptedSteps::ScriptedSteps()
{
    g_running = this;
    timer_ = ::SetTimer(nullptr, 0, kTickMs, Tick);
}

ScriptedSteps::~ScriptedSteps()
{
    ::KillTimer(nullptr, timer_);
    g_running = nullptr;
}

void ScriptedSteps::Add(std::function<void()> step)
{
    steps_.push_back([step = std::move(step)] {
        step();
        return true;
    });
}

void ScriptedSteps::AddWaiting(std::function<bool()> step)
{
    steps_.push_back(std::move(step));
}

void CALLBACK ScriptedSteps::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    ScriptedSteps* self = g_running;
    if (self == nullptr || self->steps_.empty())
        return;
    std::function<bool()> step = self->steps_.front();
    // A step may run a message loop of its own (a click that opens a message box), in
    // which later ticks must not run it again.
    self->steps_.front() = [] { return false; };
    bool done = step();
    if (g_running != self)
        return;
    if (done)
        self->steps_.pop_front();
    else
        self->steps_.front() = std::move(step);
}

HWND FindDialog(const char* caption)
{
    HWND dialog = ::FindWindowA("#32770", caption);
    return dialog != nullptr && ::IsWindowVisible(dialog) ? dialog : nullptr;
}

HWND FindMessageBox()
{
    // A message box is a dialog titled with the application name that holds its text
    // in a static of identifier 0xFFFF (the main window has the same title).
    struct Search {
        HWND found = nullptr;
    } search;
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) {
            char className[32] = {};
            ::GetClassNameA(hwnd, className, sizeof className);
            if (strcmp(className, "#32770") == 0 && ::IsWindowVisible(hwnd) &&
                WindowText(hwnd) == AfxGetAppName() && ::GetDlgItem(hwnd, 0xFFFF) != nullptr) {
                reinterpret_cast<Search*>(param)->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string MessageBoxText(HWND box)
{
    return WindowText(::GetDlgItem(box, 0xFFFF));
}

void ClickControl(HWND dialog, int id)
{
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &rect);
    headless::Click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void TypeInto(HWND dialog, int id, const char* text)
{
    int length = ::GetWindowTextLengthA(::GetDlgItem(dialog, id));
    ClickControl(dialog, id);
    headless::PressKey(VK_END);
    for (int i = 0; i < length; ++i)
        headless::PressKey(VK_BACK);
    headless::TypeText(text);
}

}  // namespace shell_test
