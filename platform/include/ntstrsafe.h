// Bounded kernel-mode string formatting: the text always ends with a terminator, and
// a text that does not fit is cut and reported with STATUS_BUFFER_OVERFLOW.
#pragma once

#include "ntstatus.h"

extern "C" NTSTATUS RtlStringCbPrintfA(char* Destination, SIZE_T DestinationBytes,
                                       const char* Format, ...)
    __attribute__((format(printf, 3, 4)));
