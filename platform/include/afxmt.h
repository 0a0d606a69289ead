// The class library's synchronisation classes: mutexes, events and the single lock.
#pragma once

#include "afxwin.h"

#include "mfc/SyncObject.h"
#include "mfc/Mutex.h"
#include "mfc/Event.h"
#include "mfc/SingleLock.h"
