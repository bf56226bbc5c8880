/*
 * Drives the translator's main dialog: a source field, a translation field that shares its place
 * with a list of compared services, and an optional back-translation pane. Messages enter through
 * ProcessMessage, and handlers that need a service send a request through Ask, whose reply comes
 * back as a posted message to OnRequestDone. Comparisons bypass that queue and post one row at a
 * time to OnCompareRow. Both paths end in the translation field and can start the back-translation
 * timer. The object can exist without its window, so many methods test Exists() first.
 */
#include "windows/main/MainWindow.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/AudioPlayer.h"
#include "capture/ClipboardPicture.h"
#include "capture/PictureBounds.h"
#include "capture/SetClipboardText.h"
#include "controls/LanguageList.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowStyle.h"
#include "history/HistoryStore.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/CompareEngine.h"
#include "services/RecognizeData.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "utils/PostedObject.h"
#include "windows/ListenFailure.h"
#include "windows/TranslationHeader.h"

namespace windows {
namespace {

// Timer ids of this window. Setting a timer whose id is already running restarts it, so a series
// of edits ends in one request, sent kInstantDelay or kBackDelayAfterEdit milliseconds after the
// last of them.
constexpr UINT_PTR kInstantTimer = 1;
constexpr UINT_PTR kBackTimer = 2;
constexpr UINT kInstantDelay = 800;
constexpr UINT kBackDelayAfterResult = 50;
constexpr UINT kBackDelayAfterEdit = 800;
constexpr UINT kLocaleWindowId = 1;
// A record from this service is shown without making the service the current one; see the end of
// LoadRecord.
constexpr int kWebSearchServiceId = 10;
constexpr COLORREF kBackTranslationColour = RGB(96, 96, 96);
// The Play button of the translation sits this far inside the field's
// bottom-right corner, clear of the scroll bar.
constexpr int kPlayRightInset = 24;
constexpr int kPlayBottomInset = 5;
// Between the copy and the listen button, and between the text and the buttons.
constexpr int kButtonGap = 2;

// Cuts blanks and line ends from both ends and leaves the inside alone. L"  a b \n" has its first
// other character at 2 and its last at 4, so substr(2, 3) gives L"a b". Text of nothing but blanks
// gives an empty string, which callers use as their test for nothing to translate, speak or copy.
std::wstring TrimmedText(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n\v\f");
    if (first == std::wstring::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(L" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// What the translation field shows of a record: its translation or message, and its romanization when asked for.
std::wstring FieldText(const services::TranslateData& record) {
    // TakeInfoMarker works on this copy, so the record keeps its marker and can still be told
    // apart as a message.
    std::wstring text = record.translation;
    services::TakeInfoMarker(text);
    if (!record.romanization.empty() && settings::GetSettings().readPhonetically) {
        // A rich edit control ends a paragraph with a single \r, so two of them leave one blank
        // line between the translation and its romanization.
        text += L"\r\r";
        text += locale::GetString(IDS_ROMANIZATION);
        text += record.romanization;
    }
    return text;
}

// Gives the child's rectangle in the dialog's client coordinates, the same ones MoveChild takes.
// Both corners are mapped in one call, which Windows treats as a rectangle and so keeps left and
// right in order in a mirrored window. A null child gives an all-zero rectangle.
RECT ChildRect(HWND dialog, HWND child) {
    RECT rect{};
    if (child != nullptr) {
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

void MoveChild(HWND child, const RECT& rect) {
    SetWindowPos(child, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// Works upwards from the service buttons: the lower pane keeps its height and the translation
// field takes what is left. With swap.bottom 100, serviceButtons.top 403, gap 3, lowerHeight 80
// and upperMinimum 40, top is 103 and the lower pane runs from 320 to 400. The splitter fills the
// gap from 317 to 320, and the translation field gets 103 to 317. Without back translation only
// the translation rectangle is set.
PaneLayout ComputePaneLayout(const PaneLayoutInput& input) {
    PaneLayout layout;
    const LONG left = input.source.left;
    const LONG right = input.source.right;
    const LONG top = input.swap.bottom + input.gap;
    if (!input.backTranslation) {
        layout.translation = {left, top, right, input.serviceButtons.top - input.gap};
        return layout;
    }
    LONG lowerBottom = input.serviceButtons.top - input.gap;
    LONG lowerTop = lowerBottom - input.lowerHeight;
    LONG upperBottom = lowerTop - input.gap;
    // Too little room: the translation field gets its minimum and the lower pane shrinks instead.
    // With the numbers above but serviceButtons.top 203, upperBottom would be 117, only 14 below
    // top. It becomes 143, and the lower pane runs from 146 to 200. With serviceButtons.top 143,
    // lowerBottom is 140, above lowerTop, so it is moved to 146 and the pane has no height rather
    // than a negative one.
    if (upperBottom - top <= input.upperMinimum) {
        upperBottom = top + input.upperMinimum;
        lowerTop = upperBottom + input.gap;
        if (lowerBottom < lowerTop) {
            lowerBottom = lowerTop;
        }
    } else if (input.lowerHeight <= 0) {
        // A height of 0 gives these same values already. A negative one would have put lowerTop
        // below lowerBottom, so the pane is closed to zero height here.
        lowerTop = lowerBottom;
        upperBottom = lowerTop - input.gap;
    }
    layout.translation = {left, top, right, upperBottom};
    layout.splitter = {left, upperBottom, right, lowerTop};
    layout.backTranslation = {left, lowerTop, right, lowerBottom};
    return layout;
}

// The layout helper gets LayoutPanes as a callback because the translation field, splitter,
// back-translation pane and comparison list are not among the controls registered with it in
// OnInitDialog.
MainWindow::MainWindow(worker::RequestQueue& requests)
    : requests_(requests), layout_(*this, kMinimumSize, [this] { LayoutPanes(); }), topmost_(*this) {}

MainWindow::~MainWindow() {
    // The handlers of the destruction drop the subscriptions and save the state.
    Destroy();
    // ShowOptionsMenu loads the menu once and keeps it across openings of the window, so it goes
    // with the object and not in OnDestroy.
    menu_.Reset();
}

// Exists only while the window is open: OnInitDialog builds it and OnDestroy resets it. The
// callbacks hold a reference to the window object, so this must not outlive it. Start is called in
// the body, when all the members have been built.
MainWindow::Subscriptions::Subscriptions(MainWindow& window)
    : serviceChanged([&window] { window.OnServiceChanged(); }), localeChanged([&window] { window.OnLocaleChanged(); }),
      audioChanged([&window](bool) { window.UpdateCommandButtons(); }),
      keys([&window](MSG& message, HACCEL accelerators) { return window.FilterMessage(message, accelerators); }),
      settingsChanged([&window](SettingsChange code, LPARAM) { window.OnSettingsChanged(code); }) {
    settingsChanged.Start();
}

void MainWindow::ShowMainWindow(HWND application) {
    if (!Exists()) {
        // Must be set before the dialog is created: creation sends WM_INITDIALOG, and OnInitDialog
        // passes this handle to the context menus of the fields.
        application_ = application;
        // Unowned: only a window without an owner gets a button on the taskbar.
        if (!CreateModelessDialog(IDD_MAIN_WINDOW, nullptr)) {
            return;
        }
        SetFocus(source_.Handle());
    }
    // SW_SHOW leaves a minimized window minimized, so that case needs SW_RESTORE.
    if (IsIconic(Handle())) {
        ShowWindow(Handle(), SW_RESTORE);
    } else {
        ShowWindow(Handle(), SW_SHOW);
    }
    SetForegroundWindow(Handle());
}

// The layout and topmost helpers both see each message first, and this class acts only on what
// neither has marked as handled. Handlers that take a posted object get its token in wParam, and
// must claim it even when they have no use for the result.
void MainWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    layout_.ProcessMessage(message, wParam, lParam, result, handled);
    topmost_.ProcessMessage(message, wParam, lParam, result, handled);
    if (handled) {
        return;
    }
    // A case that breaks has handled the message; one that returns leaves it to the dialog manager too.
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        result = FALSE; // the focus is set by ShowMainWindow
        break;
    // Returns with handled still false, so the default processing of the destruction goes on after
    // the state has been saved.
    case WM_DESTROY:
        OnDestroy();
        return;
    case WM_MOVE:
        HideCompletionLists();
        return;
    case WM_HELP:
        ShowHelpText();
        result = TRUE;
        break;
    case WM_CLOSE:
        Destroy();
        break;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_NOTIFY:
        handled = ForwardNotify(wParam, lParam, result);
        return;
    case controls::UWM_EDIT_PAINT:
        OnEditPaint(reinterpret_cast<HWND>(wParam));
        break;
    case controls::UWM_EDIT_CHANGED:
        OnEditChanged(reinterpret_cast<HWND>(wParam));
        break;
    case controls::UWM_EDIT_PASTE_PICTURE:
        ReadClipboardPictureText();
        break;
    case controls::UWM_GROUP_SELECT:
        OnServiceButton(wParam);
        break;
    case controls::UWM_SPLITTER_MOVED:
        OnSplitterMoved(reinterpret_cast<HWND>(wParam));
        break;
    case worker::UWM_REQUEST_DONE:
        OnRequestDone(wParam);
        break;
    case services::UWM_COMPARE_ROW:
        OnCompareRow(wParam);
        break;
    case controls::UWM_COMPARE_PICK:
        OnComparePick(static_cast<int>(wParam), lParam != 0);
        break;
    default:
        return;
    }
    handled = true;
}

// Window timers repeat until killed, so each is killed before its work starts and fires once per
// SetTimer. The instant translation passes 0, which keeps texts caught in the middle of typing out
// of the history.
void MainWindow::OnTimer(UINT_PTR timer) {
    if (timer == kInstantTimer) {
        KillTimer(Handle(), kInstantTimer);
        StartTranslation(0);
    } else if (timer == kBackTimer) {
        KillTimer(Handle(), kBackTimer);
        StartBackTranslation();
    }
}

// Sends a notification back to the child control it came from, so that the control's own class can
// act on it, and returns the control's answer. The tooltip needs its own test: it is a popup owned
// by this window, and GetParent returns the owner for a popup, so the parent test alone would let
// it through.
bool MainWindow::ForwardNotify(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->hwndFrom == nullptr || header->hwndFrom == tooltip_ ||
        GetParent(header->hwndFrom) != Handle()) {
        return false;
    }
    result = SendMessageW(header->hwndFrom, WM_NOTIFY, wParam, lParam);
    return true;
}

// The buttons lie over the fields, so they are invalidated together with the field beneath them. A
// field other than the source refreshes both buttons of the translation.
void MainWindow::OnEditPaint(HWND field) {
    if (field == source_.Handle()) {
        InvalidateRect(GetDlgItem(Handle(), IDC_MAIN_PLAY_SOURCE), nullptr, FALSE);
    } else {
        InvalidateRect(GetDlgItem(Handle(), IDC_MAIN_PLAY_TRANSLATION), nullptr, FALSE);
        InvalidateRect(GetDlgItem(Handle(), IDC_MAIN_COPY_TRANSLATION), nullptr, FALSE);
    }
    InvalidateRect(field, nullptr, FALSE);
}

// An edit never sends a request itself; it restarts a timer, and OnTimer sends the request once
// the typing pauses. A change to the source also ends a running comparison, whether or not instant
// translation is on.
void MainWindow::OnEditChanged(HWND field) {
    const settings::Settings& settings = settings::GetSettings();
    if (field == source_.Handle()) {
        // The rows would translate a text that is no longer there.
        CancelCompare();
    }
    if (field == source_.Handle() && settings.instantTranslation) {
        SetTimer(Handle(), kInstantTimer, kInstantDelay, nullptr);
    } else if (field == translation_.Handle() && settings.backTranslation) {
        // Only the text is replaced. The languages stay those of the last result, and
        // StartBackTranslation needs them to translate the edited text back.
        BackTranslationRecord.translation = translation_.GetText();
        SetTimer(Handle(), kBackTimer, kBackDelayAfterEdit, nullptr);
    }
}

// Makes the clicked service current, then gets its result the cheapest way: from the comparison
// rows when they are shown, otherwise with a new translation. The 1 marks it as asked for by the
// user, so it goes into the history.
void MainWindow::OnServiceButton(WPARAM index) {
    const controls::ButtonGroupItem* item = serviceButtons_.ItemAt(index);
    if (item == nullptr) {
        return;
    }
    static_cast<void>(services::GetServicesFactory().SelectService(item->key));
    if (CompareViewShown() && !compare_.Rows().empty()) {
        // The rows hold every service's answer already: the service's own row is the result, no new request.
        PickServiceRow(item->key);
        return;
    }
    StartTranslation(1);
}

// Does for a service button what OnComparePick does for a click on a row. A translated row is
// shown at once. Rows in other states, except waiting ones, leave the shown result as it is.
void MainWindow::PickServiceRow(int serviceId) {
    const std::vector<controls::CompareListRow>& rows = compare_.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].service.id != serviceId) {
            continue;
        }
        if (rows[i].state == controls::CompareListRow::State::Translated) {
            compare_.SetPicked(static_cast<int>(i));
            ShowCompareResult(rows[i].record, true);
        } else if (rows[i].state == controls::CompareListRow::State::Waiting) {
            // Its reply becomes the result when it comes, as the current service's row does, and is kept.
            compare_.SetPicked(-1);
            // With no row picked and the service now current, OnCompareRow takes this service's
            // row when it arrives. The flag makes it keep that row in the history even if the run
            // was started with 0, as by the instant timer.
            compareFlags_ = 1;
        }
        return;
    }
}

void MainWindow::OnSplitterMoved(HWND splitter) {
    // The splitter has been given both panes, so only the buttons, the text margins and the
    // comparison list, which depend on the translation field's new height, have to follow here.
    if (splitter == splitter_.Handle()) {
        PlaceFieldButtons();
    }
}

// The order matters: controls are attached first, then filled, then subscribed and registered for
// layout. The saved size comes after that, and the panes are arranged last, from the window's
// final measurements.
void MainWindow::OnInitDialog() {
    HWND dialog = Handle();
    dpi_ = ui::ScreenDpi();
    layout_.SetMinimumSize({Scaled(kMinimumSize.cx), Scaled(kMinimumSize.cy)});

    static_cast<void>(source_.Attach(GetDlgItem(dialog, IDC_MAIN_SOURCE)));
    source_.TakePictures(true);
    static_cast<void>(translation_.Attach(GetDlgItem(dialog, IDC_MAIN_TRANSLATION)));
    static_cast<void>(backTranslation_.Attach(GetDlgItem(dialog, IDC_MAIN_BACK_TRANSLATION)));
    // Right behind the translation field in the tab and drawing order, so the field's buttons stay above it.
    if (compare_.Create(dialog, IDC_MAIN_COMPARE)) {
        SetWindowPos(compare_.Handle(), translation_.Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    source_.Completion().Enable(true);
    translation_.Completion().Enable(true);
    source_.ContextMenu().SendSearchesTo(application_);
    translation_.ContextMenu().SendSearchesTo(application_);
    backTranslation_.SetInsertedTextColour(kBackTranslationColour);
    backTranslation_.SetTextColour(kBackTranslationColour);

    static_cast<void>(header_.Attach(GetDlgItem(dialog, IDC_MAIN_HEADER)));
    HWND bar = GetDlgItem(dialog, IDC_MAIN_SPLITTER);
    static_cast<void>(splitter_.Attach(bar));
    splitter_.SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    // Without SS_NOTIFY a static control is transparent to the mouse, and the bar could not be
    // dragged or show its cursor.
    SetWindowLongPtrW(bar, GWL_STYLE, GetWindowLongPtrW(bar, GWL_STYLE) | SS_NOTIFY);
    splitter_.SetMinimumHeights(0, 0);
    splitter_.SetPanes(translation_.Handle(), backTranslation_.Handle());
    // The 40 is the same as upperMinimum in LayoutPanes, so dragging the bar and resizing the
    // window agree on the smallest translation field. Change the two together.
    splitter_.SetMinimumHeights(Scaled(40), 0);

    SetWindowTextW(dialog, L"Linguarist");
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_APP, Scaled(16))));
    SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_APP, Scaled(32))));

    ApplyTextSizes();
    LayoutServiceButtons();
    FillLanguageLists();

    // The Play buttons get theirs from UpdateCommandButtons.
    const struct {
        int control;
        int icon;
    } icons[] = {{IDC_MAIN_NEW, IDI_NEW},
                 {IDC_MAIN_SWAP, IDI_SWAP},
                 {IDC_MAIN_OPTIONS, IDI_ARROW_DOWN},
                 {IDC_MAIN_COPY_TRANSLATION, IDI_COPY}};
    for (const auto& entry : icons) {
        PostMessageW(GetDlgItem(dialog, entry.control), BM_SETIMAGE, IMAGE_ICON,
                     reinterpret_cast<LPARAM>(ui::LoadIconImage(entry.icon, Scaled(16))));
    }
    // Above the text fields they sit on.
    for (int id : {IDC_MAIN_PLAY_SOURCE, IDC_MAIN_PLAY_TRANSLATION, IDC_MAIN_COPY_TRANSLATION}) {
        SetWindowPos(GetDlgItem(dialog, id), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    static_cast<void>(locale::GetLocale().ApplyTexts(dialog, kLocaleWindowId));
    CreateTooltips();
    static_cast<void>(controls::ApplyWindowStyle(dialog));

    // From here on, changes of service, locale, audio and settings reach the window. Their
    // handlers use the fields, lists and tooltips, so those have been set up by now.
    subscriptions_.emplace(*this);

    // WS_CLIPCHILDREN keeps the dialog from painting its background over the controls, which would
    // flicker while the window is resized.
    SetWindowLongPtrW(dialog, GWL_STYLE, GetWindowLongPtrW(dialog, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    // Both Play buttons sit alike in their fields, whatever the dialog units round to.
    PlacePlayButton(IDC_MAIN_PLAY_SOURCE, source_.Handle());
    // Registered before the saved placement is restored, so the controls follow that change of
    // size too. The translation field, the panes below it and their buttons are left out, because
    // LayoutPanes computes their places.
    layout_.AddControl(IDC_MAIN_HEADER, 1, 2, 3, 0);
    layout_.AddControl(IDC_MAIN_OPTIONS, 0, 0, 3, 2);
    layout_.AddControl(IDC_MAIN_SOURCE, 1, 2, 3, 5);
    layout_.AddControl(IDC_MAIN_PLAY_SOURCE, 0, 0, 3, 5);
    layout_.AddControl(IDC_MAIN_NEW, 1, 5, 1, 0);
    layout_.AddControl(IDC_MAIN_LANGUAGE_FROM, 1, 5, 5, 0);
    layout_.AddControl(IDC_MAIN_SWAP, 5, 5, 0, 0);
    layout_.AddControl(IDC_MAIN_LANGUAGE_TO, 5, 5, 3, 0);
    layout_.AddControl(IDC_MAIN_TRANSLATE, 3, 5, 3, 0);
    layout_.AddControl(serviceButtons_.Handle(), 1, 0, 3, 4);

    const settings::Settings& settings = settings::GetSettings();
    // Selecting by language needs the entries to be there, so this comes after FillLanguageLists.
    controls::SelectListItemByData(GetDlgItem(dialog, IDC_MAIN_LANGUAGE_FROM), settings.languageFrom);
    controls::SelectListItemByData(GetDlgItem(dialog, IDC_MAIN_LANGUAGE_TO), settings.languageTo);
    static_cast<void>(source_.Spelling().Enable(settings.spellChecking));

    controls::RestoreWindowPlacement(dialog, settings.windowMainPlacement, settings.windowMainPlacementDpi);

    // Its changes enable and disable the copy button.
    SendMessageW(translation_.Handle(), EM_SETEVENTMASK, 0,
                 SendMessageW(translation_.Handle(), EM_GETEVENTMASK, 0, 0) | ENM_CHANGE);

    // The saved pane height is applied only now that the window has its restored size. The calls
    // after it depend on which of the two views is shown and on the text in the field.
    ApplyBackTranslationPane();
    ApplyCompareView();
    UpdateCommandButtons();
    UpdateCopyButton();
}

// WM_DESTROY reaches a parent before its children are destroyed, so the lists and panes can still
// be read by SaveMainWindowState. The timers and the comparison are stopped first, so nothing new
// arrives for a window that is going away.
void MainWindow::OnDestroy() {
    CancelCompare();
    KillTimer(Handle(), kInstantTimer);
    KillTimer(Handle(), kBackTimer);
    SaveMainWindowState();
    subscriptions_.reset();
    if (tooltip_ != nullptr) {
        DestroyWindow(tooltip_);
        tooltip_ = nullptr;
    }
    static_cast<void>(controls::RemoveWindowStyle(Handle()));
}

// TTF_IDISHWND makes the button's handle the tool's id, and TTF_SUBCLASS lets the tooltip watch
// the button's mouse messages itself. The tools start with empty texts, because UpdateTooltipTexts
// fills them here and again after each change of locale.
void MainWindow::CreateTooltips() {
    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr, Instance(), nullptr);
    if (tooltip_ == nullptr) {
        return;
    }
    for (int id : {IDC_MAIN_NEW, IDC_MAIN_TRANSLATE, IDC_MAIN_SWAP, IDC_MAIN_PLAY_SOURCE, IDC_MAIN_PLAY_TRANSLATION,
                   IDC_MAIN_COPY_TRANSLATION}) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(Handle(), id));
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    UpdateTooltipTexts();
}

void MainWindow::UpdateTooltipTexts() {
    if (tooltip_ == nullptr) {
        return;
    }
    const struct {
        int control;
        UINT text;
    } tools[] = {{IDC_MAIN_NEW, IDS_TIP_CLEAR},
                 {IDC_MAIN_TRANSLATE, IDS_TIP_TRANSLATE},
                 {IDC_MAIN_SWAP, IDS_TIP_SWAP},
                 {IDC_MAIN_PLAY_SOURCE, IDS_TIP_LISTEN},
                 {IDC_MAIN_PLAY_TRANSLATION, IDS_TIP_LISTEN},
                 {IDC_MAIN_COPY_TRANSLATION, IDS_TIP_COPY_TRANSLATION}};
    for (const auto& entry : tools) {
        // Kept in a named string because lpszText wants writable characters that last until
        // SendMessageW returns. The window and the button's handle together must match what
        // CreateTooltips registered, or the tooltip does not find the tool.
        std::wstring text = locale::GetString(entry.text);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(Handle(), entry.control));
        tool.lpszText = text.data();
        SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void MainWindow::OnCommand(WORD id, WORD notification) {
    settings::Settings& settings = settings::GetSettings();
    HWND application = application_;
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // The dialog manager sends IDOK for Enter and IDCANCEL for Esc. While a completion list is
        // open the key closes only that list; the next press closes the window.
        if (!HideCompletionLists()) {
            Destroy();
        }
        return;
    case IDC_MAIN_LANGUAGE_FROM:
    case IDC_MAIN_LANGUAGE_TO:
        if (notification == CBN_SELCHANGE) {
            // Both languages are stored whichever list changed. The translation that follows is
            // started with 0, so trying out languages adds nothing to the history.
            settings.languageFrom =
                static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_FROM)));
            settings.languageTo =
                static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_TO)));
            StartTranslation(0);
        }
        return;
    case IDC_MAIN_TRANSLATE:
    case ID_ACCEL_TRANSLATE:
        StartTranslation(1);
        return;
    case IDC_MAIN_OPTIONS:
        if (notification == BN_CLICKED) {
            ShowOptionsMenu();
        }
        return;
    case IDC_MAIN_SWAP:
        SwapLanguages();
        return;
    case IDC_MAIN_NEW:
    case ID_ACCEL_NEW:
        LoadRecord(nullptr, true);
        return;
    case IDC_MAIN_PLAY_SOURCE:
        ListenToField(source_, IDC_MAIN_LANGUAGE_FROM);
        return;
    case IDC_MAIN_PLAY_TRANSLATION:
        ListenToField(translation_, IDC_MAIN_LANGUAGE_TO);
        return;
    case IDC_MAIN_COPY_TRANSLATION:
        CopyTranslation();
        return;
    case IDC_MAIN_TRANSLATION:
        // A rich edit control sends EN_CHANGE only when its event mask has ENM_CHANGE, which
        // OnInitDialog adds.
        if (notification == EN_CHANGE) {
            UpdateCopyButton();
        }
        return;
    default:
        break;
    }
    // Menu items and accelerators arrive with notification 0 (1 for accelerators).
    if (notification > 1) {
        return;
    }
    switch (id) {
    case ID_ACCEL_HISTORY:
    case ID_MENU_HISTORY:
        if (settings.enableHistory) {
            SendMessageW(application, WM_COMMAND, MAKEWPARAM(ID_SHOW_HISTORY, 0), 0);
        }
        break;
    case ID_ACCEL_KEYBOARD:
    case ID_MENU_KEYBOARD:
        // Sent, not posted, so the keyboard window is up before the next line sets the focus. The
        // keyboard types into whatever has the focus, and that should be the source field.
        SendMessageW(application, WM_COMMAND, MAKEWPARAM(ID_SHOW_KEYBOARD, 0), 0);
        SetFocus(source_.Handle());
        break;
    case ID_MENU_OPTIONS:
        SendMessageW(application, WM_COMMAND, MAKEWPARAM(ID_OPTIONS, 0), 0);
        break;
    case ID_MENU_EXIT:
        SendMessageW(application, WM_COMMAND, MAKEWPARAM(ID_EXIT, 0), 0);
        break;
    case ID_MENU_HELP:
        ShowHelpText();
        break;
    case ID_MENU_TEXT_FROM_PICTURE:
        ReadClipboardPictureText();
        break;
    default:
        break;
    }
}

