// HistoryComboBox: the combo box of every dialog of the program. Its drop-down list
// widens to show the longest entry whole (on its own reflected CBN_DROPDOWN), Delete
// removes the highlighted entry of an open list, and its entries can be loaded from and
// saved to a key under HKEY_CURRENT_USER as a history ("<prefix>0", "<prefix>1", ...,
// ended by the first missing or empty value).
#pragma once

#include <afxwin.h>

class HistoryComboBox : public CComboBox {
public:
    HistoryComboBox();

    // Replaces the entries by the stored history (at most m_maxHistoryEntries). The key
    // path is formatted printf style.
    void LoadHistory(LPCSTR prefix, LPCSTR keyFormat, ...) __attribute__((format(printf, 3, 4)));
    // Adds the edit field's text when no entry equals it ignoring case, then stores every
    // entry in list order followed by an empty value.
    void SaveHistory(LPCSTR prefix, LPCSTR keyFormat, ...) __attribute__((format(printf, 3, 4)));
    // Adds an entry with a 32-bit item data value.
    int AddItem(LPCSTR text, DWORD data);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    int m_maxHistoryEntries;

protected:
    afx_msg void OnDropDown();
    DECLARE_MESSAGE_MAP()

private:
    int WidestEntry(CDC* pDC) const;
};
