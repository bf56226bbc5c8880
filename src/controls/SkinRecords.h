#pragma once
// The record keeping of the skins, shared by the frame and the control skins:
// each skin keeps a record in a window property named after the skin and
// subclasses the window under an id of its own.
#include <windows.h>

#include <commctrl.h>

namespace controls::skins {

template <typename Record> Record* RecordOf(HWND window, const wchar_t* skin) {
    return static_cast<Record*>(GetPropW(window, skin));
}

template <typename Record> bool AttachSkin(HWND window, const wchar_t* skin, SUBCLASSPROC procedure, UINT_PTR id) {
    Record* old = RecordOf<Record>(window, skin);
    if (old != nullptr) {
        RemoveWindowSubclass(window, procedure, id);
        RemovePropW(window, skin);
        delete old;
    }
    auto* record = new Record{};
    record->window = window;
    if (!SetPropW(window, skin, record)) {
        delete record;
        return false;
    }
    if (!SetWindowSubclass(window, procedure, id, reinterpret_cast<DWORD_PTR>(record))) {
        RemovePropW(window, skin);
        delete record;
        return false;
    }
    return true;
}

template <typename Record> void DetachSkin(HWND window, const wchar_t* skin, SUBCLASSPROC procedure, UINT_PTR id) {
    Record* record = RecordOf<Record>(window, skin);
    if (record == nullptr) {
        return;
    }
    RemoveWindowSubclass(window, procedure, id);
    RemovePropW(window, skin);
    delete record;
}

} // namespace controls::skins
