#include "capture/ClipboardPicture.h"

#include <algorithm>
#include <array>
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

namespace {

struct Choice {
    UINT format;
    PictureFormat kind;
};

// The richest header first; a PNG only where no DIB is offered (a screenshot tool's X clipboard).
std::array<Choice, 3> PictureChoices() {
    return {Choice{CF_DIBV5, PictureFormat::Dib}, Choice{CF_DIB, PictureFormat::Dib},
            Choice{RegisterClipboardFormatW(L"PNG"), PictureFormat::Png}};
}

bool PictureOffered(const std::array<Choice, 3>& choices) {
    return std::any_of(choices.begin(), choices.end(), [](const Choice& choice) {
        return choice.format != 0 && IsClipboardFormatAvailable(choice.format) != FALSE;
    });
}

} // namespace

bool ClipboardHoldsPictureAlone() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT) == FALSE && IsClipboardFormatAvailable(CF_TEXT) == FALSE &&
           PictureOffered(PictureChoices());
}

bool ReadClipboardPicture(HWND owner, Picture& picture) {
    picture = Picture{};
    const std::array<Choice, 3> choices = PictureChoices();
    if (!PictureOffered(choices)) {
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
