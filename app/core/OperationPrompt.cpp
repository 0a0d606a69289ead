// OperationPrompt::Fail and ShowFailure.
#include "app/core/OperationPrompt.h"

#include <cstdarg>

int OperationPrompt::Fail(int result, DWORD code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatErrorV(&error_, code, format, args);
    va_end(args);
    return ShowFailure(result);
}

int OperationPrompt::ShowFailure(int result)
{
    prompt_.MessageBox(error_.text.c_str(), MB_OK);
    return result;
}
