/*
 * Lists the visible services with check boxes in their order, lets the user move them, and offers
 * a choice of the service that reads pictures. Each row holds a pointer to its service in lParam,
 * which the info text and OnApply read back. The flag filled_ holds back the rule that one service
 * stays checked while rows are being inserted or moved, and orderChanged_ remembers that the order
 * must be handed over. Nothing reaches the settings before OnApply, which sends one message for
 * all the changes together.
 */
#include "windows/options/PageServices.h"

#include <string>
#include <vector>

#include "handoff/SettingsHandOff.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Images.h"
#include "utils/Shell.h"

namespace windows {

namespace {

// Reads the service pointer back from the row's lParam. The row does not own the service, and the
// result is null when the row cannot be read, as for an index out of range.
services::ITranslateService* ServiceOf(HWND list, int item) {
    LVITEMW row{};
    row.mask = LVIF_PARAM;
    row.iItem = item;
    if (!ListView_GetItem(list, &row)) {
        return nullptr;
    }
    return reinterpret_cast<services::ITranslateService*>(row.lParam);
}

} // namespace

void PageServices::OnInit() {
    static_cast<void>(title_.Attach(Item(IDC_SERVICES_TITLE)));
    // Off until the rows are in. A new row starts unchecked and its check is set afterwards, so
    // with the rule running, a disabled service inserted first would be checked again at once.
    filled_ = false;
    orderChanged_ = false;
    const int iconSize = SmallIconSize();
    SendMessageW(Item(IDC_SERVICES_UP), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_ARROW_UP, iconSize)));
    SendMessageW(Item(IDC_SERVICES_DOWN), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_ARROW_DOWN, iconSize)));

    list_ = Item(IDC_SERVICES_LIST);
    RECT client{};
    GetClientRect(list_, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = client.right;
    ListView_InsertColumn(list_, 0, &column);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);

    const std::vector<services::ITranslateService*> all = services::GetServicesFactory().Services();
    // Sized for every service, hidden ones included, so it has room for each icon added below.
    images_.Reset(ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, static_cast<int>(all.size()), 1));
    ListView_SetImageList(list_, images_.Get(), LVSIL_SMALL);
    const settings::Settings& settings = settings::GetSettings();
    for (services::ITranslateService* service : all) {
        if (!service->IsVisible()) {
            continue;
        }
        HICON icon = service->GetIcon();
        // A service without an icon gets the system's warning icon, which is shared and must not
        // be destroyed here.
        const int image = ImageList_AddIcon(images_.Get(), icon != nullptr ? icon : LoadIconW(nullptr, IDI_WARNING));
        LVITEMW row{};
        row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        row.iItem = ListView_GetItemCount(list_);
        row.pszText = const_cast<wchar_t*>(service->GetName().c_str());
        row.iImage = image;
        row.lParam = reinterpret_cast<LPARAM>(service);
        const int index = ListView_InsertItem(list_, &row);
        if (index >= 0) {
            ListView_SetCheckState(list_, index, settings.IsServiceDisabled(service->GetId()) ? FALSE : TRUE);
        }
    }
    filled_ = true;
    FillRecognizers(all, settings.textRecognitionServiceId);
    SetChecked(IDC_SERVICES_FALLBACK, settings.fallbackToOtherServices);
    UpdateButtonsAndInfo();
}

// Fills the combo box anew, with each service's id as item data for OnApply to read back. When no
// recognizer has the id `chosen`, nothing is selected. An empty box is disabled together with its
// label.
void PageServices::FillRecognizers(const std::vector<services::ITranslateService*>& all, int chosen) const {
    // Recognizers are listed hidden or not: the shipped one is no translator and not in the list above.
    HWND combo = Item(IDC_SERVICES_RECOGNIZER);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const services::ITranslateService* service : all) {
        if (!service->HasCapability(services::CapabilityRecognizeText)) {
            continue;
        }
        const LRESULT index =
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(service->GetName().c_str()));
        if (index >= 0) {
            // Uses the index the combo box returned, which need not be the last one if the box
            // sorts its entries.
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(service->GetId()));
            if (service->GetId() == chosen) {
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            }
        }
    }
    const BOOL any = SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0 ? TRUE : FALSE;
    EnableWindow(combo, any);
    EnableWindow(Item(IDC_SERVICES_RECOGNIZER_LABEL), any);
}

void PageServices::OnDestroy() {
    title_.Detach();
    filled_ = false;
    // The list view does not own an image list it was given.
    images_.Reset();
    ui::DestroyCheckBoxImages(list_);
    list_ = nullptr;
}

// Gives the index of the selected row, or -1 when there is none; callers must allow for -1.
int PageServices::Selected() const {
    return ListView_GetNextItem(list_, -1, LVNI_SELECTED);
}

// Up needs a row above and Down a row below. In a list of 4, row 0 enables only Down, row 3 only
// Up, and no selection (-1) neither.
void PageServices::UpdateButtonsAndInfo() const {
    const int selected = Selected();
    const int count = ListView_GetItemCount(list_);
    EnableWindow(Item(IDC_SERVICES_UP), selected > 0 ? TRUE : FALSE);
    EnableWindow(Item(IDC_SERVICES_DOWN), selected >= 0 && selected < count - 1 ? TRUE : FALSE);
    std::wstring text = L" ";
    if (const services::ITranslateService* service = selected >= 0 ? ServiceOf(list_, selected) : nullptr) {
        text = service->GetName() + L"\n" + service->GetInfo();
    }
    SetDlgItemTextW(Handle(), IDC_SERVICES_INFO, text.c_str());
}

