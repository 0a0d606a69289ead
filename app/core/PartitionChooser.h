// The partition chooser the image analysis asks when a partition table holds two or
// more partitions. The partition dialog answers it; so does the command-line companion.
#pragma once

#include <string>

class IPartitionChooser {
public:
    virtual ~IPartitionChooser() = default;

    // entryTexts holds one text per MBR entry, in entry order ("Unallocated" for an
    // empty one). True with the chosen entry's index (0 to 3), false when cancelled.
    virtual bool ChoosePartition(const std::string (&entryTexts)[4], int* chosenEntry) = 0;
};
