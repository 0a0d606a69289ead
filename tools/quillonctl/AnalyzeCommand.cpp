// quillonctl analyze [--read-only] [--partition N] IMAGE: the image analysis, printing
// the mount record as one line of JSON.
#include "app/mount/ImageAnalysis.h"
#include "tools/quillonctl/Commands.h"
#include "tools/quillonctl/ConsolePrompt.h"
#include "tools/quillonctl/JsonWriter.h"
#include "tools/quillonctl/PathArgument.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "analyze [--read-only] [--partition N] IMAGE";

bool ParseEntryIndex(const char* text, int* index)
{
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 3)
        return false;
    *index = static_cast<int>(value);
    return true;
}

std::string RecordJson(const MountRecord& record)
{
    std::string fileName(record.FileName, strnlen(record.FileName, sizeof(record.FileName)));
    return JsonWriter()
        .Field("FileName", fileName)
        .Field("ImageOffset", record.ImageOffset)
        .Field("DiskLength", record.DiskLength)
        .Field("ReadOnly", record.ReadOnly)
        .Field("DriveKind", record.DriveKind)
        .Field("PartitionType", record.PartitionType)
        .Line();
}

}  // namespace

int RunAnalyze(int argc, char** argv)
{
    bool readOnly = false;
    int partition = -1;
    const char* image = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--read-only") == 0) {
            readOnly = true;
        } else if (strcmp(argv[i], "--partition") == 0) {
            if (i + 1 >= argc || !ParseEntryIndex(argv[++i], &partition))
                return Usage(kUsage);
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return Usage(kUsage);
        } else if (image) {
            return Usage(kUsage);
        } else {
            image = argv[i];
        }
    }
    if (!image)
        return Usage(kUsage);

    std::string path;
    if (!ImagePathArgument(image, &path))
        return kExitFailed;
    ErrorMessage error;
    ConsolePrompt prompt;
    ConsolePartitionChooser chooser(partition);
    ImageAnalysis analysis(error, prompt, chooser);
    MountRecord record;
    int result = analysis.AnalyzeImage(path.c_str(), &record, readOnly ? TRUE : FALSE);
    if (result == ANALYZE_CANCELLED) {
        if (chooser.ChoiceNotOffered()) {
            fprintf(stderr, "quillonctl: partition %d is not offered\n", partition);
            return Usage(kUsage);
        }
        return kExitUnanswered;
    }
    if (result != ANALYZE_OK)
        return kExitFailed;
    printf("%s\n", RecordJson(record).c_str());
    return kExitSuccess;
}
