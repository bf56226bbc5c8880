/*
 * Colours are tried out live here, while the other choices wait for Apply. A colour picked in the
 * dialog goes straight into the settings and is announced at once; the check boxes are read only
 * in OnApply. OnInit remembers the colours it found, and OnCancel writes those back. The control
 * ids, the setting pointers, the remembered colours and the brushes share one index, so their
 * orders must agree.
 */
#include "windows/options/PageAppearance.h"

#include <commdlg.h>

#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "ui/Images.h"

namespace windows {

namespace {

// Same order as the pointers from Colours(): back, text, frame. A swapped entry would paint one
// field with another's colour and edit the wrong setting.
constexpr int kColourFields[PageAppearance::kColourCount] = {IDC_APPEARANCE_BACK, IDC_APPEARANCE_TEXT,
                                                             IDC_APPEARANCE_FRAME};
// The icon strip's buttons and their bits of PopupIcons.
struct IconButton {
    int id;
    int bit;
};
// The bits add up to one number: service and copy checked give 2 + 8 = 10, and on the next opening
// 10 & 4 is 0, so listen shows unchecked.
constexpr IconButton kIconButtons[] = {
    {IDC_APPEARANCE_ICON_SERVICE, 2}, {IDC_APPEARANCE_ICON_LISTEN, 4}, {IDC_APPEARANCE_ICON_COPY, 8}};
// The service whose icon stands for translating in the strip.
constexpr int kStripServiceId = 10;

// The colour dialog's custom colours, kept while the program runs.
COLORREF g_customColours[16] = {};

// The pointers lead into the settings object itself, so writing through one changes the live
// setting without a separate store step.
std::array<COLORREF*, PageAppearance::kColourCount> Colours(settings::Settings& settings) {
    return {&settings.colorBack, &settings.colorText, &settings.colorFrame};
}

} // namespace

void PageAppearance::OnInit() {
    static_cast<void>(titles_[0].Attach(Item(IDC_APPEARANCE_TITLE_GENERAL)));
    static_cast<void>(titles_[1].Attach(Item(IDC_APPEARANCE_TITLE_POPUP)));
    settings::Settings& settings = settings::GetSettings();

    const int iconSize = SmallIconSize();
    HWND serviceButton = Item(IDC_APPEARANCE_ICON_SERVICE);
    const services::ITranslateService* service = services::GetServicesFactory().FindService(kStripServiceId);
    if (service != nullptr && service->GetIcon() != nullptr) {
        // A copy at the button's size; the service keeps its own.
        ownedIcons_[0].Reset(static_cast<HICON>(CopyImage(service->GetIcon(), IMAGE_ICON, iconSize, iconSize, 0)));
        // BM_SETIMAGE does not hand the icon over to the button, so ownedIcons_ has to keep the
        // copy alive until the dialog goes.
        SendMessageW(serviceButton, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(ownedIcons_[0].Get()));
    }
    // A disabled button still keeps its check mark, so OnApply stores the service bit as it was
    // found even when the service is missing.
    EnableWindow(serviceButton, service != nullptr ? TRUE : FALSE);
    SendMessageW(Item(IDC_APPEARANCE_ICON_LISTEN), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_LISTEN, iconSize)));
    SendMessageW(Item(IDC_APPEARANCE_ICON_COPY), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_COPY, iconSize)));
    for (const IconButton& button : kIconButtons) {
        SetChecked(button.id, (settings.popupIcons & button.bit) != 0);
    }

    SetChecked(IDC_APPEARANCE_WINDOW_STYLE, settings.enableWindowStyle);
    SetChecked(IDC_APPEARANCE_POPUP_COMPARE, settings.popupCompareServices);
    const auto colours = Colours(settings);
    // Must run before the user can choose a colour, because ChooseColour overwrites the settings
    // these values come from.
    for (size_t i = 0; i < found_.size(); ++i) {
        found_[i] = *colours[i];
    }
    MakeBrushes();
}

