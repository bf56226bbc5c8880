#include "controls/RichEditContextMenu.h"

#include <richedit.h>
#include <windowsx.h>

#include "controls/RichEditCtrl.h"
#include "controls/RichEditSpelling.h"
#include "locale/Locale.h"
#include "resource.h"
#include "utils/TextFormat.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

constexpr size_t kWebSearchCut = 24;

bool IsSpace(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n' || ch == L'\v' || ch == L'\f' || ch == 0xA0;
}

} // namespace

std::wstring WebSearchMenuText(std::wstring_view selection) {
    while (!selection.empty() && IsSpace(selection.front())) {
        selection.remove_prefix(1);
    }
    while (!selection.empty() && IsSpace(selection.back())) {
        selection.remove_suffix(1);
    }
    std::wstring shown(selection.substr(0, kWebSearchCut));
    if (selection.size() > kWebSearchCut) {
        shown += L"...";
    }
    return utils::FillNumbered(locale::GetString(IDS_MENU_WEB_SEARCH), {shown});
}

void RichEditContextMenu::Show(LPARAM position) {
    const HWND window = field_.Handle();
    POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (point.x == -1 && point.y == -1) {
        // From the keyboard: below the end of the selection.
        point = field_.PointBelow(field_.Selection().cpMax);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    POINTL where{cursor.x, cursor.y};
    const LONG spellPosition =
        static_cast<LONG>(SendMessageW(window, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&where)));
    utils::UniqueMenu menu(Build(spellPosition));
    if (!menu) {
        return;
    }
    const UINT command = static_cast<UINT>(TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                          point.x, point.y, 0, window, nullptr));
    menu.Reset();
    Run(command);
}

HMENU RichEditContextMenu::Build(LONG spellPosition) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    spelling_.AppendMenuEntries(menu, spellPosition);
    const HWND window = field_.Handle();
    const CHARRANGE selection = field_.Selection();
    const bool selected = selection.cpMax > selection.cpMin;
    const auto grey = [](bool enabled) -> UINT { return enabled ? MF_ENABLED : MF_GRAYED; };
    const bool canUndo = SendMessageW(window, EM_CANUNDO, 0, 0) != 0;
    const bool canPaste = SendMessageW(window, EM_CANPASTE, 0, 0) != 0 || field_.PastesPicture();
    AppendMenuW(menu, MF_STRING | grey(canUndo), kRichEditUndo, locale::GetString(IDS_MENU_UNDO).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | grey(selected), kRichEditCut, locale::GetString(IDS_MENU_CUT).c_str());
    AppendMenuW(menu, MF_STRING | grey(selected), kRichEditCopy, locale::GetString(IDS_MENU_COPY).c_str());
    AppendMenuW(menu, MF_STRING | grey(canPaste), kRichEditPaste, locale::GetString(IDS_MENU_PASTE).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kRichEditSelectAll, locale::GetString(IDS_MENU_SELECT_ALL).c_str());
    if (selected) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const std::wstring search = WebSearchMenuText(field_.GetTextRange(selection.cpMin, selection.cpMax));
        AppendMenuW(menu, MF_STRING, kRichEditWebSearch, search.c_str());
    }
    return menu;
}

void RichEditContextMenu::Run(UINT command) {
    const HWND window = field_.Handle();
    switch (command) {
    case kRichEditUndo:
        SendMessageW(window, EM_UNDO, 0, 0);
        break;
    case kRichEditCut:
        SendMessageW(window, WM_CUT, 0, 0);
        break;
    case kRichEditCopy:
        SendMessageW(window, WM_COPY, 0, 0);
        break;
    case kRichEditPaste:
        SendMessageW(window, WM_PASTE, 0, 0);
        break;
    case kRichEditSelectAll:
        SendMessageW(window, EM_SETSEL, 0, -1);
        break;
    case kRichEditWebSearch:
        // To the application window, which has the popup show it: the one given, or the owner of the field's window.
        if (searchWindow_ != nullptr) {
            PostMessageW(searchWindow_, UWM_WEB_SEARCH_SELECTION, 0, 0);
        } else if (HWND owner = GetAncestor(window, GA_ROOTOWNER);
                   owner != nullptr && owner != GetAncestor(window, GA_ROOT)) {
            PostMessageW(owner, UWM_WEB_SEARCH_SELECTION, 0, 0);
        }
        break;
    default:
        spelling_.RunMenuCommand(command);
        break;
    }
}

void RichEditContextMenu::OnEnterIdle(WPARAM reason) {
    if (reason == MSGF_MENU) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    }
}

} // namespace controls
