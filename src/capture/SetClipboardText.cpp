#include "capture/SetClipboardText.h"

#include <cstring>
#include <string>

#include "capture/ClipboardSnapshot.h"
#include "utils/TextConversion.h"

namespace capture {

namespace {

// Copies `bytes` into a new moveable block and hands it to the clipboard; the
// block is freed when the clipboard refuses it.
bool StoreBlock(UINT format, const void* data, size_t bytes) {
    if (data == nullptr || bytes == 0) {
        return false;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr) {
        return false;
    }
    void* target = GlobalLock(block);
    if (target == nullptr) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(target, data, bytes);
    GlobalUnlock(block);
    if (SetClipboardData(format, block) == nullptr) {
        GlobalFree(block);
        return false;
    }
    return true;
}

} // namespace

bool SetClipboardText(std::wstring_view text, HWND owner) {
    ClipboardSession clipboard;
    if (!clipboard.Open(owner)) {
        return false;
    }
    EmptyClipboard();
    const std::wstring unicode(text);
    // The Unicode form is a bonus: the ANSI form decides the result.
    static_cast<void>(StoreBlock(CF_UNICODETEXT, unicode.c_str(), (unicode.size() + 1) * sizeof(wchar_t)));
    std::string ansi;
    if (!utils::WideToCodePage(text, CP_ACP, ansi)) {
        return false;
    }
    return StoreBlock(CF_TEXT, ansi.c_str(), ansi.size() + 1);
}

} // namespace capture
