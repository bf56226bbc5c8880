#pragma once
#include <cstddef>

namespace testing_support {

// How many GDI objects (bitmaps, brushes, device contexts, fonts...) the process holds.
size_t CountGdiObjects();

} // namespace testing_support
