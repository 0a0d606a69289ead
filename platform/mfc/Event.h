// CEvent: an event kernel object, manual- or auto-reset, signalled by SetEvent. Only
// unnamed events exist until the session keeps named objects (a name throws, as for
// CMutex).
#pragma once

#include "platform/mfc/SyncObject.h"

class CEvent : public CSyncObject {
    DECLARE_DYNAMIC(CEvent)
public:
    // Throws CResourceException when the event cannot be made.
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE,
                    LPCTSTR lpszName = nullptr, LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);

    BOOL SetEvent() { return ::SetEvent(m_hObject); }
    BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
    BOOL Unlock() override { return TRUE; }
};
