// Test stand-ins for the user: a message box that records what it was shown and
// answers OK, and a partition chooser that always cancels.
#pragma once

#include "app/core/PartitionChooser.h"
#include "app/core/UserPrompt.h"

#include <string>
#include <vector>

namespace testing_support {

class RecordingPrompt : public IUserPrompt {
public:
    int MessageBox(const char* text, UINT) override
    {
        shown.push_back(text);
        return IDOK;
    }
    // Every message, a line each, for failure output.
    std::string All() const
    {
        std::string all;
        for (const std::string& text : shown)
            all += text + "\n";
        return all;
    }
    std::vector<std::string> shown;
};

class CancellingChooser : public IPartitionChooser {
public:
    bool ChoosePartition(const std::string (&)[4], int*) override { return false; }
};

} // namespace testing_support
