// The command-line answers to the program's questions: messages go to standard error,
// one block each; questions are answered yes when allowed, else left unanswered; the
// partition chooser takes the entry given on the command line or lists the offered
// entries.
#pragma once

#include "app/core/PartitionChooser.h"
#include "app/core/UserPrompt.h"

class ConsolePrompt : public IUserPrompt {
public:
    explicit ConsolePrompt(bool answerYes = false) : answerYes_(answerYes) {}

    int MessageBox(const char* text, UINT type) override;

    // True when a question came that could not be answered (no --yes).
    bool Unanswered() const { return unanswered_; }

private:
    bool answerYes_;
    bool unanswered_ = false;
    bool printedBefore_ = false;
};

class ConsolePartitionChooser : public IPartitionChooser {
public:
    explicit ConsolePartitionChooser(int preselected) : preselected_(preselected) {}

    bool ChoosePartition(const std::string (&entryTexts)[4], int* chosenEntry) override;

    bool Asked() const { return asked_; }
    bool ChoiceNotOffered() const { return choiceNotOffered_; }

private:
    int preselected_;  // -1: not given on the command line
    bool asked_ = false;
    bool choiceNotOffered_ = false;
};
