// CMutex: a mutex kernel object, held by one thread at a time. Named mutexes are shared
// between processes through the session; until the session keeps named objects, a name
// makes construction fail with a CResourceException (kernel32 refuses the name with
// ERROR_NOT_SUPPORTED), and unnamed mutexes work within the process.
#pragma once

#include "platform/mfc/SyncObject.h"

class CMutex : public CSyncObject {
    DECLARE_DYNAMIC(CMutex)
public:
    // Throws CResourceException when the mutex cannot be made.
    explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCTSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);

    BOOL Unlock() override;
};
