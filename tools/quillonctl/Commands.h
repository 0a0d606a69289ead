// The commands of quillonctl and its exit statuses. Each command takes its own
// arguments (after the command word) and returns the process's exit status.
#pragma once

enum ExitStatus {
    kExitSuccess = 0,
    kExitFailed = 1,       // the operation failed; its message is on standard error
    kExitUsage = 2,        // wrong usage; a usage line is on standard error
    kExitUnanswered = 3,   // a question was needed and not answered
    kExitCancelled = 130,  // cancelled by Ctrl-C
};

int RunAnalyze(int argc, char** argv);

// Prints "usage: quillonctl LINE" on standard error and returns kExitUsage.
int Usage(const char* line);

int RunReg(int argc, char** argv);

int RunMount(int argc, char** argv);
int RunUnmount(int argc, char** argv);
int RunList(int argc, char** argv);
int RunRead(int argc, char** argv);
int RunStop(int argc, char** argv);
int RunCreate(int argc, char** argv);
int RunShrink(int argc, char** argv);