// Check marks, texts and the history item's state are set again at each opening, so the one loaded
// menu follows the settings and the locale. The toggles array holds the values as shown; the
// choice is applied against those.
void MainWindow::ShowOptionsMenu() {
    if (!menu_) {
        menu_.Reset(LoadMenuW(Instance(), MAKEINTRESOURCEW(IDR_MAIN_MENU)));
        if (!menu_) {
            return;
        }
    }
    // TrackPopupMenu needs a popup, while a loaded menu resource is a menu bar, so its first
    // submenu is used.
    HMENU options = GetSubMenu(menu_.Get(), 0);
    const settings::Settings& settings = settings::GetSettings();
    const struct {
        UINT id;
        bool checked;
    } toggles[] = {{ID_MENU_SPELL_CHECKING, settings.spellChecking},
                   {ID_MENU_INSTANT_TRANSLATION, settings.instantTranslation},
                   {ID_MENU_BACK_TRANSLATION, settings.backTranslation},
                   {ID_MENU_READ_PHONETICALLY, settings.readPhonetically},
                   {ID_MENU_COMPARE_SERVICES, settings.compareServices}};
    for (const auto& toggle : toggles) {
        CheckMenuItem(options, toggle.id, MF_BYCOMMAND | (toggle.checked ? MF_CHECKED : MF_UNCHECKED));
    }
    for (UINT id : {ID_MENU_SPELL_CHECKING, ID_MENU_INSTANT_TRANSLATION, ID_MENU_BACK_TRANSLATION,
                    ID_MENU_READ_PHONETICALLY, ID_MENU_COMPARE_SERVICES, ID_MENU_TEXT_FROM_PICTURE, ID_MENU_HISTORY,
                    ID_MENU_KEYBOARD, ID_MENU_OPTIONS, ID_MENU_HELP, ID_MENU_EXIT}) {
        ui::SetMenuItemText(options, id, false, locale::GetString(id));
    }
    EnableMenuItem(options, ID_MENU_HISTORY, MF_BYCOMMAND | (settings.enableHistory ? MF_ENABLED : MF_GRAYED));

    RECT button{};
    GetWindowRect(GetDlgItem(Handle(), IDC_MAIN_OPTIONS), &button);
    // With TPM_RETURNCMD the chosen id is the return value, and TPM_NONOTIFY keeps the menu from
    // sending notifications to the window. Closing the menu without a choice gives 0.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(options, TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                       button.right, button.bottom, 0, Handle(), nullptr));
    settings::Settings& changed = settings::GetSettings();
    // Each toggle takes the opposite of the check mark the user saw.
    for (const auto& toggle : toggles) {
        if (toggle.id != chosen) {
            continue;
        }
        switch (chosen) {
        case ID_MENU_SPELL_CHECKING:
            changed.spellChecking = !toggle.checked;
            static_cast<void>(source_.Spelling().Enable(changed.spellChecking));
            break;
        case ID_MENU_INSTANT_TRANSLATION:
            changed.instantTranslation = !toggle.checked;
            break;
        case ID_MENU_BACK_TRANSLATION:
            changed.backTranslation = !toggle.checked;
            ApplyBackTranslationPane();
            break;
        case ID_MENU_READ_PHONETICALLY:
            // Only the setting changes: the text on show keeps or lacks its romanization until
            // FieldText builds the next one.
            changed.readPhonetically = !toggle.checked;
            break;
        case ID_MENU_COMPARE_SERVICES:
            changed.compareServices = !toggle.checked;
            // A single record or message may hold the translation field's place in compare mode;
            // dropping it lets the new setting alone decide the view.
            recordShown_ = false;
            ApplyCompareView();
            break;
        default:
            break;
        }
        return;
    }
    if (chosen != 0) {
        // The items that are not toggles run through the same code as the accelerators, with
        // notification 0 as a menu sends it.
        OnCommand(static_cast<WORD>(chosen), 0);
    }
}

