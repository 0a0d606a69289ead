// The fields a header item has in both its 8-bit and its wide form, copied from one form
// to the other; the text, which differs between them, is the caller's to convert.
#pragma once

#include <commctrl.h>

namespace platform {

template <typename To, typename From> To HeaderItemWithoutText(const From& from)
{
    To item{};
    item.mask = from.mask;
    item.cxy = from.cxy;
    item.hbm = from.hbm;
    item.fmt = from.fmt;
    item.lParam = from.lParam;
    item.iImage = from.iImage;
    item.iOrder = from.iOrder;
    item.type = from.type;
    item.pvFilter = from.pvFilter;
    item.state = from.state;
    return item;
}

}  // namespace platform
