#pragma once
// The picture on the clipboard, read without changing the clipboard.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/Picture.h"

namespace capture {

// The most bytes a picture block of the clipboard is copied with; a larger one is refused whole.
constexpr size_t kMaxClipboardPictureBytes = 256u * 1024u * 1024u;

// Copies a global memory block, never past the size the system gives for it.
// False for no block, an empty one, one over `maxBytes` or one that does not lock.
[[nodiscard]] bool CopyGlobalBlock(HGLOBAL block, size_t maxBytes, std::vector<uint8_t>& bytes);

// The clipboard's picture as its bytes: CF_DIBV5, else CF_DIB, else the
// registered format "PNG". False when the clipboard holds none of them or
// cannot be opened; `owner` holds it open meanwhile.
[[nodiscard]] bool ReadClipboardPicture(HWND owner, Picture& picture);

// Whether the clipboard offers a picture that ReadClipboardPicture reads and no text: a paste then reads the
// picture's text.
[[nodiscard]] bool ClipboardHoldsPictureAlone();

} // namespace capture
