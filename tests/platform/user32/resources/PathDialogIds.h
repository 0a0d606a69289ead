// Identifiers of the path dialog's resource script, shared with the tests that build the
// same dialog from an in-memory template.
#define IDD_PATHDIALOG 140
#define IDC_PATH 1030
#define IDC_NAME 1031
#define IDC_DRIVE 1011
#define IDD_SIMPLEPATHDIALOG 141
#define IDI_SHARED 150
