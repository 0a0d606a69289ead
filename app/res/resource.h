// Identifiers of the program's resources, shared by its classes and its resource script
// Quillon.rc: dialog templates, menus, icons, the About bitmap, control and command
// identifiers, and the strings of the string table. A control's tooltip is the string with
// the control's own identifier. Only macros, so that the resource compiler can read it.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_QUILLON_DIALOG 102
#define IDD_SETTINGS 130
#define IDD_MOUNT 131
#define IDD_CREATE 133
#define IDD_SHRINK 160
#define IDD_PROGRESS 161
#define IDD_PARTITION 162

// The application icon and the main menu share their number, as the framework's
// main-frame resources do; the notification-area menu is named like its icon identifier.
#define IDR_MAINFRAME 128
#define IDR_TRAYMENU 137

// The About dialog's picture.
#define IDB_ABOUT 134

// Drive icons of the list, by drive kind, and their read-only forms.
#define IDI_DRIVE_UNKNOWN 138
#define IDI_DRIVE_CDROM 139
#define IDI_DRIVE_FIXED 140
#define IDI_DRIVE_FLOPPY 141
#define IDI_DRIVE_RAM 142
#define IDI_DRIVE_REMOVABLE 143
#define IDI_DRIVE_REMOVABLE_RO 149
#define IDI_DRIVE_FIXED_RO 150
#define IDI_DRIVE_FLOPPY_RO 151
#define IDI_DRIVE_RAM_RO 152

// Icons of the main window's command buttons.
#define IDI_UNMOUNT 155
#define IDI_CREATE 156
#define IDI_MOUNT 157
#define IDI_SHRINK 158
#define IDI_UNMOUNT_DISABLED 159

// Strings composed into messages (the tooltips follow the control identifiers).
#define IDS_HELP_OPEN_FAILED 102
#define IDS_SHRINK_READ_ONLY 103
#define IDS_REPLACE_EXISTING 104
#define IDS_CREATE_READ_ONLY 105
#define IDS_UNSUPPORTED_SYSTEM 57345  // AFX_IDS_APP_TITLE (57344) is the application title

// Controls.
#define IDC_DRIVE_LIST 1000
#define IDC_MOUNT 1001
#define IDC_UNMOUNT 1002
#define IDC_CREATE 1003
#define IDC_SHRINK 1004
#define IDC_AUTOSTART 1005
#define IDC_XBTN_QUIT 1006
#define IDC_ALPHA_BLENDING 1007
#define IDC_GRIDLINES 1008
#define IDC_TOOLTIP_DELAY 1009
#define IDC_BROWSE 1010
#define IDC_DRIVE 1011
#define IDC_SIZE 1012
#define IDC_MOUNT_PREVIOUS 1013
#define IDC_DETAILS 1019
#define IDC_READ_ONLY 1027
#define IDC_ALLOCATE_ALL 1028
#define IDC_IMAGE_PATH 1030
#define IDC_SIZE_UNIT 1033
#define IDC_VERSION 1034
#define IDC_DATE 1035
#define IDC_LINK 1036
#define IDC_PROGRESS 1037
#define IDC_ACTION 1038
#define IDC_DONE 1039
#define IDC_RATE 1040
#define IDC_TIME 1041
#define IDC_PARTITION 1042

// Menu commands; About (57664) and Exit (57665) are the framework's ID_APP_ABOUT and
// ID_APP_EXIT.
#define ID_EDIT_SETTINGS 32772
#define ID_TRAY_RESTORE 32782
#define ID_TRAY_MINIMIZE 32783
#define ID_FILE_MOUNT 32791
#define ID_FILE_UNMOUNT 32792
#define ID_FILE_CREATE 32793
#define ID_FILE_SHRINK 32794
