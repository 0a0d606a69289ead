// The recording stand-ins for the user: message boxes, the partition chooser and the
// progress window.
#include "tests/support/Prompts.h"

#include <algorithm>

namespace testing_support {
namespace {

// The button a box without a scripted answer gets: the one that declines.
int RefusingAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}

}  // namespace

int RecordingPrompt::MessageBox(const char* text, UINT type)
{
    ShownMessage message{text, type};
    if (onShow)
        onShow(message);
    std::lock_guard<std::mutex> guard(lock_);
    shown_.push_back(message);
    if ((type & MB_TYPEMASK) == MB_OK)
        return IDOK;
    if (answers_.empty()) {
        unexpectedQuestion_ = true;
        return RefusingAnswer(type);
    }
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<ShownMessage> RecordingPrompt::Shown() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return shown_;
}

std::vector<std::string> RecordingPrompt::Texts() const
{
    std::vector<std::string> texts;
    for (const ShownMessage& message : Shown())
        texts.push_back(message.text);
    return texts;
}

std::string RecordingPrompt::All() const
{
    std::string all;
    for (const std::string& text : Texts())
        all += text + "\n";
    return all;
}

void RecordingPrompt::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    shown_.clear();
}

bool RecordingPrompt::UnexpectedQuestion() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return unexpectedQuestion_;
}

bool RecordingChooser::ChoosePartition(const std::string (&texts)[4], int* chosen)
{
    ++asked;
    std::copy(std::begin(texts), std::end(texts), std::begin(offered));
    if (answer < 0)
        return false;
    *chosen = answer;
    return true;
}

void RecordingSink::PostProgress(UINT event)
{
    int advanced;
    {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
        advanced = static_cast<int>(std::count(events_.begin(), events_.end(), PROGRESS_ADVANCED));
    }
    if (onEvent)
        onEvent(event, advanced);
}

std::vector<UINT> RecordingSink::Events() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

}  // namespace testing_support