// Both values are read before either list changes. With 1 and 2 selected, setting the first list
// to 2 and only then reading it would give the second list its own 2 again.
void MainWindow::SwapLanguages() {
    HWND from = GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_FROM);
    HWND to = GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_TO);
    const LPARAM fromData = controls::GetListItemData(-1, from);
    const LPARAM toData = controls::GetListItemData(-1, to);
    controls::SelectListItemByData(from, toData);
    controls::SelectListItemByData(to, fromData);
}

void MainWindow::OnSettingsChanged(SettingsChange code) {
    switch (code) {
    case kChangeTextSize:
        ApplyTextSizes();
        break;
    case kChangeServices:
        LayoutServiceButtons();
        break;
    case kChangeLanguagePair:
    case kChangeDisabledLanguages:
        FillLanguageLists();
        break;
    case kChangeHistory:
        UpdateCommandButtons();
        break;
    case kChangeWindowStyle:
        static_cast<void>(controls::ApplyWindowStyle(Handle()));
        break;
    default:
        break;
    }
}

// A request made while the queue is busy is dropped, not kept for later, so callers test
// WorkerIdle() before they prepare one. The window's handle goes along as the address for the
// reply.
void MainWindow::Ask(const worker::Request& request) {
    if (Exists() && requests_.IsIdle()) {
        static_cast<void>(requests_.Submit(request, Handle()));
    }
}

