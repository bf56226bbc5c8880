#include "capture/ClipboardPicture.h"

#include <cstring>

#include "capture/ClipboardSnapshot.h"

namespace capture {

bool CopyGlobalBlock(HGLOBAL block, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (block == nullptr) {
        return false;
    }
    const SIZE_T size = GlobalSize(block);
    if (size == 0 || size > maxBytes) {
        return false;
    }
    const void* data = GlobalLock(block);
    if (data == nullptr) {
        return false;
    }
    bytes.resize(size);
    std::memcpy(bytes.data(), data, size);
    GlobalUnlock(block);
    return true;
}

bool ReadClipboardPicture(HWND owner, Picture& picture) {
    picture = Picture{};
    const UINT png = RegisterClipboardFormatW(L"PNG");
    struct Choice {
        UINT format;
        PictureFormat kind;
    };
    // The richest header first; a PNG only where no DIB is offered (a screenshot tool's X clipboard).
    const Choice choices[] = {{CF_DIBV5, PictureFormat::Dib}, {CF_DIB, PictureFormat::Dib}, {png, PictureFormat::Png}};
    bool offered = false;
    for (const Choice& choice : choices) {
        offered = offered || (choice.format != 0 && IsClipboardFormatAvailable(choice.format));
    }
    if (!offered) {
        return false;
    }
    ClipboardSession clipboard;
    if (!clipboard.Open(owner)) {
        return false;
    }
    for (const Choice& choice : choices) {
        if (choice.format == 0 || !IsClipboardFormatAvailable(choice.format)) {
            continue;
        }
        if (CopyGlobalBlock(static_cast<HGLOBAL>(GetClipboardData(choice.format)), kMaxClipboardPictureBytes,
                            picture.bytes)) {
            picture.format = choice.kind;
            return true;
        }
    }
    return false;
}

} // namespace capture