void PageServices::OnNotify(NMHDR* header, LRESULT&) {
    if (header->idFrom == IDC_SERVICES_LIST && header->code == LVN_ITEMCHANGED) {
        const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
        // Losing the selection matters as much as gaining it, so the old state is looked at along
        // with the new one.
        if (((change->uNewState | change->uOldState) & LVIS_SELECTED) != 0) {
            UpdateButtonsAndInfo();
        }
        if (!filled_ || change->iItem < 0) {
            return;
        }
        // At least one service stays enabled.
        const int count = ListView_GetItemCount(list_);
        for (int i = 0; i < count; ++i) {
            if (ListView_GetCheckState(list_, i)) {
                return;
            }
        }
        // No row is checked any more, so the row just changed gets its check back. This sends the
        // same notification again, but that time the loop above finds a checked row and returns.
        ListView_SetCheckState(list_, change->iItem, TRUE);
        return;
    }
    if (header->idFrom == IDC_SERVICES_INFO && (header->code == NM_CLICK || header->code == NM_RETURN)) {
        const NMLINK* link = reinterpret_cast<const NMLINK*>(header);
        // OpenUrl itself refuses anything but web and mail addresses.
        static_cast<void>(utils::OpenUrl(link->item.szUrl));
    }
}

void PageServices::OnCommand(HWND, UINT code, UINT id) {
    if (id == IDC_SERVICES_RECOGNIZER && code == CBN_SELCHANGE) {
        SendPageChanged();
        return;
    }
    if (code != BN_CLICKED) {
        return;
    }
    if (id == IDC_SERVICES_UP) {
        Move(true);
    } else if (id == IDC_SERVICES_DOWN) {
        Move(false);
    }
}

// Moves the selected row by inserting a copy at the new place and deleting the original. The move
// counts as a change of the page, yet the settings learn of it only in OnApply.
void PageServices::Move(bool up) {
    const int selected = Selected();
    const int count = ListView_GetItemCount(list_);
    if (selected < 0 || (up && selected == 0) || (!up && selected >= count - 1)) {
        return;
    }
    wchar_t text[256] = {};
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    row.iItem = selected;
    row.pszText = text;
    row.cchTextMax = static_cast<int>(std::size(text));
    if (!ListView_GetItem(list_, &row)) {
        return;
    }
    // The state is not part of the mask above, so the check mark is carried over by hand.
    const BOOL checked = ListView_GetCheckState(list_, selected);
    // While the copy and the original are both there the check rule must not run.
    filled_ = false;
    // The index counts with the original still in place. Moving row 2 down inserts at 4, and
    // deleting row 2 lets the copy fall to 3. Moving row 2 up inserts at 1, which pushes the
    // original to 3, where it is deleted.
    row.iItem = up ? selected - 1 : selected + 2;
    const int inserted = ListView_InsertItem(list_, &row);
    if (inserted < 0) {
        // Without this the check rule would stay off for as long as the page is open.
        filled_ = true;
        return;
    }
    ListView_SetCheckState(list_, inserted, checked);
    ListView_DeleteItem(list_, up ? selected + 1 : selected);
    const int moved = up ? selected - 1 : selected + 1;
    filled_ = true;
    ListView_SetItemState(list_, moved, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list_, moved, FALSE);
    orderChanged_ = true;
    SendPageChanged();
    UpdateButtonsAndInfo();
}

// Compares each row and field with the settings and writes only what differs. The order is
// collected on every call but used only after a move, and it names the listed services alone, not
// the hidden ones.
void PageServices::OnApply() {
    settings::Settings& settings = settings::GetSettings();
    std::vector<int> order;
    bool changed = false;
    const int count = ListView_GetItemCount(list_);
    for (int i = 0; i < count; ++i) {
        const services::ITranslateService* service = ServiceOf(list_, i);
        if (service == nullptr) {
            continue;
        }
        const int id = service->GetId();
        order.push_back(id);
        const bool checked = ListView_GetCheckState(list_, i) != FALSE;
        if (!checked && !settings.IsServiceDisabled(id)) {
            settings.DisableService(id);
            changed = true;
        } else if (checked && settings.IsServiceDisabled(id)) {
            for (size_t at = 0; at < settings.disabledServices.size(); ++at) {
                if (settings.disabledServices[at] == id) {
                    settings.RemoveDisabledService(at);
                    break;
                }
            }
            changed = true;
        }
    }
    HWND recognizers = Item(IDC_SERVICES_RECOGNIZER);
    // With nothing selected the stored recognizer stays as it is.
    if (const LRESULT index = SendMessageW(recognizers, CB_GETCURSEL, 0, 0); index != CB_ERR) {
        const int id = static_cast<int>(SendMessageW(recognizers, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        if (id != settings.textRecognitionServiceId) {
            settings.textRecognitionServiceId = id;
            changed = true;
        }
    }
    if (const bool fallback = IsChecked(IDC_SERVICES_FALLBACK); fallback != settings.fallbackToOtherServices) {
        settings.fallbackToOtherServices = fallback;
        changed = true;
    }
    if (orderChanged_) {
        handoff::ApplyServicesOrder(order);
        // Cleared so that a second apply without another move does not hand the order over again.
        orderChanged_ = false;
        changed = true;
    }
    if (changed) {
        SendSettingsChanged(windows::kChangeServices);
    }
}

} // namespace windows
