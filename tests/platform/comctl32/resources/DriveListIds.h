// Identifiers of the comctl32 tests' resource script.
#define IDD_DRIVELIST 102
#define IDC_DRIVES 1000
#define IDC_MOUNT 1001
#define IDC_UNMOUNT 1002
#define IDC_DETAILS 1019
#define IDD_COPYPROGRESS 161
#define IDC_COPYLIST 1100
#define IDC_COPYBAR 1101
#define IDC_COPYSTOP 1102