void MainWindow::OnRequestDone(WPARAM token) {
    // Turns the posted token back into an owned object, so the reply is freed on every way out of
    // this method. A token with no object behind it gives null.
    const std::unique_ptr<worker::Reply> reply = utils::TakePosted<worker::Reply>(Handle(), token);
    if (reply == nullptr) {
        return;
    }
    switch (reply->request.action) {
    case worker::Action::Translate:
        if (!reply->record.text.empty()) {
            OnTranslationResult(reply->record, reply->request.tag);
        }
        break;
    case worker::Action::BackTranslate:
        if (!reply->record.text.empty()) {
            OnBackTranslationResult(reply->record);
        }
        break;
    case worker::Action::Listen:
        if (reply->worked) {
            ReportListenFailure(Handle(), reply->code);
        }
        break;
    case worker::Action::RecognizeText:
        OnPictureRead(*reply);
        break;
    default:
        break;
    }
}

// Turns the clipboard's picture into an image file in memory and sends it to text recognition; the
// reply goes to OnPictureRead. The idle test comes first, so the picture is not read and encoded
// for a request that Ask would drop.
void MainWindow::ReadClipboardPictureText() {
    if (!Exists() || !WorkerIdle()) {
        return;
    }
    capture::Picture picture;
    if (!capture::ReadClipboardPicture(Handle(), picture)) {
        return;
    }
    auto file = std::make_shared<std::string>();
    bool png = false;
    switch (capture::PictureFile(picture, *file, png)) {
    case capture::PictureCheck::Ok:
        break;
    case capture::PictureCheck::TooLarge:
        ShowMessage(locale::GetString(IDS_ERROR_PICTURE_TOO_LARGE));
        return;
    case capture::PictureCheck::Malformed:
        ShowMessage(locale::GetString(IDS_ERROR_NOTHING_TO_TRANSLATE));
        return;
    }
    // The request needs only the encoded file, so the picture is dropped here and not held through
    // the rest of the method.
    picture = capture::Picture{};
    const int from = static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_FROM)));
    const int to = static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_TO)));
    // Only read: the text joins the field, and the field's text is what is translated.
    const settings::Settings& settings = settings::GetSettings();
    worker::Request request = worker::MakeRecognizeRequest(
        std::move(file), png ? services::kPngFormat : services::kBmpFormat, settings.textRecognitionServiceId,
        worker::PictureLanguages{from, to, settings.languageFirst, settings.languageSecond});
    request.translateRead = false;
    Ask(request);
}

