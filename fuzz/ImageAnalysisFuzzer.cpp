// Fuzzes the image analysis's decision over a file's head and .ifu trailer: any bytes,
// any length. The first byte holds the user's read-only choice (its top bit) and picks
// the partition chooser's answer (the rest of it); the remaining bytes are the file,
// whose last 164 bytes are its offset info block. The head and trailer buffers are
// allocated at exactly the sizes the analysis reads, so AddressSanitizer catches any read
// beyond them. The seeds are the heads of real images, long enough to hold the ISO 9660
// volume descriptor at 32768 (fuzz/make-image-analysis-seeds.sh).
#include "app/mount/ImageAnalysis.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class SilentPrompt : public IUserPrompt {
public:
    int MessageBox(const char*, UINT) override { return IDOK; }
};

// Chooses the entry that the first input byte names, or cancels.
class ByteChooser : public IPartitionChooser {
public:
    explicit ByteChooser(uint8_t choice) : choice_(choice) {}
    bool ChoosePartition(const std::string (&)[4], int* chosen) override
    {
        if (choice_ >= 5)
            return false;
        *chosen = choice_;
        return true;
    }

private:
    uint8_t choice_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    BOOL readOnlyChoice = (data[0] & 0x80) != 0;
    uint8_t choice = (data[0] & 0x7F) % 6;
    data++;
    size--;

    // The file's head as the analysis reads it: zero beyond the file's end.
    std::unique_ptr<BYTE[]> head(new BYTE[IMAGE_HEAD_SIZE]);
    memset(head.get(), 0, IMAGE_HEAD_SIZE);
    memcpy(head.get(), data, size < IMAGE_HEAD_SIZE ? size : IMAGE_HEAD_SIZE);

    BOOL offsetInfoValid = FALSE;
    LONGLONG diskLength = static_cast<LONGLONG>(size);
    if (size >= OFFSET_INFO_BLOCK_SIZE) {
        BYTE block[OFFSET_INFO_BLOCK_SIZE];
        memcpy(block, data + size - OFFSET_INFO_BLOCK_SIZE, OFFSET_INFO_BLOCK_SIZE);
        ULONGLONG start = 0, end = 0;
        if (ReadOffsetInfoBlock(block, &start, &end) && end >= start &&
            end - start <= static_cast<ULONGLONG>(INT64_MAX)) {
            diskLength = static_cast<LONGLONG>(end - start);
            offsetInfoValid = TRUE;
        }
    }

    ErrorMessage error;
    SilentPrompt prompt;
    ByteChooser chooser(choice);
    ImageAnalysis analysis(error, prompt, chooser);
    MountRecord record;
    memset(&record, 0, sizeof(record));
    FormObjectPath("Z:\\fuzz\\image.ifu", record.FileName);
    record.DiskLength = diskLength;
    record.ReadOnly = offsetInfoValid || readOnlyChoice;
    int result = analysis.Classify("Z:\\fuzz\\image.ifu", head.get(), static_cast<LONGLONG>(size),
                                   offsetInfoValid, readOnlyChoice, &record);
    if (result == ANALYZE_OK) {
        // Read-only asked for, or given by a valid offset info block, stays read-only.
        if ((readOnlyChoice || offsetInfoValid) && !record.ReadOnly)
            __builtin_trap();
        // An ISO 9660 volume is always a read-only CD/DVD drive.
        bool iso = memcmp(head.get() + 32769, "CD001", 5) == 0;
        if (iso && (record.DriveKind != CdDvd || !record.ReadOnly))
            __builtin_trap();
        // A successful analysis always names a kind the driver serves.
        if (record.DriveKind != Fixed && record.DriveKind != Floppy && record.DriveKind != CdDvd)
            __builtin_trap();
        // A chosen partition starts inside the file.
        if (record.ImageOffset != 0 &&
            (record.ImageOffset < 0 || record.ImageOffset >= static_cast<LONGLONG>(size)))
            __builtin_trap();
    }
    return 0;
}
