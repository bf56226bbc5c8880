#include "ui/Images.h"

#include "resource.h"
#include "utils/UniqueHandle.h"

namespace ui {
namespace {

utils::UniqueImageList flagImages;

constexpr int kFlagWidth = 16;

} // namespace

HIMAGELIST FlagImageList() {
    if (!flagImages) {
        flagImages.Reset(ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_FLAGS), kFlagWidth, 0,
                                              CLR_NONE, IMAGE_BITMAP, LR_CREATEDIBSECTION | LR_SHARED));
    }
    return flagImages.Get();
}

void DestroyFlagImageList() {
    flagImages.Reset();
}

HICON LoadIconImage(int resourceId, int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, size,
                                         size, LR_SHARED | LR_LOADTRANSPARENT));
}

} // namespace ui
