#pragma once
#include <windows.h>
#include <commctrl.h>

namespace ui {

// The language flags for a screen at `dpi` dots per inch: 60 images, image n - 1 for
// language n (2 to 59), image 0 where no language applies and image 59 Brazil's (for
// the Brazilian Portuguese interface, locale::kBrazilFlagImage); below 144 the 16 x 11
// strip of bitmap 174, from 144 (150%) the 24 x 16 one drawn for it. Each is built
// on first use on the user-interface thread and kept until DestroyFlagImageList at
// the end of the run.
HIMAGELIST FlagImageListForDpi(int dpi);
// The flags for the screen's dots per inch.
HIMAGELIST FlagImageList();
void DestroyFlagImageList();

// An icon resource of the program at size x size pixels. Icons are shared: the system
// owns them and they are never destroyed. Null when the resource does not exist.
HICON LoadIconImage(int resourceId, int size);

} // namespace ui
