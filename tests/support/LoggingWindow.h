// Logging windows: a window class for each class style whose procedure records every
// message into the MessageLog of the recording in force, then leaves it to DefWindowProcA,
// so a test can compare the messages a call sends with a table while the windows behave
// as plain windows otherwise.
#pragma once

#include "tests/support/MessageLog.h"

#include <windows.h>

namespace testing_support {

// The name of the logging window class with the class style, registered on first use.
const char* LoggingClass(UINT classStyle = 0);

// While it lives, the logging windows record into its log; an inner recording takes
// over until it ends. Windows and recordings belong to the test's thread.
class ScopedRecording {
public:
    explicit ScopedRecording(MessageLog& log);
    ~ScopedRecording();
    ScopedRecording(const ScopedRecording&) = delete;
    ScopedRecording& operator=(const ScopedRecording&) = delete;

private:
    MessageLog* outer_;
};

}  // namespace testing_support
