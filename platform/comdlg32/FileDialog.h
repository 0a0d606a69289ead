// The open and save dialog: one modal dialog from a template built in code, on the
// standard controls (statics, an edit, two drop-down lists, a list box, push buttons and
// a check box), that browses the drive letters and folders, filters the files by type and
// checks the name the user gives as the flags ask before it closes.
#pragma once

#include "platform/comdlg32/FileFilter.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// What one run of the dialog is asked.
struct FileDialogRequest {
    bool save = false;
    std::string title;  // the caption, and of the dialog's message boxes
    DWORD flags = 0;    // the OFN_* flags
    std::vector<FilterEntry> filters;
    int filterIndex = -1;          // the type chosen at first, from 0; -1 without types
    std::string initialFolder;     // a full Windows folder
    std::string initialName;       // the file name field's text at first
    std::string defaultExtension;  // appended to a name typed without one; empty for none
    size_t maxPath = 0;            // the caller's buffer, in characters with the null
};

enum class FileDialogOutcome {
    Chosen,          // path holds the file
    Cancelled,       // the user closed the dialog
    BufferTooSmall,  // path holds the file, longer than the caller's buffer
    Failed,          // the dialog could not be made
};

struct FileDialogResult {
    FileDialogOutcome outcome = FileDialogOutcome::Failed;
    std::string path;       // a full Windows path
    int filterIndex = -1;   // the type chosen last
    bool readOnly = false;  // the read-only check box, when it was shown
};

FileDialogResult RunFileDialog(HWND owner, const FileDialogRequest& request);

}  // namespace platform
