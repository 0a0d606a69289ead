// The control identifiers of the common dialogs' templates: in the open and save
// dialogs the file name field (edt1), the list of folders and files (lst1), the file type
// box (cmb1), the drive box (cmb2), their labels (stc2 to stc4), the read-only check box
// (chx1) and the push buttons (psh1 goes up one folder, pshHelp).
#pragma once

#define psh1 0x0400
#define pshHelp 0x040e
#define chx1 0x0410
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define lst1 0x0460
#define cmb1 0x0470
#define cmb2 0x0471
#define edt1 0x0480
