#pragma once
#include <windows.h>
#include <commctrl.h>

namespace ui {

// The language flags from bitmap 174: 59 images of 16 x 11, image n - 1 for language
// n (2 to 59) and image 0 where no language applies. Built on first use on the
// user-interface thread and kept until DestroyFlagImageList at the end of the run.
HIMAGELIST FlagImageList();
void DestroyFlagImageList();

// An icon resource of the program at size x size pixels. Icons are shared: the system
// owns them and they are never destroyed. Null when the resource does not exist.
HICON LoadIconImage(int resourceId, int size);

} // namespace ui
