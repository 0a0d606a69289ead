// The class library's synchronisation classes: mutexes, events and the single lock.
#pragma once

#include "afxwin.h"

#include "platform/mfc/SyncObject.h"
#include "platform/mfc/Mutex.h"
#include "platform/mfc/Event.h"
#include "platform/mfc/SingleLock.h"
