// CImageList's members over the ImageList_* functions, and its handle map.
#include "platform/mfc/ImageList.h"

#include "platform/mfc/HandleMap.h"

namespace {

CImageList* MakeTemporaryImageList(HIMAGELIST hImageList)
{
    auto* images = new CImageList;
    images->m_hImageList = hImageList;
    return images;
}

void ReleaseTemporaryImageList(CImageList* images)
{
    images->m_hImageList = nullptr;  // a temporary object never destroys the list it stood for
    delete images;
}

platform::mfc::HandleMap<CImageList, HIMAGELIST>& ImageListMap()
{
    static auto* map = new platform::mfc::HandleMap<CImageList, HIMAGELIST>(
        MakeTemporaryImageList, ReleaseTemporaryImageList);
    return *map;
}

}  // namespace

IMPLEMENT_DYNCREATE(CImageList, CObject)

CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    return ImageListMap().FromHandle(hImageList);
}

CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList)
{
    return hImageList != nullptr ? ImageListMap().LookupPermanent(hImageList) : nullptr;
}

void CImageList::DeleteTempMap()
{
    ImageListMap().DeleteTemporaries();
}

CImageList::~CImageList()
{
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    if (m_hImageList != nullptr)
        return FALSE;
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    if (hImageList == nullptr || m_hImageList != nullptr)
        return FALSE;
    if (!ImageListMap().SetPermanent(hImageList, this))
        return FALSE;  // another object owns it already
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST hImageList = m_hImageList;
    if (hImageList != nullptr)
        ImageListMap().RemovePermanent(hImageList, this);
    m_hImageList = nullptr;
    return hImageList;
}

BOOL CImageList::DeleteImageList()
{
    if (m_hImageList == nullptr)
        return FALSE;
    return ::ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const
{
    return ::ImageList_GetImageCount(m_hImageList);
}

int CImageList::Add(HICON hIcon)
{
    return ::ImageList_AddIcon(m_hImageList, hIcon);
}

int CImageList::Replace(int nImage, HICON hIcon)
{
    return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon);
}

BOOL CImageList::Remove(int nImage)
{
    return ::ImageList_Remove(m_hImageList, nImage);
}

COLORREF CImageList::SetBkColor(COLORREF cr)
{
    return ::ImageList_SetBkColor(m_hImageList, cr);
}

COLORREF CImageList::GetBkColor() const
{
    return ::ImageList_GetBkColor(m_hImageList);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return ::ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}

HICON CImageList::ExtractIcon(int nImage)
{
    return ImageList_ExtractIcon(nullptr, m_hImageList, nImage);
}
