// Identifiers of the sample application's resources, shared by its classes and its
// resource script.
#define IDD_SETTINGS 130
#define IDD_MAIN 131
#define IDR_MAINMENU 128
#define IDR_POPUPMENU 137

#define IDC_AUTOSTART 1005
#define IDC_GRIDLINES 1008
#define IDC_THREESTATE 1009
#define IDC_DELAY 1010
#define IDC_NAME 1011
#define IDC_HISTORY 1030
#define IDC_LINK 1036
#define IDC_PLAIN 1037
#define IDC_DRAWN 1038
#define IDC_REFLECTEX 1039

#define ID_FILE_MOUNT 32791
#define ID_FILE_UNMOUNT 32792
#define ID_FILE_CREATE 32793
#define ID_VIEW_GRID 32794
#define ID_VIEW_NAME 32795
#define ID_TRAY_RESTORE 32782
#define ID_TRAY_MINIMIZE 32783

#define IDS_GREETING 1001
#define IDS_FORMAT 1002
