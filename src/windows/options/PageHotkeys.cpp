/*
 * Shows the hot keys in eight fields under one switch and stores them as a group. The field ids,
 * the pointers from HotKeySettings and fields_ share one index, so all three must keep the same
 * order. The switch only greys the fields, whose values are still compared and stored on Apply.
 */
#include "windows/options/PageHotkeys.h"

#include <cstdint>

#include "settings/Settings.h"

namespace windows {

namespace {

// A new hot key needs an entry here, one at the same place in HotKeySettings, and a larger
// kFieldCount.
constexpr int kFieldIds[PageHotkeys::kFieldCount] = {IDC_HOTKEYS_MAIN,   IDC_HOTKEYS_POPUP,  IDC_HOTKEYS_WEB,
                                                     IDC_HOTKEYS_LISTEN, IDC_HOTKEYS_COPY,   IDC_HOTKEYS_REPLACE,
                                                     IDC_HOTKEYS_REGION, IDC_HOTKEYS_PICTURE};

// The settings the fields hold, in field order.
std::array<uint16_t*, PageHotkeys::kFieldCount> HotKeySettings(settings::Settings& settings) {
    return {&settings.hotKeyMainWindow,      &settings.hotKeyPopupWindow,     &settings.hotKeyWebSearch,
            &settings.hotKeyListenText,      &settings.hotKeyCopyTranslation, &settings.hotKeyReplaceSelection,
            &settings.hotKeyTranslateRegion, &settings.hotKeyTranslatePicture};
}

} // namespace

void PageHotkeys::OnInit() {
    static_cast<void>(title_.Attach(Item(IDC_HOTKEYS_TITLE)));
    settings::Settings& settings = settings::GetSettings();
    const auto values = HotKeySettings(settings);
    // The application window, which holds the hot keys.
    HWND owner = GetWindow(GetParent(Handle()), GW_OWNER);
    for (size_t i = 0; i < fields_.size(); ++i) {
        // A field that could not be attached is given no value.
        if (fields_[i].Attach(Item(kFieldIds[i]), owner)) {
            fields_[i].SetValue(*values[i]);
        }
    }
    SetChecked(IDC_HOTKEYS_ENABLE, settings.enableHotKeys);
    EnableFields();
}

// Each field gets back the value it already holds, so no hot key changes; the call is there for
// the text the field shows.
void PageHotkeys::OnLocaleChanged() {
    for (controls::HotKeyCtrl& field : fields_) {
        field.SetValue(field.GetValue());
    }
}

void PageHotkeys::OnDestroy() {
    title_.Detach();
    for (controls::HotKeyCtrl& field : fields_) {
        field.Detach();
    }
}

// Runs for commands from any control, not just the switch; that does no harm, as EnableFields
// derives everything from the check box.
void PageHotkeys::OnCommand(HWND, UINT, UINT) {
    EnableFields();
}

void PageHotkeys::EnableFields() const {
    const BOOL on = IsChecked(IDC_HOTKEYS_ENABLE) ? TRUE : FALSE;
    for (int id : kFieldIds) {
        EnableWindow(Item(id), on);
    }
}

void PageHotkeys::OnApply() {
    settings::Settings& settings = settings::GetSettings();
    const auto values = HotKeySettings(settings);
    const bool enabled = IsChecked(IDC_HOTKEYS_ENABLE);
    // Stays true only while the switch and every field match the settings. After the first
    // difference the && skips the remaining reads.
    bool same = enabled == settings.enableHotKeys;
    for (size_t i = 0; i < fields_.size(); ++i) {
        same = same && fields_[i].GetValue() == *values[i];
    }
    // Applying other pages' changes reaches this page too, so without this return an untouched
    // page would announce a hot-key change each time.
    if (same) {
        return;
    }
    settings.enableHotKeys = enabled;
    for (size_t i = 0; i < fields_.size(); ++i) {
        *values[i] = fields_[i].GetValue();
    }
    // One notice covers the switch and all the keys, sent after the last of them is stored so that
    // subscribers do not meet a half-written set.
    SendSettingsChanged(windows::kChangeHotKeys);
}

} // namespace windows