void MainWindow::OnPictureRead(const worker::Reply& reply) {
    // A failed reading carries its explanation in the record's translation. It is shown as a
    // message and the source field keeps its text.
    if (!reply.recognized) {
        std::wstring message = reply.record.translation;
        services::TakeInfoMarker(message);
        ShowMessage(message);
        return;
    }
    // The recognized text replaces the selection; when nothing is selected, both ends are equal
    // and it goes in at the caret.
    const CHARRANGE selection = source_.Selection();
    if (!source_.SetText(reply.record.text.c_str(), selection.cpMin, selection.cpMax)) {
        return;
    }
    source_.Spelling().OnTextChanged();
    // Set before StartTranslation, which moves it into headerNote_, from where SetHeader shows it.
    // A later translation finds pictureNote_ empty and so shows its normal header.
    pictureNote_ = MissingPackNote(reply.missingPacks, reply.unreadLanguage);
    // Translated now: the change's instant translation would only ask again.
    KillTimer(Handle(), kInstantTimer);
    StartTranslation(1);
}

void MainWindow::SetHeader(const std::wstring& header) {
    // The note takes the header's one line: beside the languages it would be cut, and the lists show them.
    SetWindowTextW(header_.Handle(), (headerNote_.empty() ? header : headerNote_).c_str());
}

// Shows the program's own message where the translation would be. The comparison is cancelled
// first, so no late row replaces the message, and recordShown_ brings the translation field
// forward in compare mode.
void MainWindow::ShowMessage(const std::wstring& message) {
    CancelCompare();
    recordShown_ = true;
    ApplyCompareView();
    SetHeader(locale::GetString(IDS_NOT_TRANSLATED));
    translation_.SetText(message.c_str(), 0, -1, true);
    UpdateCopyButton();
}

// The common start of single translations and comparisons. The flags are 1 when the user asked for
// the result and 0 when a timer or a language change did. They travel in the request's tag and
// come back to OnTranslationResult, which writes to the history only when they are not 0.
void MainWindow::StartTranslation(int flags) {
    if (!Exists()) {
        return;
    }
    // A note on what a picture's reading left out stays with the translation of what was read, no later one.
    headerNote_ = std::exchange(pictureNote_, std::wstring());
    const std::wstring text = TrimmedText(source_.GetText());
    const int from = static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_FROM)));
    const int to = static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_TO)));
    // Branches off before the idle test, because a comparison runs in its own engine and does not
    // wait for the request queue.
    if (!text.empty() && settings::GetSettings().compareServices) {
        StartCompare(text, from, to, flags);
        return;
    }
    if (text.empty() || !WorkerIdle()) {
        return;
    }
    worker::Request request = worker::MakeRequest(worker::Action::Translate, worker::TextSource::Given, text, from, to);
    request.tag = flags;
    Ask(request);
}

