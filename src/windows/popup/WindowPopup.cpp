/*
 * Shows translations, web search results and messages in a small popup, or the answers of several
 * services side by side when comparing. Requests go out through Ask; the reply comes back as a
 * message to OnRequestDone, which shows it or starts a comparison whose rows arrive singly in
 * OnCompareRow. SetContent replaces what is shown and ends a running comparison, so it must come
 * before the rows of a new one begin. The shared record_ feeds listening, a change of service and
 * the main window. Any move of the window clears auto-hide, which is what pins the popup.
 */
#include "windows/popup/WindowPopup.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "audio/AudioPlayer.h"
#include "capture/SetClipboardText.h"
#include "controls/OffscreenDC.h"
#include "history/HistoryStore.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/CompareEngine.h"
#include "services/RecognizeData.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "utils/PostedObject.h"
#include "utils/UniqueHandle.h"
#include "windows/ListenFailure.h"
#include "windows/TranslationHeader.h"
#include "windows/popup/PopupColours.h"

namespace windows {
namespace {

// Unscaled, like the other measures of the popup except the frame: each use goes through Scaled.
constexpr int kIconSize = 16;
// The frame is one pixel at every scale.
constexpr int kFrame = 1;
// Around the measured text: the frame and the padding on both sides, and room for the caret.
constexpr int kTextMargin = 2 * (kFrame + WindowPopup::kSpacing) + 2;
// Above and below the measured text: the frame and the padding on both sides, the title strip, the spacing
// under it and the text field's own lines above and below the text.
constexpr int kChromeHeight =
    2 * (kFrame + WindowPopup::kSpacing) + WindowPopup::kTitleHeight + WindowPopup::kSpacing + 4;

// Without a current service there is nothing to speak the text, so the answer is no.
bool CurrentServiceCanListen() {
    const services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    return service != nullptr && service->HasCapability(services::CapabilityPlayText);
}

void MoveChild(HWND child, const RECT& rect, bool repaint) {
    MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint ? TRUE : FALSE);
}

} // namespace

WindowPopup::~WindowPopup() {
    // The observers must be let go of while the object is whole.
    Destroy();
}

bool WindowPopup::Create(HWND owner) {
    return CreatePopupWindow(owner, 0);
}

// Turns the measured size of the text, already in pixels, into a window size. The bar height comes
// in unscaled and is scaled here together with the other fixed parts; 0 means no bar and no
// spacing for one.
SIZE WindowPopup::SizeForText(SIZE measured, int barHeight) {
    const int width =
        std::clamp(static_cast<int>(measured.cx) + Scaled(kTextMargin), Scaled(kMinWidth), Scaled(kMaxWidth));
    // The service buttons come with a spacing unit above them.
    const int bar = barHeight != 0 ? barHeight + kSpacing : 0;
    // The lower limit is applied last, so it would win if the two limits ever crossed.
    const int height = std::max(
        std::min(Scaled(bar + kChromeHeight) + static_cast<int>(measured.cy), Scaled(kMaxHeight)), Scaled(kMinHeight));
    return SIZE{width, height};
}

// Measures the text as it breaks at the popup's greatest width; the resulting width is that of the
// longest line. An empty text, or a missing screen DC, gives a full line's width and no height.
SIZE WindowPopup::MeasureText(const std::wstring& text, int points, int dpi) {
    const int lineWidth = MulDiv(kMaxWidth, dpi, USER_DEFAULT_SCREEN_DPI);
    if (text.empty()) {
        return SIZE{lineWidth, 0};
    }
    const utils::ScopedDC screen(nullptr);
    if (!screen) {
        return SIZE{lineWidth, 0};
    }
    // A negative height asks for the size of the characters without the internal leading. 12
    // points at 96 dpi make 12 * 96 / 72 = 16, passed as -16; at 144 dpi it is -24.
    const utils::UniqueFont font(CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                             DEFAULT_PITCH, L"MS Shell Dlg 2"));
    // Declared after the font and the DC, so it is destroyed before both of them.
    const utils::ScopedSelectObject selected(screen.Get(), font.Get());
    RECT rect{0, 0, lineWidth, 0};
    DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXTERNALLEADING | DT_NOCLIP);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Replaces text, header, note and mode, and clears the failure mark, so a caller that shows a
