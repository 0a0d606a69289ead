// CInstanceChecker: the single-instance guard. A named start-up mutex serialises the
// start of instances across processes; the first instance publishes its main window's
// handle in a 4-byte named file mapping, through which a later start finds it, brings
// it to the front and hands it its first command-line argument (WM_COPYDATA).
#pragma once

#include <afxmt.h>
#include <afxwin.h>

class CInstanceChecker : public CObject {
    DECLARE_DYNAMIC(CInstanceChecker)
public:
    // The holder of the class-wide mapping handle: the program's first process-wide
    // object, whose destruction at exit closes the handle if one is open.
    class MappingHolder {
    public:
        MappingHolder() = default;
        ~MappingHolder() { Close(); }
        MappingHolder(const MappingHolder&) = delete;
        MappingHolder& operator=(const MappingHolder&) = delete;
        // Closes the mapping handle; the mapping goes with the last handle to it.
        static void Close();
    };

    explicit CInstanceChecker(LPCTSTR startupMutexName);
    ~CInstanceChecker() override;

    // Waits, without a time-out, until no other instance is in its start-up.
    void LockStartup();
    // True when the mapping of a first instance exists.
    BOOL IsAnotherInstanceRunning();
    // Creates the mapping, publishes WindowToPublish() in it and lets the next start
    // proceed. False when another instance runs or the mapping cannot be made or viewed;
    // then nothing is published and the start-up lock stays held.
    BOOL RegisterAsFirstInstance();
    // Activates the first instance and sends it the argument (null: none). Answers the
    // first instance's window as published, or null.
    HWND HandOffToFirstInstance(LPCTSTR argument);

    // "CInstanceChecker_MMF_" and the application name.
    virtual CString MappingName();
    // The application's main window, or null.
    virtual HWND WindowToPublish();

    // The mapping handle while this process is registered as the first instance.
    static HANDLE MappingHandle() { return s_mapping; }

private:
    void ReleaseStartupLock();
    static void Activate(HWND firstInstance);
    static void SendArgument(HWND firstInstance, LPCTSTR argument);

    CMutex m_instanceDataMutex;
    CMutex m_startupMutex;
    CSingleLock* m_startupLock = nullptr;  // present while this process holds the start-up mutex

    static HANDLE s_mapping;
};
