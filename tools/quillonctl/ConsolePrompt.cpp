// Message boxes and the partition chooser on standard error.
#include "tools/quillonctl/ConsolePrompt.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <utility>
#include <vector>

int ConsolePrompt::MessageBox(const char* text, UINT type)
{
    if (printedBefore_)
        fputc('\n', stderr);
    fprintf(stderr, "%s\n", text);
    printedBefore_ = true;
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        if (answerYes_)
            return IDYES;
        unanswered_ = true;
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    case MB_OKCANCEL:
        if (answerYes_)
            return IDOK;
        unanswered_ = true;
        return IDCANCEL;
    default: return IDOK;
    }
}

bool ConsolePartitionChooser::ChoosePartition(const std::string (&entryTexts)[4], int* chosenEntry)
{
    asked_ = true;
    // The offered lines are the entries that are not unallocated, in the order the
    // partition dialog shows them (sorted by text).
    std::vector<std::pair<std::string, int>> offered;
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(entryTexts[i].c_str(), "Unallocated") != 0)
            offered.emplace_back(entryTexts[i], i);
    std::stable_sort(offered.begin(), offered.end());
    if (preselected_ >= 0) {
        for (const auto& line : offered) {
            if (line.second == preselected_) {
                *chosenEntry = preselected_;
                return true;
            }
        }
        choiceNotOffered_ = true;
        return false;
    }
    for (const auto& line : offered)
        fprintf(stderr, "%d\t%s\n", line.second, line.first.c_str());
    return false;
}