// Sends the last translation with its languages exchanged: a record from language 1 to 2 is asked
// for from 2 to 1. BackTranslationRecord must have been filled by a result or an edit before the
// timer fires.
void MainWindow::StartBackTranslation() {
    if (!Exists() || TrimmedText(BackTranslationRecord.translation).empty() || !WorkerIdle()) {
        return;
    }
    Ask(worker::MakeRequest(worker::Action::BackTranslate, worker::TextSource::Given, BackTranslationRecord.translation,
                            BackTranslationRecord.translationLang, BackTranslationRecord.sourceLang));
}

void MainWindow::ListenToField(controls::RichEditCtrl& field, int listId) {
    audio::AudioPlayer* player = audio::GetAudioPlayer();
    // The same button starts and stops: a click while audio is playing only stops it.
    if (player != nullptr && player->StopAudioIfPlaying()) {
        return;
    }
    CHARRANGE selection{};
    SendMessageW(field.Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // A selection is spoken alone, otherwise the whole field. The trimmed text serves only as the
    // test for blanks; what is sent is untouched.
    std::wstring text =
        selection.cpMax > selection.cpMin ? field.GetTextRange(selection.cpMin, selection.cpMax) : field.GetText();
    if (TrimmedText(text).empty() || !WorkerIdle()) {
        return;
    }
    Ask(worker::MakeRequest(worker::Action::Listen, worker::TextSource::Given, std::move(text),
                            static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), listId)))));
}

// Puts one record on show, or clears the window when the record is null or has service id 0. The
// result is true only for a real translation, not for a message or a cleared window;
// OnTranslationResult relies on this. With setSource false a shown record leaves the user's source
// text alone, though clearing empties it in either case.
bool MainWindow::LoadRecord(const services::TranslateData* record, bool setSource) {
    if (!Exists()) {
        return false;
    }
    CancelCompare();
    compare_.Clear();
    if (setSource) {
        headerNote_.clear(); // another text: the note was of the picture's
    }
    // A record of its own is one translation, not a comparison: the translation field shows it (in compare mode
    // until the next run), while a cleared window keeps the rows' place for that run.
    recordShown_ = record != nullptr && record->serviceId != 0;
    ApplyCompareView();
    if (record == nullptr || record->serviceId == 0) {
        SetWindowTextW(header_.Handle(), L"");
        source_.SetText(nullptr);
        translation_.SetText(nullptr);
        backTranslation_.SetText(nullptr);
        UpdateCopyButton();
        SetFocus(source_.Handle());
        return false;
    }
    // The marker stays the program's own: the user reads the message under a header that says what it is.
    const bool message = std::wstring_view(record->translation).starts_with(services::kInfoMarker);
    const std::wstring text = FieldText(*record);
    SetHeader(message ? locale::GetString(IDS_NOT_TRANSLATED) : TranslationHeader(*record));
    if (setSource) {
        source_.SetText(record->text.c_str(), 0, -1, true);
    }
    translation_.SetText(text.c_str(), 0, -1, true);
    backTranslation_.SetText(nullptr);
    UpdateCopyButton();

    // A service that only stood in for the current one does not take its place.
    services::ServicesFactory& factory = services::GetServicesFactory();
    const services::ITranslateService* current = factory.CurrentService();
    if (!record->fallback && record->serviceId != kWebSearchServiceId &&
        (current == nullptr || current->GetId() != record->serviceId)) {
        static_cast<void>(factory.SelectService(record->serviceId));
    }
    return !message;
}

void MainWindow::OnTranslationResult(const services::TranslateData& record, LPARAM flags) {
    // A message or an empty record stops here, so neither is translated back or written to the
    // history.
    if (!LoadRecord(&record, false)) {
        return;
    }
    if (settings::GetSettings().backTranslation) {
        BackTranslationRecord = record;
        SetTimer(Handle(), kBackTimer, kBackDelayAfterResult, nullptr);
    }
    if (flags != 0) {
        history::RecordTranslation(record);
    }
}

// Starts one run that asks each service fitting the language pair. Any earlier run is cancelled
// first. When no service fits or the services' folder is not found, the list is emptied and
// nothing is started.
void MainWindow::StartCompare(const std::wstring& text, int from, int to, int flags) {
    CancelCompare();
    services::ServicesFactory& factory = services::GetServicesFactory();
    services::CompareRequest request;
    request.services =
        services::CompareEngine::ServicesFor(factory, settings::GetSettings().disabledServices, from, to);
    if (request.services.empty() || !factory.ServicesFolder(request.servicesFolder)) {
        compare_.Clear();
        return;
    }
    request.record.text = text;
    request.record.sourceLang = from;
    request.record.translationLang = to;
    std::vector<controls::CompareListRow> rows(request.services.size());
    // The rows keep the order of request.services, because OnCompareRow uses the index in each
    // reply to pick a row in this list. A service the factory does not find keeps its row but gets
    // no icon.
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].service = request.services[i];
        if (const services::ITranslateService* service = factory.FindService(rows[i].service.id)) {
            rows[i].icon = service->GetIcon();
        }
    }
    compareFlags_ = flags;
    // A new run starts its own history entry; left set, its first kept result would replace the
    // entry of the previous run.
    compareRecorded_.reset();
    recordShown_ = false;
    ApplyCompareView();
    // The rows come back as posted messages, after Begin.
    compare_.Begin(services::GetCompareEngine().Start(std::move(request), Handle()), std::move(rows));
}

// Does nothing when Run() is 0, so it can be called before any change of text or view. The engine
// gets the run's number before the list is told to cancel.
void MainWindow::CancelCompare() {
    if (compare_.Run() != 0) {
        services::GetCompareEngine().Cancel(compare_.Run());
        compare_.Cancel();
    }
}

// The list and the translation field share one place, so one is hidden whenever the other is
// shown. Callers set recordShown_ first, since the choice depends on it. Leaving the comparison
// also ends its run, as its rows would no longer be seen.
void MainWindow::ApplyCompareView() {
    if (!Exists()) {
        return;
    }
    const bool compare = CompareViewShown();
    if (!compare) {
        CancelCompare();
    }
    ShowWindow(compare_.Handle(), compare ? SW_SHOWNA : SW_HIDE);
    ShowWindow(translation_.Handle(), compare ? SW_HIDE : SW_SHOWNA);
    LayoutPanes();
}

void MainWindow::OnCompareRow(WPARAM token) {
    // Taken before the other tests, so a row that comes too late or that the list refuses is still
    // freed.
    const std::unique_ptr<services::CompareRow> row = utils::TakePosted<services::CompareRow>(Handle(), token);
    if (row == nullptr || !Exists() || !compare_.Accept(*row)) {
        return;
    }
    // Until the user picks one, the current service's row is the result.
    const services::ITranslateService* current = services::GetServicesFactory().CurrentService();
    // A row becomes the result by itself only if nothing is picked, it succeeded and its service
    // is current. Later rows find Picked() set and change only the list, so the user's choice
    // stays.
    if (compare_.Picked() < 0 && row->code == services::ResultCode::Success && current != nullptr &&
        current->GetId() == row->service.id) {
        compare_.SetPicked(static_cast<int>(row->index));
        ShowCompareResult(row->record, compareFlags_ != 0);
    }
}

