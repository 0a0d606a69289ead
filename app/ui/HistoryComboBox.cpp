// The history combo box: the registry history, the drop-down width fitted to the longest
// entry (plus a scroll bar when the list scrolls), and Delete in an open list.
#include "app/ui/HistoryComboBox.h"

#include "app/core/RegistryKey.h"

#include <cstdarg>
#include <string>

namespace {

constexpr int kMaxHistoryEntries = 500;

CString FormatKeyPath(LPCSTR keyFormat, va_list args)
{
    CString path;
    path.FormatV(keyFormat, args);
    return path;
}

CString ValueName(LPCSTR prefix, int index)
{
    CString name;
    name.Format("%s%d", prefix, index);
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(HistoryComboBox, CComboBox)
ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropDown)
END_MESSAGE_MAP()

HistoryComboBox::HistoryComboBox() : m_maxHistoryEntries(kMaxHistoryEntries) {}

void HistoryComboBox::LoadHistory(LPCSTR prefix, LPCSTR keyFormat, ...)
{
    va_list args;
    va_start(args, keyFormat);
    CString path = FormatKeyPath(keyFormat, args);
    va_end(args);
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, "%s", static_cast<LPCSTR>(path));
    ResetContent();
    for (int i = 0; i < m_maxHistoryEntries; ++i) {
        std::string entry;
        key.ReadString(ValueName(prefix, i), entry, "");
        if (entry.empty())
            break;
        AddString(entry.c_str());
    }
    key.Close();
}

void HistoryComboBox::SaveHistory(LPCSTR prefix, LPCSTR keyFormat, ...)
{
    va_list args;
    va_start(args, keyFormat);
    CString path = FormatKeyPath(keyFormat, args);
    va_end(args);
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty() && FindStringExact(-1, text) == CB_ERR)
        AddString(text);
    RegistryKey key;
    key.Create(HKEY_CURRENT_USER, "%s", static_cast<LPCSTR>(path));
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CString entry;
        GetLBText(i, entry);
        key.WriteString(ValueName(prefix, i), entry);
    }
    key.WriteString(ValueName(prefix, count), "");
    key.Close();
}

int HistoryComboBox::AddItem(LPCSTR text, DWORD data)
{
    int index = AddString(text);
    if (index >= 0)
        SetItemData(index, data);
    return index;
}

BOOL HistoryComboBox::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE && GetDroppedState()) {
        int selected = GetCurSel();
        if (selected != CB_ERR)
            DeleteString(static_cast<UINT>(selected));
    }
    return CComboBox::PreTranslateMessage(pMsg);
}

// The widest entry's text extent plus the font's average character width, compared
// unsigned.
int HistoryComboBox::WidestEntry(CDC* pDC) const
{
    TEXTMETRIC metrics{};
    pDC->GetTextMetrics(&metrics);
    UINT widest = 0;
    for (int i = 0, count = GetCount(); i < count; ++i) {
        CString entry;
        GetLBText(i, entry);
        CSize extent = pDC->GetTextExtent(entry);
        UINT width = static_cast<UINT>(extent.cx + metrics.tmAveCharWidth);
        if (width > widest)
            widest = width;
    }
    return static_cast<int>(widest);
}

void HistoryComboBox::OnDropDown()
{
    CDC* pDC = GetDC();
    CFont* pFont = GetFont();
    CFont* pOldFont = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    int width = WidestEntry(pDC);
    int count = GetCount();
    if (count > 0) {
        int itemHeight = GetItemHeight(0);
        CRect dropped, combo;
        GetDroppedControlRect(&dropped);
        GetWindowRect(&combo);
        int visible =
            itemHeight > 0
                ? (dropped.Height() - combo.Height() - ::GetSystemMetrics(SM_CXEDGE)) / itemHeight
                : count;
        if (count > visible)
            width += ::GetSystemMetrics(SM_CXVSCROLL);
    }
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    ReleaseDC(pDC);
    SetDroppedWidth(static_cast<UINT>(width));
}