void PageAppearance::OnDestroy() {
    for (controls::StaticCtrl& title : titles_) {
        title.Detach();
    }
    // The page object outlives its dialog, so the handles are released here rather than left until
    // the next OnInit.
    for (utils::UniqueBrush& brush : brushes_) {
        brush.Reset();
    }
    for (utils::UniqueIcon& icon : ownedIcons_) {
        icon.Reset();
    }
}

void PageAppearance::MakeBrushes() {
    const auto colours = Colours(settings::GetSettings());
    for (size_t i = 0; i < brushes_.size(); ++i) {
        brushes_[i].Reset(CreateSolidBrush(*colours[i]));
    }
}

// Windows paints the static's background with the returned brush but does not take ownership of
// it, so the brush stays in brushes_. A field without a brush is left unhandled, as are the page's
// other statics.
void PageAppearance::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    if (message != WM_CTLCOLORSTATIC) {
        return;
    }
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    for (size_t i = 0; i < std::size(kColourFields); ++i) {
        if (id == kColourFields[i] && brushes_[i]) {
            result = reinterpret_cast<LRESULT>(brushes_[i].Get());
            handled = true;
            return;
        }
    }
}

void PageAppearance::OnCommand(HWND, UINT code, UINT id) {
    // Both codes are 0 in the Windows headers, so this lets clicks through from statics and
    // buttons alike; the id comparison below picks out the colour fields.
    if (code != STN_CLICKED && code != BN_CLICKED) {
        return;
    }
    for (size_t i = 0; i < std::size(kColourFields); ++i) {
        if (static_cast<int>(id) == kColourFields[i]) {
            ChooseColour(static_cast<int>(i));
            return;
        }
    }
}

void PageAppearance::ChooseColour(int index) {
    settings::Settings& settings = settings::GetSettings();
    COLORREF* colour = Colours(settings)[static_cast<size_t>(index)];
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = Handle();
    dialog.rgbResult = *colour;
    dialog.lpCustColors = g_customColours;
    // CC_RGBINIT makes the dialog start from rgbResult, which holds the current colour; without it
    // that value would be ignored.
    dialog.Flags = CC_FULLOPEN | CC_RGBINIT;
    // Zero means that the user cancelled or the dialog failed; the setting, the brushes and the
    // Apply button then stay untouched.
    if (!ChooseColorW(&dialog)) {
        return;
    }
    *colour = dialog.rgbResult;
    SendPageChanged();
    // The setting already holds the new colour, so the brushes are made from it before the repaint
    // asks for them.
    MakeBrushes();
    InvalidateRect(Handle(), nullptr, TRUE);
    SendSettingsChanged(windows::kChangePopupColours, windows::kPopupColoursApply | windows::kPopupColoursPreview);
}

void PageAppearance::OnApply() {
    settings::Settings& settings = settings::GetSettings();
    const bool style = IsChecked(IDC_APPEARANCE_WINDOW_STYLE);
    if (style != settings.enableWindowStyle) {
        // Stored before the notice goes out, so that a subscriber reading the setting finds the
        // new value.
        settings.enableWindowStyle = style;
        SendSettingsChanged(windows::kChangeWindowStyle);
    }
    int icons = 0;
    for (const IconButton& button : kIconButtons) {
        if (IsChecked(button.id)) {
            icons += button.bit;
        }
    }
    settings.popupIcons = icons;
    settings.popupCompareServices = IsChecked(IDC_APPEARANCE_POPUP_COMPARE);
}

// Only the colours need taking back, since the check boxes do not reach the settings before
// OnApply.
void PageAppearance::OnCancel() {
    const auto colours = Colours(settings::GetSettings());
    for (size_t i = 0; i < found_.size(); ++i) {
        *colours[i] = found_[i];
    }
    SendSettingsChanged(windows::kChangePopupColours, windows::kPopupColoursApply);
}

} // namespace windows
