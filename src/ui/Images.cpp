#include "ui/Images.h"

#include "resource.h"
#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace ui {
namespace {

struct FlagStrip {
    int resourceId;
    int flagWidth;
    utils::UniqueImageList images;
};

FlagStrip smallFlags{IDB_FLAGS, 16, {}};
FlagStrip largeFlags{IDB_FLAGS_LARGE, 24, {}};

// 150%: from there the small flags look lost beside the text.
constexpr int kLargeFlagsDpi = 144;

} // namespace

HIMAGELIST FlagImageListForDpi(int dpi) {
    FlagStrip& strip = dpi >= kLargeFlagsDpi ? largeFlags : smallFlags;
    if (!strip.images) {
        strip.images.Reset(ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(strip.resourceId),
                                                strip.flagWidth, 0, CLR_NONE, IMAGE_BITMAP,
                                                LR_CREATEDIBSECTION | LR_SHARED));
    }
    return strip.images.Get();
}

HIMAGELIST FlagImageList() {
    return FlagImageListForDpi(ScreenDpi());
}

void DestroyFlagImageList() {
    smallFlags.images.Reset();
    largeFlags.images.Reset();
}

HICON LoadIconImage(int resourceId, int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, size,
                                         size, LR_SHARED | LR_LOADTRANSPARENT));
}

} // namespace ui
