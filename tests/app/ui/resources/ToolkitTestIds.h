// Identifiers of the toolkit tests' dialogs, shared by the tests and their resource
// script. The control identifiers with tooltip strings are the program's own.
#define IDD_TOOLKIT 300
#define IDD_PLAIN 301
#define IDD_SIZEABLE 302
#define IDD_HISTORY 303

#define IDC_BUTTON_NOTIP 1500
#define IDC_SINGLE_EDIT 1010
#define IDC_MULTI_EDIT 1028
#define IDC_PATH 1030
#define IDC_LETTERS 1011
#define IDC_LIST_GROUP 1019
#define IDC_LIST 1000
#define IDC_MOUNT 1001
#define IDC_UNMOUNT 1002
