// Counted-string and memory calls of the run-time library. The system ANSI code page is UTF-8;
// strings the library allocates come from paged pool with their own tag.
#include <ntddk.h>
#include <ntstrsafe.h>

#include "platform/ntdll/StreamingCopy.h"
#include "platform/ntoskrnl/ObjectNamespace.h"
#include "platform/ntoskrnl/Pool.h"

#include <cstdarg>
#include <cstdio>

using namespace platform::kernel;

namespace {

constexpr ULONG kStringTag = PoolTag("Strg");
constexpr size_t kMaximumCountedBytes = 0xFFFE;

}  // namespace

extern "C" {

SIZE_T NTAPI NtRtlCompareMemory(const void* Source1, const void* Source2, SIZE_T Length)
{
    auto* a = static_cast<const unsigned char*>(Source1);
    auto* b = static_cast<const unsigned char*>(Source2);
    SIZE_T same = 0;
    while (same < Length && a[same] == b[same])
        ++same;
    return same;
}

// Copies of a transfer's size go to memory directly: a driver's bounce copy is read next
// by the requester on another processor.
VOID NTAPI NtRtlCopyMemory(void* Destination, const void* Source, SIZE_T Length)
{
    platform::StreamingCopy(Destination, Source, Length);
}

void NTAPI RtlInitUnicodeString(PUNICODE_STRING DestinationString, PCWSTR SourceString)
{
    size_t length = 0;
    if (SourceString)
        while (SourceString[length])
            ++length;
    DestinationString->Buffer = const_cast<PWSTR>(SourceString);
    DestinationString->Length = static_cast<USHORT>(length * sizeof(WCHAR));
    DestinationString->MaximumLength =
        SourceString ? static_cast<USHORT>((length + 1) * sizeof(WCHAR)) : 0;
}

void NTAPI RtlInitAnsiString(PANSI_STRING DestinationString, PCSTR SourceString)
{
    size_t length = SourceString ? strlen(SourceString) : 0;
    DestinationString->Buffer = const_cast<PCHAR>(SourceString);
    DestinationString->Length = static_cast<USHORT>(length);
    DestinationString->MaximumLength = SourceString ? static_cast<USHORT>(length + 1) : 0;
}

NTSTATUS NTAPI RtlAnsiStringToUnicodeString(PUNICODE_STRING DestinationString,
                                            PCANSI_STRING SourceString,
                                            BOOLEAN AllocateDestinationString)
{
    std::u16string wide = FromUtf8(std::string(SourceString->Buffer, SourceString->Length));
    size_t bytes = wide.size() * sizeof(WCHAR);
    if (bytes > kMaximumCountedBytes)
        return STATUS_INVALID_PARAMETER_2;
    if (AllocateDestinationString) {
        auto* buffer =
            static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes + sizeof(WCHAR), kStringTag));
        if (!buffer)
            return STATUS_NO_MEMORY;
        DestinationString->Buffer = buffer;
        DestinationString->MaximumLength = static_cast<USHORT>(bytes + sizeof(WCHAR));
    } else if (bytes > DestinationString->MaximumLength) {
        return STATUS_BUFFER_OVERFLOW;
    }
    memcpy(DestinationString->Buffer, wide.data(), bytes);
    DestinationString->Length = static_cast<USHORT>(bytes);
    if (bytes + sizeof(WCHAR) <= DestinationString->MaximumLength)
        DestinationString->Buffer[wide.size()] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI RtlUnicodeStringToAnsiString(PANSI_STRING DestinationString,
                                            PCUNICODE_STRING SourceString,
                                            BOOLEAN AllocateDestinationString)
{
    std::string narrow = ToUtf8(ToU16(SourceString));
    if (narrow.size() > kMaximumCountedBytes)
        return STATUS_INVALID_PARAMETER_2;
    if (AllocateDestinationString) {
        auto* buffer =
            static_cast<PCHAR>(ExAllocatePoolWithTag(PagedPool, narrow.size() + 1, kStringTag));
        if (!buffer)
            return STATUS_NO_MEMORY;
        DestinationString->Buffer = buffer;
        DestinationString->MaximumLength = static_cast<USHORT>(narrow.size() + 1);
    } else if (narrow.size() > DestinationString->MaximumLength) {
        return STATUS_BUFFER_OVERFLOW;
    }
    memcpy(DestinationString->Buffer, narrow.data(), narrow.size());
    DestinationString->Length = static_cast<USHORT>(narrow.size());
    if (narrow.size() < DestinationString->MaximumLength)
        DestinationString->Buffer[narrow.size()] = 0;
    return STATUS_SUCCESS;
}

void NTAPI RtlFreeUnicodeString(PUNICODE_STRING UnicodeString)
{
    if (UnicodeString->Buffer)
        ExFreePoolWithTag(UnicodeString->Buffer, kStringTag);
    UnicodeString->Buffer = nullptr;
    UnicodeString->Length = UnicodeString->MaximumLength = 0;
}

void NTAPI RtlFreeAnsiString(PANSI_STRING AnsiString)
{
    if (AnsiString->Buffer)
        ExFreePoolWithTag(AnsiString->Buffer, kStringTag);
    AnsiString->Buffer = nullptr;
    AnsiString->Length = AnsiString->MaximumLength = 0;
}

void NTAPI RtlCopyUnicodeString(PUNICODE_STRING DestinationString, PCUNICODE_STRING SourceString)
{
    if (!SourceString) {
        DestinationString->Length = 0;
        return;
    }
    USHORT bytes = SourceString->Length < DestinationString->MaximumLength
                       ? SourceString->Length
                       : DestinationString->MaximumLength;
    memcpy(DestinationString->Buffer, SourceString->Buffer, bytes);
    DestinationString->Length = bytes;
    if (bytes + sizeof(WCHAR) <= DestinationString->MaximumLength)
        DestinationString->Buffer[bytes / sizeof(WCHAR)] = 0;
}

LONG NTAPI RtlCompareUnicodeString(PCUNICODE_STRING String1, PCUNICODE_STRING String2,
                                   BOOLEAN CaseInSensitive)
{
    auto fold = [&](WCHAR c) -> WCHAR {
        return CaseInSensitive && c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
    };
    size_t length1 = String1->Length / sizeof(WCHAR), length2 = String2->Length / sizeof(WCHAR);
    for (size_t i = 0; i < length1 && i < length2; ++i) {
        WCHAR a = fold(String1->Buffer[i]), b = fold(String2->Buffer[i]);
        if (a != b)
            return static_cast<LONG>(a) - static_cast<LONG>(b);
    }
    return static_cast<LONG>(length1) - static_cast<LONG>(length2);
}

NTSTATUS RtlStringCbPrintfA(char* Destination, SIZE_T DestinationBytes, const char* Format, ...)
{
    if (!Destination || DestinationBytes == 0)
        return STATUS_INVALID_PARAMETER;
    va_list arguments;
    va_start(arguments, Format);
    int written = vsnprintf(Destination, DestinationBytes, Format, arguments);
    va_end(arguments);
    if (written < 0) {
        Destination[0] = 0;
        return STATUS_INVALID_PARAMETER;
    }
    return static_cast<SIZE_T>(written) >= DestinationBytes ? STATUS_BUFFER_OVERFLOW
                                                            : STATUS_SUCCESS;
}

}  // extern "C"
