// CInstanceChecker: the start-up mutex, the instance mapping with the first instance's
// window handle as a 32-bit value, and the hand-off to the first instance.
#include "app/shell/InstanceChecker.h"

#include <cstring>
#include <new>

IMPLEMENT_DYNAMIC(CInstanceChecker, CObject)

HANDLE CInstanceChecker::s_mapping = nullptr;

namespace {

const DWORD kMappingSize = sizeof(DWORD);
const char kMappingPrefix[] = "CInstanceChecker_MMF_";

}  // namespace

void CInstanceChecker::MappingHolder::Close()
{
    if (s_mapping != nullptr)
        ::CloseHandle(s_mapping);
    s_mapping = nullptr;
}

CInstanceChecker::CInstanceChecker(LPCTSTR startupMutexName)
    : m_instanceDataMutex(FALSE, nullptr), m_startupMutex(FALSE, startupMutexName)
{
}

CInstanceChecker::~CInstanceChecker()
{
    ReleaseStartupLock();
}

CString CInstanceChecker::MappingName()
{
    LPCTSTR appName = AfxGetAppName();
    return CString(kMappingPrefix) + (appName != nullptr ? appName : "");
}

HWND CInstanceChecker::WindowToPublish()
{
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

void CInstanceChecker::LockStartup()
{
    m_startupLock = new (std::nothrow) CSingleLock(&m_startupMutex, TRUE);
}

BOOL CInstanceChecker::IsAnotherInstanceRunning()
{
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, MappingName());
    if (mapping == nullptr)
        return FALSE;
    ::CloseHandle(mapping);
    return TRUE;
}

BOOL CInstanceChecker::RegisterAsFirstInstance()
{
    if (IsAnotherInstanceRunning())
        return FALSE;
    s_mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kMappingSize,
                                     MappingName());
    if (s_mapping == nullptr)
        return FALSE;
    void* view = ::MapViewOfFile(s_mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kMappingSize);
    if (view == nullptr) {
        // A mapping without the handle in it would make later starts hand off to nobody;
        // without it they wait for this instance, as when the mapping cannot be made.
        MappingHolder::Close();
        return FALSE;
    }
    CSingleLock dataLock(&m_instanceDataMutex, TRUE);
    DWORD published = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(WindowToPublish()));
    memcpy(view, &published, sizeof published);
    ::UnmapViewOfFile(view);
    ReleaseStartupLock();
    return TRUE;
}

HWND CInstanceChecker::HandOffToFirstInstance(LPCTSTR argument)
{
    HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, MappingName());
    if (mapping == nullptr)
        return nullptr;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, kMappingSize);
    if (view == nullptr) {
        ::CloseHandle(mapping);
        ReleaseStartupLock();
        return nullptr;
    }
    CSingleLock dataLock(&m_instanceDataMutex, TRUE);
    DWORD published = 0;
    memcpy(&published, view, sizeof published);
    HWND firstInstance = reinterpret_cast<HWND>(static_cast<UINT_PTR>(published));
    if (firstInstance != nullptr) {
        Activate(firstInstance);
        SendArgument(firstInstance, argument);
    }
    ::UnmapViewOfFile(view);
    ::CloseHandle(mapping);
    return firstInstance;
}

void CInstanceChecker::ReleaseStartupLock()
{
    if (m_startupLock == nullptr)
        return;
    m_startupLock->Unlock();
    delete m_startupLock;
    m_startupLock = nullptr;
}

void CInstanceChecker::Activate(HWND firstInstance)
{
    HWND popup = ::GetLastActivePopup(firstInstance);
    if (::IsIconic(firstInstance))
        ::ShowWindow(firstInstance, SW_RESTORE);
    ::SetForegroundWindow(popup);
}

void CInstanceChecker::SendArgument(HWND firstInstance, LPCTSTR argument)
{
    COPYDATASTRUCT data{};
    data.dwData = 0;
    if (argument != nullptr) {
        data.cbData = static_cast<DWORD>(strlen(argument) + 1);
        data.lpData = const_cast<char*>(argument);
    }
    ::SendMessageA(firstInstance, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&data));
}
