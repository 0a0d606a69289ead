// Message maps: the static table of a class that binds window messages, commands,
// command updates, control notifications and reflected notifications to member
// functions, the DECLARE_/BEGIN_/END_MESSAGE_MAP macros, and every ON_* entry macro.
// Each entry records its handler as a pointer to member function of a fixed signature,
// checked when the entry is compiled, and the signature code that the dispatcher uses
// to call it with the message's parameters unpacked.
#pragma once

#include <windows.h>

class CCmdTarget;
class CWnd;
class CCmdUI;

typedef void (CCmdTarget::*AFX_PMSG)();
typedef void (CWnd::*AFX_PMSGW)();

// How a handler is called: its parameters and result.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    // Commands, updates and notifications (OnCmdMsg).
    AfxSigCmd_v,         // void ()
    AfxSigCmd_b,         // BOOL (UINT id)
    AfxSigCmd_RANGE,     // void (UINT id)
    AfxSigCmdUI,         // void (CCmdUI*)
    AfxSigNotify_v,      // void (NMHDR*, LRESULT*)
    AfxSigNotify_b,      // BOOL (NMHDR*, LRESULT*)
    AfxSigNotify_RANGE,  // void (UINT id, NMHDR*, LRESULT*)
    AfxSigNotify_EX,     // BOOL (UINT id, NMHDR*, LRESULT*)
    // Window messages.
    AfxSig_v_v,        // void ()
    AfxSig_b_v,        // BOOL ()
    AfxSig_l_v,        // LRESULT ()
    AfxSig_u_v,        // UINT ()
    AfxSig_h_v,        // HCURSOR ()
    AfxSig_l_w_l,      // LRESULT (WPARAM, LPARAM)
    AfxSig_i_cs,       // int (LPCREATESTRUCT)
    AfxSig_b_cs,       // BOOL (LPCREATESTRUCT)
    AfxSig_b_D,        // BOOL (CDC*)
    AfxSig_v_u_ii,     // void (UINT, int, int)
    AfxSig_v_ii,       // void (int, int)
    AfxSig_v_b,        // void (BOOL)
    AfxSig_v_b_u,      // void (BOOL, UINT)
    AfxSig_v_b_h,      // void (BOOL, DWORD)
    AfxSig_v_u_W_b,    // void (UINT, CWnd*, BOOL)
    AfxSig_v_W_w,      // void (CWnd* from wParam)
    AfxSig_v_W_l,      // void (CWnd* from lParam)
    AfxSig_v_up,       // void (UINT_PTR)
    AfxSig_v_u_l,      // void (UINT, LPARAM)
    AfxSig_v_M,        // void (CMenu*)
    AfxSig_v_M_u_b,    // void (CMenu*, UINT, BOOL)
    AfxSig_v_hdrop,    // void (HDROP)
    AfxSig_b_W_cds,    // BOOL (CWnd*, COPYDATASTRUCT*)
    AfxSig_v_u_s,      // void (UINT, LPCTSTR)
    AfxSig_hbr_D_W_u,  // HBRUSH (CDC*, CWnd*, UINT)
    AfxSig_hbr_D_u,    // HBRUSH (CDC*, UINT)
    AfxSig_v_i_dis,    // void (int, LPDRAWITEMSTRUCT)
    AfxSig_v_i_mis,    // void (int, LPMEASUREITEMSTRUCT)
    AfxSig_v_dis,      // void (LPDRAWITEMSTRUCT)
    AfxSig_v_mis,      // void (LPMEASUREITEMSTRUCT)
    AfxSig_b_W_uu,     // BOOL (CWnd*, UINT, UINT)
    AfxSig_i_W_uu,     // int (CWnd*, UINT, UINT)
    AfxSig_v_u_p,      // void (UINT, CPoint)
    AfxSig_b_u_s_p,    // BOOL (UINT, short, CPoint)
    AfxSig_v_uuu,      // void (UINT, UINT, UINT)
    AfxSig_l_p,        // LRESULT (CPoint)
    AfxSig_v_W_p,      // void (CWnd*, CPoint)
    AfxSig_v_mmi,      // void (MINMAXINFO*)
    AfxSig_v_wp,       // void (WINDOWPOS*)
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message; WM_COMMAND or WM_NOTIFY for commands and notifications
    UINT nCode;     // control or notification code (16 bits), CN_UPDATE_COMMAND_UI for updates
    UINT nID;       // first control or command identifier, 0 for window messages
    UINT nLastID;   // last identifier of a range
    UINT_PTR nSig;  // an AfxSig, or for a registered message the address of its number
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The extra data of a WM_NOTIFY routed through OnCmdMsg.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Command routing codes (OnCmdMsg's nCode).
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
// Reflected messages: the parent hands a notification back to the control's object.
#define WM_REFLECT_BASE 0xBC00
// The old control-colour message, whose entry stands for every WM_CTLCOLOR* message.
#define WM_CTLCOLOR 0x0019
#define WM_REGISTERED_MESSAGE_MARK 0xC000

// A handler's pointer stored as AFX_PMSG and read back as its own type: the conversion
// is undone exactly, which is what the cast warning cannot know.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <typename T> AFX_PMSG AfxPmsg(T pfn)
{
    return reinterpret_cast<AFX_PMSG>(pfn);
}
template <typename T> T AfxPmsgAs(AFX_PMSG pfn)
{
    return reinterpret_cast<T>(pfn);
}
#pragma GCC diagnostic pop

#define afx_msg

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)        \
    const AFX_MSGMAP* theClass::GetMessageMap() const \
    {                                                 \
        return GetThisMessageMap();                   \
    }                                                 \
    const AFX_MSGMAP* theClass::GetThisMessageMap()   \
    {                                                 \
        using ThisClass [[maybe_unused]] = theClass;  \
        typedef baseClass TheBaseClass;               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                         \
    {                                                                                             \
        0, 0, 0, 0, AfxSig_end, nullptr                                                           \
    }                                                                                             \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// ---- Commands, updates and control notifications ----
#define AFX_CMD(fn) AfxPmsg(static_cast<void (CCmdTarget::*)()>(&ThisClass::fn))
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, (WORD)(id), (WORD)(id), AfxSigCmd_v, AFX_CMD(memberFxn)},
#define ON_COMMAND_EX(id, memberFxn) \
    {WM_COMMAND,  CN_COMMAND,        \
     (WORD)(id),  (WORD)(id),        \
     AfxSigCmd_b, AfxPmsg(static_cast<BOOL (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND,      CN_COMMAND,               \
     (WORD)(id),      (WORD)(idLast),           \
     AfxSigCmd_RANGE, AfxPmsg(static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND,  CN_COMMAND,                      \
     (WORD)(id),  (WORD)(idLast),                  \
     AfxSigCmd_b, AfxPmsg(static_cast<BOOL (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    {WM_COMMAND,  CN_UPDATE_COMMAND_UI,     \
     (WORD)(id),  (WORD)(id),               \
     AfxSigCmdUI, AfxPmsg(static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::memberFxn))},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND,  CN_UPDATE_COMMAND_UI,                   \
     (WORD)(id),  (WORD)(idLast),                         \
     AfxSigCmdUI, AfxPmsg(static_cast<void (CCmdTarget::*)(CCmdUI*)>(&ThisClass::memberFxn))},
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigCmd_v, AFX_CMD(memberFxn)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {WM_COMMAND,      (WORD)(wNotifyCode),                   \
     (WORD)(id),      (WORD)(idLast),                        \
     AfxSigCmd_RANGE, AfxPmsg(static_cast<void (CCmdTarget::*)(UINT)>(&ThisClass::memberFxn))},
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    {WM_NOTIFY,                               \
     (WORD)(int)(wNotifyCode),                \
     (WORD)(id),                              \
     (WORD)(id),                              \
     AfxSigNotify_v,                          \
     AfxPmsg(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::memberFxn))},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {WM_NOTIFY,                                             \
     (WORD)(int)(wNotifyCode),                              \
     (WORD)(id),                                            \
     (WORD)(idLast),                                        \
     AfxSigNotify_RANGE,                                    \
     AfxPmsg(static_cast<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::memberFxn))},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
    {WM_NOTIFY,                                  \
     (WORD)(int)(wNotifyCode),                   \
     (WORD)(id),                                 \
     (WORD)(id),                                 \
     AfxSigNotify_EX,                            \
     AfxPmsg(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::memberFxn))},
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {WM_NOTIFY,                                                \
     (WORD)(int)(wNotifyCode),                                 \
     (WORD)(id),                                               \
     (WORD)(idLast),                                           \
     AfxSigNotify_EX,                                          \
     AfxPmsg(static_cast<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(&ThisClass::memberFxn))},

// Reflected notifications, handled by the control's own object before its parent.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    {WM_REFLECT_BASE + WM_COMMAND, (WORD)(wNotifyCode), 0, 0, AfxSigCmd_v, AFX_CMD(memberFxn)},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    {WM_REFLECT_BASE + WM_COMMAND,                    \
     (WORD)(wNotifyCode),                             \
     0,                                               \
     0,                                               \
     AfxSig_b_v,                                      \
     AfxPmsg(static_cast<BOOL (CCmdTarget::*)()>(&ThisClass::memberFxn))},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    {WM_REFLECT_BASE + WM_NOTIFY,                 \
     (WORD)(int)(wNotifyCode),                    \
     0,                                           \
     0,                                           \
     AfxSigNotify_v,                              \
     AfxPmsg(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::memberFxn))},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
    {WM_REFLECT_BASE + WM_NOTIFY,                    \
     (WORD)(int)(wNotifyCode),                       \
     0,                                              \
     0,                                              \
     AfxSigNotify_b,                                 \
     AfxPmsg(static_cast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(&ThisClass::memberFxn))},
