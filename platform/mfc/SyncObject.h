// CSyncObject, the base of the class library's synchronisation objects: it owns a kernel
// handle that waits are made on, and closes it when destroyed.
#pragma once

#include "platform/mfc/Object.h"

class CSyncObject : public CObject {
    DECLARE_DYNAMIC(CSyncObject)
public:
    explicit CSyncObject(LPCTSTR pstrName);
    ~CSyncObject() override;

    // TRUE when the wait succeeded (an abandoned mutex counts) within dwTimeout ms.
    virtual BOOL Lock(DWORD dwTimeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG, LONG* = nullptr) { return TRUE; }
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;
};