void MainWindow::OnComparePick(int index, bool makeCurrent) {
    // The negative test comes first, because -1 cast to size_t would be a huge number.
    if (index < 0 || static_cast<size_t>(index) >= compare_.Rows().size()) {
        return;
    }
    // A copy: making the service current may refill the window.
    const services::TranslateData record = compare_.Rows()[index].record;
    if (makeCurrent) {
        static_cast<void>(services::GetServicesFactory().SelectService(record.serviceId));
    }
    ShowCompareResult(record, true);
}

void MainWindow::ShowCompareResult(const services::TranslateData& record, bool keep) {
    // The header names another service's row, as it names one that stood in for the current service.
    const services::ITranslateService* current = services::GetServicesFactory().CurrentService();
    services::TranslateData named = record;
    // The flag is set on a copy, only for the header's text. With service 3 current, a row of
    // service 5 gets true and is named, a row of service 3 gets false. The record that goes to the
    // history keeps its own value.
    named.fallback = current == nullptr || current->GetId() != record.serviceId;
    SetHeader(TranslationHeader(named));
    translation_.SetText(FieldText(record).c_str(), 0, -1, true);
    backTranslation_.SetText(nullptr);
    UpdateCopyButton();
    if (settings::GetSettings().backTranslation) {
        BackTranslationRecord = record;
        SetTimer(Handle(), kBackTimer, kBackDelayAfterResult, nullptr);
    }
    // One run leaves one entry in the history. If row A is kept first, it is recorded and
    // remembered; picking row B then replaces A's entry, and B is remembered for the next pick.
    if (keep) {
        if (compareRecorded_) {
            history::ReplaceTranslation(*compareRecorded_, record);
        } else {
            history::RecordTranslation(record);
        }
        compareRecorded_ = record;
    }
}

void MainWindow::OnBackTranslationResult(const services::TranslateData& record) {
    if (Exists()) {
        std::wstring text = record.translation;
        static_cast<void>(services::TakeInfoMarker(text));
        backTranslation_.SetText(text.c_str(), 0, -1, true);
    }
}

void MainWindow::EnableTranslateControls(bool enabled) {
    if (!Exists()) {
        return;
    }
    if (serviceButtons_.Exists()) {
        EnableWindow(serviceButtons_.Handle(), enabled ? TRUE : FALSE);
        serviceButtons_.Redraw();
    }
    EnableWindow(GetDlgItem(Handle(), IDC_MAIN_TRANSLATE), enabled ? TRUE : FALSE);
}

void MainWindow::ApplyTextSizes() {
    if (!Exists()) {
        return;
    }
    const int size = settings::GetSettings().textSize;
    source_.SetTextSize(size);
    translation_.SetTextSize(size);
    backTranslation_.SetTextSize(size);
    // The list takes its font face from the translation field, so both views of a result look
    // alike.
    compare_.SetTextFont(translation_.GetFaceName(), size);
}

void MainWindow::FillLanguageLists() {
    if (!Exists()) {
        return;
    }
    controls::LanguageListOptions options;
    options.autoEntry = true;
    options.markUnsupported = true;
    controls::FillLanguageList(GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_FROM), options);
    // Set between the two calls, so only the target list gets this option while both share the
    // others.
    options.autoPair = true;
    controls::FillLanguageList(GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_TO), options);
}

void MainWindow::LayoutServiceButtons() {
    if (!Exists()) {
        return;
    }
    // Fills the bar and puts it along the bottom edge. If Scaled leaves the numbers as they are, a
    // client area of 400 by 300 gives a bar at x 3, y 277, 394 wide and 20 high. LayoutPanes takes
    // the bar's top as the lower limit of the panes.
    controls::FillServiceButtons(serviceButtons_, Handle());
    RECT client{};
    GetClientRect(Handle(), &client);
    const int edge = Scaled(3);
    SetWindowPos(serviceButtons_.Handle(), nullptr, edge, client.bottom - edge - Scaled(20), client.right - 2 * edge,
                 Scaled(20), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void MainWindow::UpdateCommandButtons() {
    if (!Exists()) {
        return;
    }
    // With no current service both capabilities are false, so the translate and listen buttons are
    // disabled. This also runs on audio changes, to switch the two Play buttons between the listen
    // and stop icons.
    const services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    const bool translates = service != nullptr && service->HasCapability(services::CapabilityTranslate);
    const bool listens = service != nullptr && service->HasCapability(services::CapabilityPlayText);
    EnableWindow(GetDlgItem(Handle(), IDC_MAIN_TRANSLATE), translates ? TRUE : FALSE);
    audio::AudioPlayer* player = audio::GetAudioPlayer();
    const bool playing = player != nullptr && player->IsAudioPlaying();
    HICON icon = ui::LoadIconImage(playing ? IDI_LISTEN_STOP : IDI_LISTEN, Scaled(16));
    for (int id : {IDC_MAIN_PLAY_SOURCE, IDC_MAIN_PLAY_TRANSLATION}) {
        HWND button = GetDlgItem(Handle(), id);
        EnableWindow(button, listens ? TRUE : FALSE);
        // Only a change: Wine's button copies each image it is given and frees only its last copy.
        if (reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0)) != icon) {
            SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
        }
    }
}

void MainWindow::SaveMainWindowState() {
    if (!Exists()) {
        return;
    }
    settings::Settings& settings = settings::GetSettings();
    WINDOWPLACEMENT placement{};
    int dpi = 0;
    // The settings keep their former placement when the current one cannot be read. The DPI is
    // stored with it, so the restoring code knows the scale the numbers belong to.
    if (controls::SaveWindowPlacement(Handle(), placement, dpi)) {
        settings.windowMainPlacement = placement;
        settings.windowMainPlacementDpi = dpi;
    }
    settings.languageFrom =
        static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_FROM)));
    settings.languageTo = static_cast<int>(controls::GetListItemData(-1, GetDlgItem(Handle(), IDC_MAIN_LANGUAGE_TO)));
    // A hidden pane says nothing about the height the user gave it. (Its
    // visibility cannot tell: a dialog being destroyed is hidden already.)
    if (settings.backTranslation) {
        settings.backTranslationHeight = splitter_.LowerPaneHeight();
    }
}

void MainWindow::ShowHelpText() {
    if (!Exists()) {
        return;
    }
    std::wstring path;
    std::wstring text;
    // The help text goes into the source field and replaces what is there. If it cannot be read,
    // the field names the file looked for, or help.txt when no path came back.
    if (locale::GetLocale().ReadHelpText(path, text)) {
        source_.SetText(text.c_str(), 0, -1, true);
    } else {
        if (path.empty()) {
            path = L"help.txt";
        }
        const std::wstring message = locale::GetString(IDS_CANT_FIND_FILE) + path;
        source_.SetText(message.c_str(), 0, -1, true);
    }
    // The program's own words are not the user's to correct.
    source_.Spelling().LeaveUnchecked();
}

// Hides at most one list per call, the source field's first, and tells whether there was one.
// OnCommand uses the answer to decide whether Enter or Esc may close the window.
bool MainWindow::HideCompletionLists() {
    if (source_.Completion().IsVisible()) {
        source_.Completion().Hide();
        return true;
    }
    if (translation_.Completion().IsVisible()) {
        translation_.Completion().Hide();
        return true;
    }
    return false;
}

