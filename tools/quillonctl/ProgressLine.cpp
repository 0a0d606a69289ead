// Progress line drawing with a carriage return and erase-to-end-of-line.
#include "tools/quillonctl/ProgressLine.h"

#include <cstdio>

int ProgressLine::MessageBox(const char* text, UINT type)
{
    std::lock_guard<std::mutex> guard(lock_);
    ClearLocked();
    return prompt_.MessageBox(text, type);
}

void ProgressLine::Draw(const ProgressTask& task)
{
    if (!onTerminal_)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    fprintf(stderr, "\r%s  %s  %s  %s\033[K", task.Title().c_str(), task.DoneText().c_str(),
            task.RateText().c_str(), task.TimeText().c_str());
    fflush(stderr);
    drawn_ = true;
}

void ProgressLine::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    ClearLocked();
}

void ProgressLine::ClearLocked()
{
    if (!drawn_)
        return;
    fputs("\r\033[K", stderr);
    fflush(stderr);
    drawn_ = false;
}
