/*
 * Loads bitmap and icon resources from the running module. Only the flag list is cached here:
 * FlagImageList fills the file-level handle when it is null, and DestroyFlagImageList resets it to
 * null so that a later call loads again.
 */
#include "ui/Images.h"

#include "resource.h"

namespace ui {
namespace {

HIMAGELIST flagImages = nullptr;

constexpr int kFlagWidth = 16;

} // namespace

HIMAGELIST FlagImageList() {
    if (!flagImages) {
        // The number of images follows from the bitmap's width divided by kFlagWidth.
        flagImages = ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_FLAGS), kFlagWidth, 0,
                                          CLR_NONE, IMAGE_BITMAP, LR_CREATEDIBSECTION | LR_SHARED);
    }
    return flagImages;
}

void DestroyFlagImageList() {
    if (flagImages) {
        ImageList_Destroy(flagImages);
        flagImages = nullptr;
    }
}

HICON LoadIconImage(int resourceId, int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, size,
                                         size, LR_SHARED | LR_LOADTRANSPARENT));
}

} // namespace ui