void MainWindow::ApplyBackTranslationPane() {
    if (!Exists()) {
        return;
    }
    const settings::Settings& settings = settings::GetSettings();
    const int show = settings.backTranslation ? SW_SHOWNA : SW_HIDE;
    ShowWindow(splitter_.Handle(), show);
    ShowWindow(backTranslation_.Handle(), show);
    if (settings.backTranslation) {
        // Must come before LayoutPanes, which reads the pane's height from the control itself and
        // not from the settings.
        splitter_.SetLowerHeight(settings.backTranslationHeight);
    }
    LayoutPanes();
    InvalidateRect(Handle(), nullptr, TRUE);
}

void MainWindow::LayoutPanes() {
    if (!Exists() || !serviceButtons_.Exists()) {
        return;
    }
    HWND dialog = Handle();
    PaneLayoutInput input;
    input.source = ChildRect(dialog, source_.Handle());
    input.swap = ChildRect(dialog, GetDlgItem(dialog, IDC_MAIN_SWAP));
    input.serviceButtons = ChildRect(dialog, serviceButtons_.Handle());
    input.backTranslation = settings::GetSettings().backTranslation;
    input.gap = Scaled(3);
    input.upperMinimum = Scaled(40);
    // The lower pane's present height is the input, so a resized window keeps that pane's height
    // while it fits, and the translation field takes up the difference.
    const RECT lower = ChildRect(dialog, backTranslation_.Handle());
    input.lowerHeight = lower.bottom - lower.top;
    const PaneLayout layout = ComputePaneLayout(input);
    MoveChild(translation_.Handle(), layout.translation);
    if (input.backTranslation) {
        MoveChild(splitter_.Handle(), layout.splitter);
        MoveChild(backTranslation_.Handle(), layout.backTranslation);
    }
    PlaceFieldButtons();
}

// Works in a chain: the Play button follows the field, the copy button follows Play, and the text
// margins and the list follow the copy button. With Play at x 300, a gap of 2 and a copy button 20
// wide, the copy button goes to x 278.
void MainWindow::PlaceFieldButtons() {
    PlacePlayButton(IDC_MAIN_PLAY_TRANSLATION, translation_.Handle());
    HWND dialog = Handle();
    HWND copy = GetDlgItem(dialog, IDC_MAIN_COPY_TRANSLATION);
    const RECT play = ChildRect(dialog, GetDlgItem(dialog, IDC_MAIN_PLAY_TRANSLATION));
    const RECT own = ChildRect(dialog, copy);
    SetWindowPos(copy, nullptr, play.left - Scaled(kButtonGap) - (own.right - own.left), play.top, 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    InvalidateRect(copy, nullptr, FALSE);
    ReserveButtonRoom(source_.Handle(), GetDlgItem(dialog, IDC_MAIN_PLAY_SOURCE));
    ReserveButtonRoom(translation_.Handle(), copy);
    // The rows take the field's place down to the buttons, which act on the picked row: no row hides under them.
    RECT rows = ChildRect(dialog, translation_.Handle());
    const RECT placed = ChildRect(dialog, copy);
    // With the field from 103 to 317 and the buttons' top at 290, a gap of 2 ends the rows at 288.
    // In a field so low that the buttons reach above it, the outer max keeps the bottom at the
    // field's top, giving an empty list and not a negative height.
    rows.bottom = std::max(rows.top, std::min(rows.bottom, std::min(play.top, placed.top) - Scaled(kButtonGap)));
    MoveChild(compare_.Handle(), rows);
}

// Narrows the rectangle in which the field sets its text, so lines wrap before the buttons. A
// button whose left edge is at 278 in the field's coordinates gives a right limit of 276 with a
// gap of 2. Nothing is sent if the limit is unchanged or would leave no width for text.
void MainWindow::ReserveButtonRoom(HWND field, HWND leftmostButton) {
    RECT button{};
    GetWindowRect(leftmostButton, &button);
    MapWindowPoints(nullptr, field, reinterpret_cast<POINT*>(&button), 2);
    RECT format{};
    SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const LONG right = button.left - Scaled(kButtonGap);
    if (format.right != right && right > format.left) {
        format.right = right;
        SendMessageW(field, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    }
}

// A field that holds only blanks counts as empty. CopyTranslation applies the same test but copies
// the text untrimmed.
void MainWindow::UpdateCopyButton() {
    if (Exists()) {
        EnableWindow(GetDlgItem(Handle(), IDC_MAIN_COPY_TRANSLATION),
                     TrimmedText(translation_.GetText()).empty() ? FALSE : TRUE);
    }
}

void MainWindow::CopyTranslation() {
    const std::wstring text = translation_.GetText();
    if (!TrimmedText(text).empty()) {
        static_cast<void>(capture::SetClipboardText(text, Handle()));
    }
}

// Moves the button without changing its size. With insets of 24 and 5, a field ending at 400 and
// 317 puts a 20 by 20 button at 356 and 292. The field must already be in its final place.
void MainWindow::PlacePlayButton(int buttonId, HWND fieldWindow) {
    HWND button = GetDlgItem(Handle(), buttonId);
    const RECT field = ChildRect(Handle(), fieldWindow);
    const RECT own = ChildRect(Handle(), button);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    SetWindowPos(button, nullptr, field.right - Scaled(kPlayRightInset) - width,
                 field.bottom - Scaled(kPlayBottomInset) - height, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    InvalidateRect(button, nullptr, FALSE);
}

// Takes only messages for this window or its children, so other windows keep their keys.
// Accelerators go first, because IsDialogMessageW would otherwise use up keys they need; it then
// provides Tab, Enter and Esc, which a modeless dialog does not get by itself.
bool MainWindow::FilterMessage(MSG& message, HACCEL accelerators) {
    if (!Exists()) {
        return false;
    }
    HWND window = message.hwnd;
    if (window != Handle() && !IsChild(Handle(), window)) {
        return false;
    }
    if (accelerators != nullptr && TranslateAcceleratorW(Handle(), accelerators, &message) != 0) {
        return true;
    }
    return IsDialogMessageW(Handle(), &message) != FALSE;
}

void MainWindow::OnServicesLoaded() {
    if (!Exists()) {
        return;
    }
    // The buttons are filled first, so OnServiceChanged finds the current service's button to
    // select.
    LayoutServiceButtons();
    OnServiceChanged();
}

void MainWindow::OnServiceChanged() {
    if (!Exists()) {
        return;
    }
    UpdateCommandButtons();
    if (const services::ITranslateService* current = services::GetServicesFactory().CurrentService()) {
        // The buttons are keyed by service id, the same key OnServiceButton hands to
        // SelectService.
        serviceButtons_.SelectItem(current->GetId());
        serviceButtons_.Redraw();
    }
    FillLanguageLists();
}

void MainWindow::OnLocaleChanged() {
    if (!Exists()) {
        return;
    }
    // The tooltips' texts and the language names do not belong to the dialog's own texts, so the
    // calls after this one renew them separately.
    static_cast<void>(locale::GetLocale().ApplyTexts(Handle(), kLocaleWindowId));
    UpdateTooltipTexts();
    UpdateCommandButtons();
    FillLanguageLists();
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

} // namespace windows
