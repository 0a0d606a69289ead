// The class library's collection templates: the growable array and its typed forms.
#pragma once

#include "afxwin.h"

#include "platform/mfc/Array.h"
