/*
 * Keeps the set in one variable, so a reference handed out earlier shows later changes.
 */
#include "windows/popup/PopupColours.h"

namespace windows {
namespace {

PopupColours current;

} // namespace

const PopupColours& GetPopupColours() {
    return current;
}

void SetPopupColours(const PopupColours& colours) {
    current = colours;
}

} // namespace windows