#define ON_WM_CTLCOLOR_REFLECT()    \
    {WM_REFLECT_BASE + WM_CTLCOLOR, \
     0,                             \
     0,                             \
     0,                             \
     AfxSig_hbr_D_u,                \
     AfxPmsg(static_cast<HBRUSH (CWnd::*)(CDC*, UINT)>(&ThisClass::CtlColor))},
#define ON_WM_DRAWITEM_REFLECT()    \
    {WM_REFLECT_BASE + WM_DRAWITEM, \
     0,                             \
     0,                             \
     0,                             \
     AfxSig_v_dis,                  \
     AfxPmsg(static_cast<void (CWnd::*)(LPDRAWITEMSTRUCT)>(&ThisClass::DrawItem))},
#define ON_WM_MEASUREITEM_REFLECT()    \
    {WM_REFLECT_BASE + WM_MEASUREITEM, \
     0,                                \
     0,                                \
     0,                                \
     AfxSig_v_mis,                     \
     AfxPmsg(static_cast<void (CWnd::*)(LPMEASUREITEMSTRUCT)>(&ThisClass::MeasureItem))},

// Control notifications by control kind.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// ---- User-defined and registered messages ----
#define ON_MESSAGE(message, memberFxn) \
    {message,                          \
     0,                                \
     0,                                \
     0,                                \
     AfxSig_l_w_l,                     \
     AfxPmsg(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn))},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {WM_REGISTERED_MESSAGE_MARK,                           \
     0,                                                    \
     0,                                                    \
     0,                                                    \
     (UINT_PTR)(UINT*)(&nMessageVariable),                 \
     AfxPmsg(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn))},

