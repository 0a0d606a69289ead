// OperationPrompt: what an operation needs to tell the user that it failed (the record
// of its last error message and the prompt that shows it), and the one way it does so:
// compose the message, show it in an OK box, return the failure code. Operations that
// must release something between composing and showing (the last error is taken before
// any clean-up) compose with FormatError themselves and finish with ShowFailure.
#pragma once

#include "app/core/ErrorMessage.h"
#include "app/core/UserPrompt.h"

class OperationPrompt {
public:
    OperationPrompt(ErrorMessage& error, IUserPrompt& prompt) : error_(error), prompt_(prompt) {}

    // Composes the message into the record as FormatError does, shows it with MB_OK and
    // returns result.
    int Fail(int result, DWORD code, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // Shows the message already composed in the record with MB_OK and returns result.
    int ShowFailure(int result);

protected:
    ErrorMessage& error_;
    IUserPrompt& prompt_;
};
