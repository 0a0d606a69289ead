// The progress figures as one line on standard error, redrawn in place when standard
// error is a terminal (and never drawn otherwise). Messages of the worker go through
// it so that a message never lands in the middle of the line.
#pragma once

#include "app/tools/ProgressTask.h"
#include "tools/quillonctl/ConsolePrompt.h"

#include <mutex>

class ProgressLine : public IUserPrompt {
public:
    ProgressLine(ConsolePrompt& prompt, bool onTerminal) : prompt_(prompt), onTerminal_(onTerminal)
    {
    }

    // The worker's message boxes: the line is cleared first and drawn again later.
    int MessageBox(const char* text, UINT type) override;

    // Draws the task's current texts.
    void Draw(const ProgressTask& task);
    // Removes the line at the end.
    void Clear();

private:
    void ClearLocked();

    ConsolePrompt& prompt_;
    bool onTerminal_;
    std::mutex lock_;     // serialises the line and the messages on standard error
    bool drawn_ = false;  // guarded by lock_
};
