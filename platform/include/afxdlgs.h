// The class library's header of the standard dialogs. The file dialogs come with the
// common dialogs of the platform; until then it gives what afxwin.h gives.
#pragma once

#include "afxwin.h"
