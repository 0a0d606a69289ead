// Identifiers of the test resource script, as a program's resource header holds them.
#define IDD_MOUNT 131
#define IDR_MAINMENU 128
#define IDD_WITHMENU 132
#define IDD_COMMON 133
#define IDC_LIST 1000
#define IDC_PROGRESS 1037
#define IDC_UNIT 1033
#define IDC_PATH 1030
#define IDC_BROWSE 1010
#define IDC_READONLY 1027
#define IDC_GROUP (1000 + 19)
#define IDC_STATIC (-1)
#define IDS_MOUNT_TIP 1001
#define IDS_QUESTION 1002
#define ID_FILE_MOUNT 32791
#define ID_APP_EXIT 0xE141
