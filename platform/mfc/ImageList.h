// CImageList: an image list of comctl32 owned by an object: made with Create or taken
// over with Attach, destroyed with the object unless Detach gave it back first. An owned
// list is in the handle map, so FromHandle finds its object again.
#pragma once

#include <commctrl.h>

#include "platform/mfc/DC.h"
#include "platform/mfc/Object.h"

class CImageList : public CObject {
    DECLARE_DYNCREATE(CImageList)
public:
    CImageList() = default;
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // The object that owns the list (Attach), else a temporary one of this thread that
    // lives until its next idle time; null for a null handle.
    static CImageList* FromHandle(HIMAGELIST hImageList);
    static CImageList* FromHandlePermanent(HIMAGELIST hImageList);
    static void DeleteTempMap();

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    BOOL Attach(HIMAGELIST hImageList);
    HIMAGELIST Detach();
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    operator HIMAGELIST() const { return m_hImageList; }

    int GetImageCount() const;
    // Appends an icon (its colour and mask); the index given to it, or -1.
    int Add(HICON hIcon);
    int Replace(int nImage, HICON hIcon);
    BOOL Remove(int nImage);
    COLORREF SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
    // A new icon of the image, which the caller destroys.
    HICON ExtractIcon(int nImage);

    HIMAGELIST m_hImageList = nullptr;
};