// ---- Window messages, with the class library's handler names ----
#define AFX_WM(message, sig, type, fn) \
    {message, 0, 0, 0, sig, AfxPmsg(static_cast<type>(&ThisClass::fn))},
#define ON_WM_CREATE() AFX_WM(WM_CREATE, AfxSig_i_cs, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_NCCREATE() \
    AFX_WM(WM_NCCREATE, AfxSig_b_cs, BOOL (CWnd::*)(LPCREATESTRUCT), OnNcCreate)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, AfxSig_v_v, void (CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, AfxSig_v_v, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, AfxSig_v_v, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, AfxSig_v_v, void (CWnd::*)(), OnPaint)
#define ON_WM_NCPAINT() AFX_WM(WM_NCPAINT, AfxSig_v_v, void (CWnd::*)(), OnNcPaint)
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, AfxSig_b_D, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_SIZE() AFX_WM(WM_SIZE, AfxSig_v_u_ii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, AfxSig_v_ii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_SHOWWINDOW() \
    AFX_WM(WM_SHOWWINDOW, AfxSig_v_b_u, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, AfxSig_v_b, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_ACTIVATE() \
    AFX_WM(WM_ACTIVATE, AfxSig_v_u_W_b, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ACTIVATEAPP() \
    AFX_WM(WM_ACTIVATEAPP, AfxSig_v_b_h, void (CWnd::*)(BOOL, DWORD), OnActivateApp)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, AfxSig_v_W_w, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, AfxSig_v_W_w, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED() \
    AFX_WM(WM_CAPTURECHANGED, AfxSig_v_W_l, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, AfxSig_v_up, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_SYSCOMMAND() \
    AFX_WM(WM_SYSCOMMAND, AfxSig_v_u_l, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_INITMENU() AFX_WM(WM_INITMENU, AfxSig_v_M, void (CWnd::*)(CMenu*), OnInitMenu)
#define ON_WM_INITMENUPOPUP() \
    AFX_WM(WM_INITMENUPOPUP, AfxSig_v_M_u_b, void (CWnd::*)(CMenu*, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_DROPFILES() AFX_WM(WM_DROPFILES, AfxSig_v_hdrop, void (CWnd::*)(HDROP), OnDropFiles)
#define ON_WM_COPYDATA() \
    AFX_WM(WM_COPYDATA, AfxSig_b_W_cds, BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_QUERYENDSESSION() \
    AFX_WM(WM_QUERYENDSESSION, AfxSig_b_v, BOOL (CWnd::*)(), OnQueryEndSession)
#define ON_WM_ENDSESSION() AFX_WM(WM_ENDSESSION, AfxSig_v_b, void (CWnd::*)(BOOL), OnEndSession)
#define ON_WM_QUERYDRAGICON() \
    AFX_WM(WM_QUERYDRAGICON, AfxSig_h_v, HCURSOR (CWnd::*)(), OnQueryDragIcon)
#define ON_WM_SETTINGCHANGE() \
    AFX_WM(WM_SETTINGCHANGE, AfxSig_v_u_s, void (CWnd::*)(UINT, LPCTSTR), OnSettingChange)
#define ON_WM_CTLCOLOR() \
    AFX_WM(WM_CTLCOLOR, AfxSig_hbr_D_W_u, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_DRAWITEM() \
    AFX_WM(WM_DRAWITEM, AfxSig_v_i_dis, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
#define ON_WM_MEASUREITEM() \
    AFX_WM(WM_MEASUREITEM, AfxSig_v_i_mis, void (CWnd::*)(int, LPMEASUREITEMSTRUCT), OnMeasureItem)
#define ON_WM_SETCURSOR() \
    AFX_WM(WM_SETCURSOR, AfxSig_b_W_uu, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_MOUSEACTIVATE() \
    AFX_WM(WM_MOUSEACTIVATE, AfxSig_i_W_uu, int (CWnd::*)(CWnd*, UINT, UINT), OnMouseActivate)
#define AFX_WM_MOUSE(message, fn) AFX_WM(message, AfxSig_v_u_p, void (CWnd::*)(UINT, CPoint), fn)
#define ON_WM_MOUSEMOVE() AFX_WM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_WM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_WM_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_NCMOUSEMOVE() AFX_WM_MOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() AFX_WM_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_WM_MOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_WM_MOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_MOUSEWHEEL() \
    AFX_WM(WM_MOUSEWHEEL, AfxSig_b_u_s_p, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define AFX_WM_KEY(message, fn) AFX_WM(message, AfxSig_v_uuu, void (CWnd::*)(UINT, UINT, UINT), fn)
#define ON_WM_KEYDOWN() AFX_WM_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_WM_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_WM_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() AFX_WM_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WM_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WM_KEY(WM_SYSCHAR, OnSysChar)
#define ON_WM_NCHITTEST() AFX_WM(WM_NCHITTEST, AfxSig_l_p, LRESULT (CWnd::*)(CPoint), OnNcHitTest)
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, AfxSig_u_v, UINT (CWnd::*)(), OnGetDlgCode)
#define ON_WM_GETMINMAXINFO() \
    AFX_WM(WM_GETMINMAXINFO, AfxSig_v_mmi, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_CONTEXTMENU() \
    AFX_WM(WM_CONTEXTMENU, AfxSig_v_W_p, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_WM(WM_WINDOWPOSCHANGING, AfxSig_v_wp, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() \
    AFX_WM(WM_WINDOWPOSCHANGED, AfxSig_v_wp, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
#define ON_WM_THEMECHANGED() \
    AFX_WM(WM_THEMECHANGED, AfxSig_l_v, LRESULT (CWnd::*)(), OnThemeChanged)
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, AfxSig_v_v, void (CWnd::*)(), OnCancelMode)
