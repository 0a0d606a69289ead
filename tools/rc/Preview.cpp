// rcpreview: renders one dialog of a resource script on the headless display into a PNG,
// for whoever designs or reviews a dialog; the common controls are registered.
//   rcpreview [-I dir]... SCRIPT.rc DIALOG_ID OUT.png
// DIALOG_ID is a number, a #defined symbol of the script or a dialog name.
#include "tools/rc/CommandLine.h"
#include "tools/rc/ResourceCompiler.h"
#include "tools/rc/ResourceRegistration.h"

#include "platform/user32/HeadlessDisplay.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

INT_PTR CALLBACK PreviewProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

}  // namespace

int main(int argc, char** argv)
{
    rc::CommandLine line = rc::ParseCommandLine(argc, argv);
    const std::vector<std::string>& args = line.operands;
    if (args.size() != 3) {
        fprintf(stderr, "usage: rcpreview [-I dir]... SCRIPT.rc DIALOG_ID OUT.png\n");
        return 2;
    }
    rc::ResourceCompiler compiler(line.includes);
    if (!rc::CompileOrReport(compiler, args[0]))
        return 1;
    InitCommonControls();  // list views, progress bars and the like in the templates
    rc::ResourceRegistration registration(compiler.Resources());
    long id = 0;
    std::string name = args[1];
    LPCSTR templateName;
    char* end = nullptr;
    id = strtol(name.c_str(), &end, 0);
    if (end != name.c_str() && *end == '\0')
        templateName = MAKEINTRESOURCE(id);
    else if (compiler.Symbol(name, &id))
        templateName = MAKEINTRESOURCE(id);
    else
        templateName = name.c_str();
    HWND dialog = CreateDialogParamA(nullptr, templateName, nullptr, PreviewProc, 0);
    if (dialog == nullptr) {
        fprintf(stderr, "rcpreview: no dialog %s in %s (error %lu)\n", name.c_str(),
                args[0].c_str(), static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    bool written = headless::Snapshot(dialog, args[2].c_str());
    DestroyWindow(dialog);
    if (!written) {
        fprintf(stderr, "rcpreview: cannot write %s\n", args[2].c_str());
        return 1;
    }
    return 0;
}