// failure sets it afterwards. With `resize` the window also gets a size to fit, but it is neither
// moved, shown nor redrawn: that is left to the caller.
void WindowPopup::SetContent(bool resize, const std::wstring& text, const std::wstring& header, PopupMode mode,
                             const std::wstring& note) {
    if (!Exists()) {
        return;
    }
    // What the popup shows now is not the rows: their run ends.
    CancelCompare();
    ShowRows(false);
    textField_.SetText(text.c_str(), 0, -1, true);
    text_ = text;
    header_ = header;
    // Also the window's text, which screen readers and tests read.
    SetWindowTextW(Handle(), header.c_str());
    const bool noteChanged = note != note_;
    note_ = note;
    SetWindowTextW(noteLabel_, note.c_str());
    ShowWindow(noteLabel_, note.empty() ? SW_HIDE : SW_SHOWNA);
    mode_ = mode;
    failure_ = false;
    // Only a translation has a source text to speak, and only when the current service can play
    // it.
    EnableWindow(listenButton_.Handle(), mode == PopupTranslation && CurrentServiceCanListen() ? TRUE : FALSE);
    const int previousBar = barHeight_;
    // Web search results come without the service buttons.
    barHeight_ = mode == PopupWebSearch ? 0 : kBarHeight;
    if (barHeight_ != previousBar || noteChanged) {
        // The size may stay as it is, the bar's place does not.
        LayoutChildren();
    }
    if (resize) {
        // The dots per inch are taken from the text field's own DC, since that is where the text
        // is drawn. The system's value stands in if there is no DC.
        int dpi = SystemDpi();
        if (const utils::ScopedDC dc(textField_.Handle()); dc) {
            dpi = GetDeviceCaps(dc.Get(), LOGPIXELSY);
        }
        SIZE size = SizeForText(MeasureText(text_, textField_.GetTextSize(), dpi), barHeight_);
        // A short text leaves the header and the current service's name room enough to be read whole.
        size.cx = std::max(size.cx, static_cast<LONG>(std::min(ChromeWidth(), Scaled(kMaxWidth))));
        // The note breaks differently at each width, so its height is taken once the width is
        // final. It comes on top of the height limit in SizeForText.
        size.cy += NoteHeight(size.cx);
        SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Pinned means visible without auto-hide, the state a drag leaves behind through WM_MOVE. A pinned
// popup keeps its place and size when new content arrives.
bool WindowPopup::IsPinned() const {
    return Exists() && IsWindowVisible(Handle()) && !IsAutoHide();
}

// Ends a running comparison as well, but leaves record_ alone, which OnCaptionDoubleClick relies
// on when it hides the popup before asking for the main window.
void WindowPopup::Hide() {
    if (!Exists()) {
        return;
    }
    SetAutoHide(false);
    CancelCompare();
    if (IsWindowVisible(Handle())) {
        // Hiding the active popup would hand the activation to whatever the
        // system picks; the user's program had it before the click.
        if (GetForegroundWindow() == Handle() && returnFocus_ != nullptr && IsWindow(returnFocus_)) {
            SetForegroundWindow(returnFocus_);
        }
        ShowWindow(Handle(), SW_HIDE);
    }
    // Forgotten even when it was not used, so a later showing does not return the focus to a
    // window from an earlier one.
    returnFocus_ = nullptr;
}

// The client area without frame and padding, in client coordinates. The frame is not scaled while
// the padding is, so they are added after scaling.
RECT WindowPopup::InnerRect() const {
    RECT inner{};
    GetClientRect(Handle(), &inner);
    const int inset = kFrame + Scaled(kSpacing);
    InflateRect(&inner, -inset, -inset);
    return inner;
}

// Gives the window width at which the header, the note on one line and the service buttons can be
// read whole. It may exceed the greatest width, so callers cap it. Without a DC only the buttons
// count.
int WindowPopup::ChromeWidth() const {
    const int insets = 2 * (kFrame + Scaled(kSpacing));
    const int step = Scaled(kButtonSide) + Scaled(kSpacing);
    int header = 0;
    if (const utils::ScopedDC dc(Handle()); dc) {
        const utils::ScopedSelectObject font(dc.Get(), ui::DialogFont());
        SIZE extent{};
        GetTextExtentPoint32W(dc.Get(), header_.c_str(), static_cast<int>(header_.size()), &extent);
        // The close button before the header, the copy and listen buttons after it.
        header = insets + 3 * step + extent.cx;
        // The note on one line when it can be: a line broken in a package's name reads badly.
        if (!note_.empty()) {
            GetTextExtentPoint32W(dc.Get(), note_.c_str(), static_cast<int>(note_.size()), &extent);
            header = std::max(header, static_cast<int>(insets + extent.cx));
        }
    }
    const int bar = barHeight_ != 0 ? insets + serviceButtons_.ReadableWidth(Scaled(barHeight_)) : 0;
    return std::max(header, bar);
}

// Takes the width of the whole window and subtracts the insets itself. The result includes the
// spacing below the note; with no note or no DC it is 0, and the layout then leaves no gap.
int WindowPopup::NoteHeight(int windowWidth) const {
    if (note_.empty()) {
        return 0;
    }
    const utils::ScopedDC dc(Handle());
    if (!dc) {
        return 0;
    }
    const utils::ScopedSelectObject font(dc.Get(), ui::DialogFont());
    // At least one pixel wide, so a very narrow window still gives a usable rectangle to measure
    // in. DT_EDITCONTROL goes with the label's SS_EDITCONTROL style, so lines break here as they
    // do in the label.
    RECT rect{0, 0, std::max(windowWidth - 2 * (kFrame + Scaled(kSpacing)), 1), 0};
    DrawTextW(dc.Get(), note_.c_str(), static_cast<int>(note_.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    // The note's lines and a spacing unit under them.
    return static_cast<int>(rect.bottom - rect.top) + Scaled(kSpacing);
}

// The part of the title row left for the header, in client coordinates. A hidden button gives up
// its room. IsWindowVisible is also false while the popup itself is hidden, so the left and right
// edges count only while it is shown; top and bottom hold either way.
RECT WindowPopup::TitleStrip() const {
    const RECT inner = InnerRect();
    const int step = Scaled(kButtonSide) + Scaled(kSpacing);
    RECT strip{inner.left, inner.top, inner.right, inner.top + Scaled(kTitleHeight)};
    if (IsWindowVisible(closeButton_.Handle())) {
        strip.left += step;
    }
    for (const controls::IconButtonCtrl* button : {&copyButton_, &listenButton_}) {
        if (IsWindowVisible(button->Handle())) {
            strip.right -= step;
        }
    }
    return strip;
}

// Places the title row at the top and the service bar at the bottom, and gives the text what lies
// between them, less the note. It runs at each change of size and whenever the bar, the note or
// the buttons change.
void WindowPopup::LayoutChildren() {
    if (!Exists()) {
        return;
    }
    const RECT inner = InnerRect();
    const int spacing = Scaled(kSpacing);
    const int title = Scaled(kTitleHeight);
    const int bar = Scaled(barHeight_);
    const int textBottom = barHeight_ != 0 ? inner.bottom - bar - spacing : inner.bottom;
    RECT text{inner.left, inner.top + title + spacing, inner.right, textBottom};
    // NoteHeight expects a window width, so the insets already taken off the inner rectangle are
    // added back.
    if (const int note = NoteHeight(inner.right - inner.left + 2 * (kFrame + spacing)); note != 0) {
        // Under the title, before what was read: it says what the text lacks.
        MoveChild(noteLabel_, RECT{inner.left, text.top, inner.right, text.top + note - spacing}, true);
        // In a window too low for the note the text shrinks to nothing and never gets a negative
        // height.
        text.top = std::min(text.top + note, text.bottom);
    }
    MoveChild(textField_.Handle(), text, true);
    // Text field and rows share one rectangle, because ShowRows shows just one of them at a time.
    MoveChild(rows_.Handle(), text, true);
    if (barHeight_ != 0) {
        MoveChild(serviceButtons_.Handle(), RECT{inner.left, inner.bottom - bar, inner.right, inner.bottom}, false);
        ShowWindow(serviceButtons_.Handle(), SW_SHOWNA);
        InvalidateRect(serviceButtons_.Handle(), nullptr, FALSE);
    } else {
        ShowWindow(serviceButtons_.Handle(), SW_HIDE);
    }
    const int side = Scaled(kButtonSide);
    const auto place = [&](controls::IconButtonCtrl& button, int left) {
        MoveChild(button.Handle(), RECT{left, inner.top, left + side, inner.top + side}, false);
        InvalidateRect(button.Handle(), nullptr, FALSE);
    };
    place(closeButton_, inner.left);
    // Copy stands to the left of listen. With a side of 20, a spacing of 4 and the inner edge at
    // 300, copy starts at 256 and listen at 280.
    place(copyButton_, inner.right - 2 * side - spacing);
    place(listenButton_, inner.right - side);
}

// Brings the controls into line with the current popup colours, fonts and text size. Callers that
// change a visible popup call Redraw afterwards.
void WindowPopup::ApplyAppearance() {
    if (!Exists()) {
        return;
    }
    const PopupColours& colours = GetPopupColours();
    // The font comes first because it brings its own size, which SetTextSize below then replaces
    // with the user's. The rows take the face name from the field, so they follow it.
    SendMessageW(textField_.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(ui::DialogFont()), FALSE);
    SendMessageW(noteLabel_, WM_SETFONT, reinterpret_cast<WPARAM>(ui::DialogFont()), FALSE);
    // Kept in a member because the label goes on painting with it after WM_CTLCOLORSTATIC has
    // returned.
    noteBrush_.Reset(CreateSolidBrush(colours.back));
    // The padding is the popup's: the text starts one spacing unit inside the frame.
    SendMessageW(textField_.Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    textField_.SetTextSize(settings::GetSettings().textSize);
    rows_.SetTextFont(textField_.GetFaceName(), settings::GetSettings().textSize);
    rows_.SetColours(colours.back, colours.text);
    SendMessageW(textField_.Handle(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colours.back));
    textField_.SetTextColour(colours.text);
    textField_.SetInsertedTextColour(colours.text);
    serviceButtons_.SetFaceColour(colours.back);
    serviceButtons_.SetTextColour(colours.text);
    serviceButtons_.SetFrameColour(colours.frame);
    for (controls::IconButtonCtrl* button : {&closeButton_, &copyButton_, &listenButton_}) {
        button->SetFaceColour(colours.back);
    }
}

void WindowPopup::Redraw() const {
    if (Exists()) {
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
}

void WindowPopup::EnableServiceButtons(bool enable) {
    if (serviceButtons_.Exists()) {
        EnableWindow(serviceButtons_.Handle(), enable ? TRUE : FALSE);
        serviceButtons_.Redraw();
    }
}

// The new buttons may need another arrangement, so the layout follows the filling.
void WindowPopup::RebuildServiceButtons() {
    if (!Exists()) {
        return;
    }
    controls::FillServiceButtons(serviceButtons_, Handle());
    LayoutChildren();
}

// Builds the controls first, lays them out and colours them, and only then registers for news from
// the services, the player and the settings, so that such news finds the controls in place.
// OnDestroy takes back each of these registrations.
void WindowPopup::OnCreate() {
    // Made one pixel in size, as LayoutChildren gives the real one.
    HWND field = CreateWindowExW(0, L"RichEdit20W", L"",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL, 0,
                                 0, 1, 1, Handle(), nullptr, Instance(), nullptr);
    if (field != nullptr) {
        static_cast<void>(textField_.Attach(field));
    }
    if (rows_.Create(Handle(), 0)) {
        // Borderless, as the text field it stands in for.
        SetWindowLongPtrW(rows_.Handle(), GWL_EXSTYLE,
                          GetWindowLongPtrW(rows_.Handle(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE));
        SetWindowPos(rows_.Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // Created hidden: SetContent shows it once there is a note.
    noteLabel_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, 0, 1, 1,
                                 Handle(), nullptr, Instance(), nullptr);
    const int iconSize = Scaled(kIconSize);
    const std::pair<controls::IconButtonCtrl*, int> buttons[] = {
        {&closeButton_, IDI_CLOSE}, {&copyButton_, IDI_COPY}, {&listenButton_, IDI_LISTEN}};
    for (const auto& [button, icon] : buttons) {
        if (button->Create(Handle())) {
            button->SetIcon(ui::LoadIconImage(icon, iconSize));
        }
    }
    controls::FillServiceButtons(serviceButtons_, Handle());
    LayoutChildren();
    ApplyAppearance();
    services::GetServicesFactory().Register(this);
    if (audio::AudioPlayer* player = audio::GetAudioPlayer()) {
        player->AddObserver(this);
    }
    settingsChanged_.Start();
}

// Puts a stored change into effect on the popup; codes that do not concern it are ignored. The two
// colour flags are independent, and when both are set the colours are applied before the preview
// appears.
void WindowPopup::OnSettingsChanged(SettingsChange code, LPARAM flags) {
    switch (code) {
    case kChangeTextSize:
        ApplyAppearance();
        Redraw();
        break;
    case kChangeServices:
        RebuildServiceButtons();
        break;
    case kChangePopupColours:
        if ((flags & kPopupColoursApply) != 0) {
            const settings::Settings& settings = settings::GetSettings();
            // Must come before ApplyAppearance, which reads the colours back from there.
            SetPopupColours(PopupColours{settings.colorBack, settings.colorText, settings.colorFrame});
            ApplyAppearance();
            Redraw();
        }
        // Only a hidden popup becomes a preview, so a translation on screen is not replaced.
        if ((flags & kPopupColoursPreview) != 0 && !IsWindowVisible(Handle())) {
            SetContent(true, locale::GetString(IDS_PREVIEW_TEXT), locale::GetString(IDS_PREVIEW_HEADER), PopupPreview);
            ShowAt(nullptr);
            Redraw();
        }
        break;
    default:
        break;
    }
}

// Ends the comparison and every registration while the window still exists, so that nobody goes on
// calling this object. The player may be absent, here as in OnCreate.
void WindowPopup::OnDestroy() {
    CancelCompare();
    settingsChanged_.Stop();
    services::GetServicesFactory().Unregister(this);
    if (audio::AudioPlayer* player = audio::GetAudioPlayer()) {
        player->RemoveObserver(this);
    }
    returnFocus_ = nullptr;
}

void WindowPopup::OnCommand(HWND control) {
    // Commands from a menu or an accelerator carry no control.
    if (control == nullptr) {
        return;
    }
    if (control == closeButton_.Handle()) {
        Hide();
    } else if (control == copyButton_.Handle()) {
        Copy();
    } else if (control == listenButton_.Handle()) {
        ListenToRecord();
    }
}

// While comparing, copies the active row's translation, and does nothing at all if no row has one.
// Afterwards a popup that hides by itself is hidden, while a pinned one stays open.
void WindowPopup::Copy() {
    if (comparing_) {
        const int row = ActiveRow();
        if (row < 0) {
            return;
        }
        static_cast<void>(capture::SetClipboardText(rows_.Rows()[static_cast<size_t>(row)].text, Handle()));
    } else {
        static_cast<void>(capture::SetClipboardText(textField_.GetText(), Handle()));
    }
    if (IsAutoHide()) {
        Hide();
    }
}

// Works as a switch: if something is playing the press only stops it, otherwise the source text of
// record_ is spoken, not its translation.
void WindowPopup::ListenToRecord() {
    if (audio::AudioPlayer* player = audio::GetAudioPlayer(); player != nullptr && player->StopAudioIfPlaying()) {
        return;
    }
    Listen(record_.text, languages::kLanguageAuto);
}

// One request at a time: while another is under way a new one is dropped, not queued.
void WindowPopup::Ask(const worker::Request& request) {
    if (Exists() && requests_.IsIdle()) {
        static_cast<void>(requests_.Submit(request, Handle()));
    }
}

void WindowPopup::TranslateSelection(worker::Placement placement, POINT point) {
    TranslateFrom(worker::TextSource::Selection, std::wstring(), placement, point);
}

void WindowPopup::Translate(const std::wstring& text, worker::Placement placement, POINT point) {
    TranslateFrom(worker::TextSource::Given, text, placement, point);
}

// The common path for selected and given text. The setting for comparing decides the action: Popup
// lets the worker translate, Capture only fetches the text, and CompareOrTell takes over from
// there.
void WindowPopup::TranslateFrom(worker::TextSource source, const std::wstring& text, worker::Placement placement,
                                POINT point) {
    // The languages the settings choose now travel with the request.
    const settings::Settings& settings = settings::GetSettings();
    // Comparing, the worker only brings the text: the rows are the compare engine's.
    const worker::Action action = settings.popupCompareServices ? worker::Action::Capture : worker::Action::Popup;
    if (settings.popupCompareServices) {
        CancelCompare();
    }
    worker::Request request = worker::MakeRequest(action, source, text, settings.languageFrom, settings.languageTo);
    request.placement = placement;
    request.point = point;
    Ask(request);
}

// Sends a picture to the chosen recognizer, sharing the ownership of its bytes with the request.
// The popup appears beside `region`, or at the cursor when it is null.
void WindowPopup::TranslatePicture(std::shared_ptr<const std::string> file, bool png, const RECT* region) {
    const settings::Settings& settings = settings::GetSettings();
    if (settings.popupCompareServices) {
        CancelCompare();
    }
    worker::Request request = worker::MakeRecognizeRequest(
        std::move(file), png ? services::kPngFormat : services::kBmpFormat, settings.textRecognitionServiceId,
        worker::PictureLanguages{settings.languageFrom, settings.languageTo, settings.languageFirst,
                                 settings.languageSecond});
    // Comparing, the worker only reads: the rows translate what was read.
    request.translateRead = !settings.popupCompareServices;
    PlacePicture(request, region);
    Ask(request);
}

// Copies the rectangle into the request, so the pointer need only be valid during the call.
void WindowPopup::PlacePicture(worker::Request& request, const RECT* region) {
    request.placement = region != nullptr ? worker::Placement::BesideRect : worker::Placement::AtCursor;
    if (region != nullptr) {
        request.beside = *region;
    }
}

// Builds a reply by hand and shows it the way a worker's reply is shown. The marker in front makes
// ShowTranslation treat the text as a message, with a failure header and no History entry.
void WindowPopup::ShowPictureMessage(const std::wstring& message, const RECT* region) {
    worker::Reply reply;
    reply.request.action = worker::Action::RecognizeText;
    PlacePicture(reply.request, region);
    reply.code = services::ResultCode::PictureTooLarge;
    reply.record.translation = std::wstring(services::kInfoMarker) + message;
    ShowTranslation(reply);
}

void WindowPopup::WebSearch(worker::TextSource source, const std::wstring& text) {
    Ask(worker::MakeRequest(worker::Action::WebSearch, source, text));
}

void WindowPopup::Listen(const std::wstring& text, int language) {
    Ask(worker::MakeRequest(worker::Action::Listen, worker::TextSource::Given, text, language));
}

// Takes over the posted reply, which is freed on return, and passes it on by the action that was
// asked for. A reply that did no work leaves the popup as it is.
void WindowPopup::OnRequestDone(WPARAM token) {
    const std::unique_ptr<worker::Reply> reply = utils::TakePosted<worker::Reply>(Handle(), token);
    if (reply == nullptr || !reply->worked) {
        return;
    }
    switch (reply->request.action) {
    case worker::Action::Popup:
        ShowTranslation(*reply);
        break;
    case worker::Action::Capture:
        CompareOrTell(*reply, false);
        break;
    case worker::Action::RecognizeText:
        // Only a picture that was read and not yet translated goes on to a comparison; in every
        // other case the reply already holds what is to be shown.
        if (reply->recognized && !reply->request.translateRead) {
            CompareOrTell(*reply, true);
        } else {
            ShowTranslation(*reply);
        }
        break;
    case worker::Action::WebSearch:
        ShowWebSearch(*reply);
        break;
    case worker::Action::Listen:
        ReportListenFailure(Handle(), reply->code);
        break;
    case worker::Action::Render:
        if (openInMainWindow_) {
            openInMainWindow_(reply->record);
        }
        break;
    default:
        break;
    }
}

// When no comparison can start, a copy of the reply is turned into a message instead, so the user
// sees why nothing was translated.
void WindowPopup::CompareOrTell(const worker::Reply& reply, bool fromPicture) {
    if (!StartCompare(reply.record, reply.request, fromPicture ? PictureNote(reply) : std::wstring(), fromPicture)) {
        worker::Reply none = reply;
        none.code = services::ResultCode::NoCapability;
        none.record.translation = std::wstring(services::kInfoMarker) + locale::GetString(IDS_COMPARE_NO_SERVICE);
        ShowTranslation(none);
    }
}

// Works on a copy, so the placement asked for can be overruled and the message comes up at the
// cursor.
void WindowPopup::ShowFailure(const worker::Reply& reply) {
    worker::Reply shown = reply;
    shown.request.placement = worker::Placement::AtCursor;
    ShowTranslation(shown);
}

// The icon is loaded at the first failure and kept from then on. Paint draws it in front of the
// header only while failure_ is set.
void WindowPopup::SetFailure(bool failure) {
    failure_ = failure;
    if (failure_ && !warningIcon_) {
        const int side = Scaled(kIconSize);
        // Not shared: a shared system icon keeps the size it was first loaded at.
        warningIcon_.Reset(static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, side, side, 0)));
    }
}

// Shows a finished translation, a text read from a picture, or a message. The marker tells
// messages apart: they get a fixed header and the warning icon, and stay out of the History. A
// pinned popup keeps its place and size; any other is placed as the request says.
void WindowPopup::ShowTranslation(const worker::Reply& reply) {
    const services::TranslateData& record = reply.record;
    std::wstring text = record.translation;
    std::wstring header;
    std::wstring note;
    // The marker is the program's own sign of a message: the user reads a header and the message.
    const bool failure = services::TakeInfoMarker(text);
    if (reply.request.action == worker::Action::RecognizeText && reply.recognized) {
        // Said even when the translation failed: the text read lacks a language either way.
        note = PictureNote(reply);
    }
    if (failure) {
        header = locale::GetString(IDS_NOT_TRANSLATED);
    } else {
        header =
            reply.request.action == worker::Action::RecognizeText ? PictureHeader(record) : TranslationHeader(record);
        // Only translations are kept; RecordTranslation leaves messages out as well.
        history::RecordTranslation(record);
    }
    record_ = record;
    const bool pinned = IsPinned();
    // Read before SetContent overwrites the mode.
    const PopupMode previous = mode_;
    const worker::Placement placement = reply.request.placement;
    // The default placement keeps the present size, as it also keeps the place of a popup already
    // visible.
    SetContent(!pinned && placement != worker::Placement::Default, text, header, PopupTranslation, note);
    SetFailure(failure);
    if (pinned) {
        // Where the user put it, at the size it has.
        if (previous != PopupTranslation) {
            LayoutChildren();
        }
        Redraw();
        return;
    }
    Place(reply.request);
    Redraw();
}

std::wstring WindowPopup::PictureNote(const worker::Reply& reply) {
    return MissingPackNote(reply.missingPacks, reply.unreadLanguage);
}

void WindowPopup::Place(const worker::Request& where) {
    // Cleared on every placing, so that FitToRows does not later steer clear of a region from an
    // earlier request.
    beside_ = RECT{};
    POINT point{};
    switch (where.placement) {
    case worker::Placement::AtCursor:
        CursorAnchor(point, true);
        ShowAt(&point);
        break;
    case worker::Placement::AtPoint:
        point = where.point;
        ShowAt(&point);
        break;
    case worker::Placement::BesideRect:
        beside_ = where.beside;
        ShowBeside(beside_);
        break;
    case worker::Placement::Default:
        // A visible popup stays where it is; only a hidden one needs a place.
        if (!IsWindowVisible(Handle())) {
            ShowAt(nullptr);
        }
        break;
    }
}

// Starts one run over the enabled services that suit the languages. It returns false, with the
// popup still unchanged, when there is no such service or no services folder. Otherwise it
// prepares the view, begins the run, and fits and places the popup unless it is pinned.
bool WindowPopup::StartCompare(const services::TranslateData& asked, const worker::Request& where,
                               const std::wstring& note, bool fromPicture) {
    services::ServicesFactory& factory = services::GetServicesFactory();
    services::CompareRequest request;
    request.services = services::CompareEngine::ServicesFor(factory, settings::GetSettings().disabledServices,
                                                            asked.sourceLang, asked.translationLang);
    if (request.services.empty() || !factory.ServicesFolder(request.servicesFolder)) {
        return false;
    }
    request.record.text = asked.text;
    request.record.sourceLang = asked.sourceLang;
    request.record.translationLang = asked.translationLang;
    // One row for each service, in the same order, so an index stands for the same service in both
    // lists.
    std::vector<controls::CompareListRow> rows(request.services.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].service = request.services[i];
        if (const services::ITranslateService* service = factory.FindService(rows[i].service.id)) {
            rows[i].icon = service->GetIcon();
        }
    }
    // Until a row answers, the record is the text the rows translate: listening speaks it.
    record_ = request.record;
    const bool pinned = IsPinned();
    // This also cancels the previous run and hides its rows, so it has to come before Begin and
    // ShowRows.
    SetContent(false, std::wstring(), fromPicture ? PictureHeader(record_) : TranslationHeader(record_),
               PopupTranslation, note);
    SetFailure(false);
    followed_ = -1;
    userPicked_ = false;
    // A new run adds its own History entry; with the old one still set, RecordChosenRow would
    // replace the entry of the previous run.
    recorded_.reset();
    recordedRow_ = -1;
    // The rows come back as posted messages, after Begin.
    rows_.Begin(services::GetCompareEngine().Start(std::move(request), Handle()), std::move(rows));
    ShowRows(true);
    if (!pinned) {
        // Fitted first, so that the place is worked out from the final size.
        FitToRows();
        Place(where);
    }
    Redraw();
    return true;
}

// Run 0 stands for no run, so calling this without a comparison does nothing. Otherwise both the
// engine and the list are told.
void WindowPopup::CancelCompare() {
    if (rows_.Run() != 0) {
        services::GetCompareEngine().Cancel(rows_.Run());
        rows_.Cancel();
    }
}

// Swaps text field and rows, which cover the same place. Neither is activated, so the focus stays
// where it was.
void WindowPopup::ShowRows(bool rows) {
    if (comparing_ == rows) {
        return;
    }
    comparing_ = rows;
    ShowWindow(rows_.Handle(), rows ? SW_SHOWNA : SW_HIDE);
    ShowWindow(textField_.Handle(), rows ? SW_HIDE : SW_SHOWNA);
}

// Gives the row that copying and listening act on, or -1. A picked row counts only once it is
// translated, with no fallback to another. If only row 2 is translated the result is 2, but after
// the user picks row 1 it is -1 until that row answers.
int WindowPopup::ActiveRow() const {
    const std::vector<controls::CompareListRow>& rows = rows_.Rows();
    const auto translated = [&rows](int index) {
        return index >= 0 && static_cast<size_t>(index) < rows.size() &&
               rows[static_cast<size_t>(index)].state == controls::CompareListRow::State::Translated;
    };
    if (userPicked_) {
        return translated(rows_.Picked()) ? rows_.Picked() : -1;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (translated(static_cast<int>(i))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Takes the posted row before any check, so it is freed even when it comes too late. A row that
// the list accepts may change the active row and the height the popup needs; a pinned popup keeps
// its size.
void WindowPopup::OnCompareRow(WPARAM token) {
    const std::unique_ptr<services::CompareRow> row = utils::TakePosted<services::CompareRow>(Handle(), token);
    if (row == nullptr || !Exists() || !comparing_ || !rows_.Accept(*row)) {
        return;
    }
    FollowActiveRow();
    if (!IsPinned()) {
        FitToRows();
    }
}

// The index arrives in a message, so it is checked against the rows. Once the user has picked,
// later answers no longer move the choice, and with `makeCurrent` the row's service also becomes
// the current one.
void WindowPopup::OnComparePick(int index, bool makeCurrent) {
    if (!comparing_ || index < 0 || static_cast<size_t>(index) >= rows_.Rows().size()) {
        return;
    }
    userPicked_ = true;
    rows_.SetPicked(index);
    if (makeCurrent) {
        static_cast<void>(services::GetServicesFactory().SelectService(rows_.Rows()[index].service.id));
    }
    FollowActiveRow();
}

void WindowPopup::FollowActiveRow() {
    const int active = ActiveRow();
    if (!userPicked_) {
        // The row the buttons act on stands out before the user picks one.
        rows_.SetPicked(active);
    }
    // Rows answer in any order. If row 2 comes first and row 0 later, the active row goes from 2
    // to 0 and record_ follows; the same row again changes nothing.
    if (active >= 0 && active != followed_) {
        followed_ = active;
        record_ = rows_.Rows()[static_cast<size_t>(active)].record;
    }
    RecordChosenRow();
}

void WindowPopup::RecordChosenRow() {
    // The run keeps one History entry: the row the user picked, else the current service's own.
    const std::vector<controls::CompareListRow>& rows = rows_.Rows();
    int chosen = userPicked_ ? rows_.Picked() : -1;
    if (!userPicked_) {
        const services::ITranslateService* current = services::GetServicesFactory().CurrentService();
        for (size_t i = 0; current != nullptr && i < rows.size(); ++i) {
            if (rows[i].service.id == current->GetId()) {
                chosen = static_cast<int>(i);
            }
        }
    }
    // Nothing is stored while the chosen row has no translation or is the one already stored, or
    // when the current service is not among the rows.
    if (chosen < 0 || static_cast<size_t>(chosen) >= rows.size() || chosen == recordedRow_ ||
        rows[static_cast<size_t>(chosen)].state != controls::CompareListRow::State::Translated) {
        return;
    }
    recordedRow_ = chosen;
    const services::TranslateData& record = rows[static_cast<size_t>(chosen)].record;
    // If the current service's answer was stored and the user then picks another translated row,
    // that row takes the place of the first entry instead of adding a second.
    if (recorded_) {
        history::ReplaceTranslation(*recorded_, record);
    } else {
        history::RecordTranslation(record);
    }
    recorded_ = record;
}

// Resizes the popup to the rows as they stand, within the same limits as a text, and corrects its
// place if it is visible. A hidden popup is only resized here, since Place positions it later.
void WindowPopup::FitToRows() {
    if (!Exists() || !comparing_) {
        return;
    }
    SIZE size = SizeForText(rows_.PreferredSize(Scaled(kMaxWidth) - Scaled(kTextMargin)), barHeight_);
    size.cx = std::max(size.cx, static_cast<LONG>(std::min(ChromeWidth(), Scaled(kMaxWidth))));
    size.cy += NoteHeight(size.cx);
    RECT window{};
    GetWindowRect(Handle(), &window);
    // With the size unchanged the window is left alone, even if it could lie better.
    if (window.right - window.left == size.cx && window.bottom - window.top == size.cy) {
        return;
    }
    POINT place{window.left, window.top};
    MONITORINFO monitor{sizeof(monitor)};
    // An empty rectangle means the popup was not placed beside a region. In that case the monitor
    // under the popup counts, otherwise the one nearest the region.
    const bool beside = IsRectEmpty(&beside_) == FALSE;
    if (IsWindowVisible(Handle()) && GetMonitorInfoW(beside ? MonitorFromRect(&beside_, MONITOR_DEFAULTTONEAREST)
                                                            : MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST),
                                                     &monitor) != FALSE) {
        // Grown as its rows came in, it still lies in the work area, and still leaves the region it reads
        // uncovered.
        place = beside ? PlaceBeside(beside_, size, monitor.rcWork) : FitIntoWorkArea(place, size, monitor.rcWork);
    }
    // A move of the program's own, not the user's: the popup still hides when the mouse leaves it.
    const bool autoHide = IsAutoHide();
    SetWindowPos(Handle(), nullptr, place.x, place.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (autoHide) {
        SetAutoHide(true);
    }
}

// Shows search results like a translation, but without service buttons or a History entry, and at
// the cursor whatever placement the request has. A pinned popup stays where it is.
void WindowPopup::ShowWebSearch(const worker::Reply& reply) {
    record_ = reply.record;
    const bool pinned = IsPinned();
    const PopupMode previous = mode_;
    std::wstring text = reply.record.translation;
    const bool failure = services::TakeInfoMarker(text);
    SetContent(!pinned, text, locale::GetString(IDS_WEB_SEARCH_RESULTS), PopupWebSearch);
    SetFailure(failure);
    if (pinned) {
        if (previous != PopupWebSearch) {
            LayoutChildren();
        }
    } else {
        POINT point{};
        CursorAnchor(point, true);
        ShowAt(&point);
    }
    Redraw();
}

// Makes the clicked service the current one and shows its answer. A preview ignores the click, and
// if the service cannot be selected nothing else happens.
void WindowPopup::OnServiceSelected(const controls::ButtonGroupItem& item) {
    if (mode_ == PopupPreview) {
        return;
    }
    if (!services::GetServicesFactory().SelectService(item.key)) {
        return;
    }
    if (comparing_) {
        // The service's row answers already (or will): no new request.
        const std::vector<controls::CompareListRow>& rows = rows_.Rows();
        // A row that failed or was dropped will not answer, so in that case the service is asked
        // afresh below. The reply to that request then ends the comparison.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].service.id == item.key && rows[i].state != controls::CompareListRow::State::Failed &&
                rows[i].state != controls::CompareListRow::State::Dropped) {
                userPicked_ = true;
                rows_.SetPicked(static_cast<int>(i));
                FollowActiveRow();
                return;
            }
        }
    }
    // The text the popup shows, in the languages it was translated with.
    Ask(worker::MakeRequest(worker::Action::Popup, worker::TextSource::Given, record_.text, record_.sourceLang,
                            record_.translationLang));
}

// Opens the shown translation in the main window by way of a Render request, whose reply calls
// openInMainWindow_. While comparing this needs a translated row, because otherwise record_ holds
// only the text asked about.
void WindowPopup::OnCaptionDoubleClick(POINT screen) {
    if (mode_ != PopupTranslation || (comparing_ && ActiveRow() < 0)) {
        return;
    }
    RECT window{};
    GetWindowRect(Handle(), &window);
    // The title row, with the frame and padding above it.
    if (screen.y >= window.top + TitleStrip().bottom) {
        return;
    }
    Hide();
    worker::Request request;
    request.action = worker::Action::Render;
    request.record = record_;
    Ask(request);
}

// The edges resize the popup and everything else drags it, as it has no caption of its own. With a
// border of 4 and a window from x 100 to 300, the left edge covers 100 to 103 and the right one
// 296 to 299.
LRESULT WindowPopup::HitTest(POINT screen) const {
    RECT window{};
    GetWindowRect(Handle(), &window);
    const int border = Scaled(kBorder);
    const bool left = screen.x < window.left + border;
    const bool right = screen.x >= window.right - border;
    const bool top = screen.y < window.top + border;
    const bool bottom = screen.y >= window.bottom - border;
    // Corners come before sides, because a point in a corner also passes the test for each of its
    // two sides.
    if (left && top) {
        return HTTOPLEFT;
    }
    if (top && right) {
        return HTTOPRIGHT;
    }
    if (bottom && left) {
        return HTBOTTOMLEFT;
    }
    if (bottom && right) {
        return HTBOTTOMRIGHT;
    }
    if (left) {
        return HTLEFT;
    }
    if (top) {
        return HTTOP;
    }
    if (right) {
        return HTRIGHT;
    }
    if (bottom) {
        return HTBOTTOM;
    }
    return HTCAPTION;
}

// Draws background, frame, title line, warning icon and header into an offscreen bitmap, which
// spares the screen the steps in between. If that bitmap cannot be set up, nothing is drawn.
void WindowPopup::Paint(HDC target) {
    RECT client{};
    GetClientRect(Handle(), &client);
    controls::OffscreenDC offscreen;
    if (!offscreen.Begin(target, &client)) {
        return;
    }
    HDC dc = offscreen.Get();
    const PopupColours& colours = GetPopupColours();
    // All of it: the offscreen bitmap starts black, and the padding is the children's to leave uncovered.
    controls::FillSolid(dc, client, colours.back);
    controls::FrameWithColour(dc, client, colours.frame);

    const RECT strip = TitleStrip();
    // The lowest pixel row of the title strip, which the header's rectangle below leaves out.
    const RECT line{strip.left, strip.bottom - 1, strip.right, strip.bottom};
    controls::FillTwoPartGradient(line, dc, colours.back, colours.frame, colours.frame, colours.back, true);

    RECT headerRect = strip;
    headerRect.bottom -= 1;
    if (failure_ && warningIcon_) {
        const int side = Scaled(kIconSize);
        // Centres the icon in the row: 16 pixels in a height of 24 leave 4 above it.
        const int top = headerRect.top + (headerRect.bottom - headerRect.top - side) / 2;
        DrawIconEx(dc, headerRect.left, top, warningIcon_.Get(), side, side, 0, nullptr, DI_NORMAL);
        headerRect.left += side + Scaled(kSpacing);
    }
    const HGDIOBJ previousFont = SelectObject(dc, ui::DialogFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colours.text);
    DrawTextW(dc, header_.c_str(), static_cast<int>(header_.size()), &headerRect,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT);
    // The dialog font is not this method's own, so it is taken out of the DC before drawing ends.
    SelectObject(dc, previousFont);
    offscreen.End();
}

// Only marks the button of the new current service; no translation is asked for here.
void WindowPopup::OnServiceChanged() {
    if (const services::ITranslateService* current = services::GetServicesFactory().CurrentService();
        current != nullptr && serviceButtons_.Exists()) {
        serviceButtons_.SelectItem(current->GetId());
        serviceButtons_.Redraw();
    }
}

// Turns the listen button into a stop button while sound plays. The image is posted, not sent, so
// the caller does not wait for the button.
void WindowPopup::OnAudioStarted() {
    if (listenButton_.Exists()) {
        PostMessageW(listenButton_.Handle(), BM_SETIMAGE, IMAGE_ICON,
                     reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_LISTEN_STOP, Scaled(kIconSize))));
    }
}

void WindowPopup::OnAudioStopped() {
    if (listenButton_.Exists()) {
        PostMessageW(listenButton_.Handle(), BM_SETIMAGE, IMAGE_ICON,
                     reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_LISTEN, Scaled(kIconSize))));
    }
}

// A case that sets `handled` and returns ends the message here; one that breaks goes on to the
// base class, as WM_DESTROY does after its own cleanup.
void WindowPopup::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_CREATE:
        OnCreate();
        handled = true;
        return;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_SIZE:
        LayoutChildren();
        handled = true;
        return;
    case WM_MOVE:
        // A popup the user dragged stays until it is closed; ShowAt arms the
        // timer again after its own move.
        SetAutoHide(false);
        handled = true;
        return;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{Scaled(kMinWidth), Scaled(kMinHeight)};
        handled = true;
        return;
    }
    case WM_NCHITTEST:
        // The casts to short keep the sign: on a monitor left of the main one, x = -200 arrives as
        // 65336 and must become -200 again.
        result = HitTest(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        handled = true;
        return;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION) {
            // Never the default: it would maximize the popup.
            OnCaptionDoubleClick(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            handled = true;
            return;
        }
        break;
    case WM_MOUSEACTIVATE: {
        // A click may activate the popup; the window it came from is remembered for when it hides.
        HWND foreground = GetForegroundWindow();
        if (foreground != nullptr && foreground != Handle()) {
            returnFocus_ = foreground;
        }
        break;
    }
    case WM_ERASEBKGND:
        // Reported as erased because Paint fills the whole client area; erasing first would only
        // make it flicker.
        result = 1;
        handled = true;
        return;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(Handle(), &paint);
        Paint(dc);
        EndPaint(Handle(), &paint);
        handled = true;
        return;
    }
    case WM_CTLCOLORSTATIC:
        // Gives the note the popup's colours; other static controls go to the base class.
        if (reinterpret_cast<HWND>(lParam) == noteLabel_ && noteBrush_) {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetPopupColours().text);
            SetBkColor(dc, GetPopupColours().back);
            result = reinterpret_cast<LRESULT>(noteBrush_.Get());
            handled = true;
            return;
        }
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            OnCommand(reinterpret_cast<HWND>(lParam));
            handled = true;
            return;
        }
        break;
    case WM_NOTIFY: {
        // Notifications go back to the control that sent them (the text field's links).
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only children of the popup get their notification back; one from elsewhere goes to the
        // base class.
        if (header != nullptr && header->hwndFrom != nullptr && IsChild(Handle(), header->hwndFrom)) {
            result = SendMessageW(header->hwndFrom, WM_NOTIFY, wParam, lParam);
            handled = true;
            return;
        }
        break;
    }
    case controls::UWM_GROUP_SELECT:
        // An index without a button gives no item, and the message then has no effect.
        if (const controls::ButtonGroupItem* item = serviceButtons_.ItemAt(wParam)) {
            OnServiceSelected(*item);
        }
        handled = true;
        return;
    case worker::UWM_REQUEST_DONE:
        OnRequestDone(wParam);
        handled = true;
        return;
    case services::UWM_COMPARE_ROW:
        OnCompareRow(wParam);
        handled = true;
        return;
    case controls::UWM_COMPARE_PICK:
        OnComparePick(static_cast<int>(wParam), lParam != 0);
        handled = true;
        return;
    default:
        break;
    }
    WindowPopupBase::ProcessMessage(message, wParam, lParam, result, handled);
}

} // namespace windows
