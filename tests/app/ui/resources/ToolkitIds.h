// Identifiers of the toolkit tests' resources: icons of plain colours, and a dialog with
// a report list, icon buttons and link texts.
#pragma once

#define IDI_RED 201
#define IDI_GRAY 202
#define IDI_GREEN 203

#define IDD_CONTROLS 300
#define IDC_LIST 1000
#define IDC_BUTTON_A 1001
#define IDC_BUTTON_B 1002
#define IDC_SMALL_BUTTON 1003
#define IDC_LINK 1010
#define IDC_LINK_RIGHT 1011
#define IDC_LINK_EMPTY 1012
#define IDC_LINK_CENTER 1013
