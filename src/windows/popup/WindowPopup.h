#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/AudioObserver.h"
#include "controls/ButtonGroupCtrl.h"
#include "controls/CompareListCtrl.h"
#include "controls/IconButtonCtrl.h"
#include "controls/RichEditCtrl.h"
#include "services/ServicesFactoryObserver.h"
#include "utils/UniqueHandle.h"
#include "windows/options/SettingsChange.h"
#include "windows/popup/WindowPopupBase.h"
#include "worker/Request.h"

namespace windows {

enum PopupMode : int {
    PopupNone = 0,
    PopupTranslation = 1,
    PopupWebSearch = 2,
    PopupPreview = 3,
};

// The popup that shows a translation or web-search result next to the
// cursor: a title strip with the header and the close, copy and listen
// buttons, the text, and the service buttons for translating the same text
// again with another service. It is created once, hidden, and then refilled
// and shown for every result. It asks the worker for what it shows and keeps
// the record it shows: its buttons act on that record, whatever the worker
// did for other windows since.
//
// With PopupCompareServices on, a translation of its own shows every enabled
// service's row in the text's place: the worker only captures the selection,
// the popup asks the compare engine itself and owns the rows. Its buttons act
// on the row the user picked, until then on the first row with a translation;
// a new request or the popup hiding cancels the run.
class WindowPopup final : public WindowPopupBase,
                          public services::ServicesFactoryObserver,
                          public audio::AudioObserver {
public:
    // Sizes at 96 dots per inch.
    static constexpr int kTitleHeight = 18;
    static constexpr int kBarHeight = 20;
    static constexpr int kButtonSide = 18;
    static constexpr int kBorder = 4;
    static constexpr int kMinWidth = 200;
    static constexpr int kMaxWidth = 400;
    static constexpr int kMinHeight = 64;
    static constexpr int kMaxHeight = 300;
    // The popup's one spacing unit: between its frame and what it holds, between the icons of its
    // title row, and between the title, the text and the service buttons.
    static constexpr int kSpacing = 4;

    // Opens a record in the main window (the double click on the title).
    using OpenInMainWindow = std::function<void(const services::TranslateData&)>;

    WindowPopup(worker::RequestQueue& requests, OpenInMainWindow openInMainWindow)
        : WindowPopupBase(false), requests_(requests), openInMainWindow_(std::move(openInMainWindow)) {}
    ~WindowPopup() override;

    // The hidden popup, owned by owner.
    [[nodiscard]] bool Create(HWND owner);

    // Requests of the popup's own: the selection (or the text) translated or
    // searched for and shown where `placement` says. Ignored while the worker is busy.
    void TranslateSelection(worker::Placement placement, POINT point);
    void Translate(const std::wstring& text, worker::Placement placement, POINT point);
    void WebSearch(worker::TextSource source, const std::wstring& text);
    // Speaks a text with the current service; a failure is shown in a message box.
    void Listen(const std::wstring& text, int language);
    // The text read in a picture (a BMP or PNG file) translated and shown where `placement` says, under a header
    // that tells it came from a picture; with the compare view on, the text is read once and every row
    // translates it. Ignored while the worker is busy.
    // A region's (`region`, in screen pixels) stands next to it without covering it, a clipboard picture's
    // (no region) by the cursor. A language the recognizer could not read is named in a note under the header.
    void TranslatePicture(std::shared_ptr<const std::string> file, bool png, const RECT* region);
    // A message about a picture that could not be read at all, shown as TranslatePicture shows its translation.
    void ShowPictureMessage(const std::wstring& message, const RECT* region);
    // The message of a translation that failed for a request of another window (copy translation, replace
    // selection), shown by the cursor as the popup shows its own.
    void ShowFailure(const worker::Reply& reply);
    // The record the popup shows.
    const services::TranslateData& Record() const { return record_; }

    // A note, when there is one, shows under the header in lines of its own.
    void SetContent(bool resize, const std::wstring& text, const std::wstring& header, PopupMode mode,
                    const std::wstring& note = std::wstring());
    bool IsPinned() const;
    void Hide() override;
    void ApplyAppearance();
    void LayoutChildren();
    // Repaints the window and its children.
    void Redraw() const;
    // The service buttons follow the worker: usable only while it is idle.
    void EnableServiceButtons(bool enable);
    // The services changed: the service buttons are made again.
    void RebuildServiceButtons();

    PopupMode Mode() const { return mode_; }
    const controls::ButtonGroupCtrl& ServiceButtons() const { return serviceButtons_; }
    const std::wstring& Header() const { return header_; }
    const std::wstring& Note() const { return note_; }
    // Whether the popup shows a failure's message (under a warning icon) rather than a result.
    bool ShowsFailure() const { return failure_; }
    controls::RichEditCtrl& TextField() { return textField_; }
    // The rows, shown in the text field's place while the popup compares.
    controls::CompareListCtrl& CompareList() { return rows_; }
    bool ShowsRows() const { return comparing_; }
    // The row the buttons act on: the one picked, else the first with a translation; -1 for none.
    int ActiveRow() const;

    // The window size for a measured text: the width of the text plus its margins
    // within 200 to 400, the height of title, text and bar within 64 to 300 (all scaled).
    static SIZE SizeForText(SIZE measured, int barHeight);
    // The width the header, the note and the service buttons need to be read whole (the current service's name
    // beside the others' icons).
    [[nodiscard]] int ChromeWidth() const;
    // The text's extent in the bold measuring font of the point size, broken into lines
    // no wider than 400 pixels (scaled); an empty text is 400 wide and 0 high.
    static SIZE MeasureText(const std::wstring& text, int points, int dpi);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    void OnServiceChanged() override;
    void OnAudioStarted() override;
    void OnAudioStopped() override;

private:
    void OnCreate();
    void OnDestroy();
    void OnCommand(HWND control);
    void OnServiceSelected(const controls::ButtonGroupItem& item);
    void OnCaptionDoubleClick(POINT screen);
    LRESULT HitTest(POINT screen) const;
    void Paint(HDC dc);
    void Copy();
    void ListenToRecord();
    void Ask(const worker::Request& request);
    void TranslateFrom(worker::TextSource source, const std::wstring& text, worker::Placement placement, POINT point);
    void OnRequestDone(WPARAM token);
    void ShowTranslation(const worker::Reply& reply);
    void ShowWebSearch(const worker::Reply& reply);
    // Shows the rows of a new run for the text where the placement says; false when no service takes the
    // languages (the popup then asks as without rows).
    bool StartCompare(const services::TranslateData& asked, const worker::Request& where, const std::wstring& note,
                      bool fromPicture);
    // The rows for the reply's text, or the message that no service takes its languages.
    void CompareOrTell(const worker::Reply& reply, bool fromPicture);
    void CancelCompare();
    // The text field or the rows.
    void ShowRows(bool rows);
    void OnCompareRow(WPARAM token);
    void OnComparePick(int index, bool makeCurrent);
    void RecordChosenRow();
    // The active row became another (or the first): it is the popup's record and History's entry for the run.
    void FollowActiveRow();
    // Sizes an unpinned popup to its rows, within its limits, keeping it in the work area.
    void FitToRows();
    // Shows the popup where the request's placement says.
    void Place(const worker::Request& where);
    // A picture's translation is placed by its region, or by the cursor without one.
    static void PlacePicture(worker::Request& request, const RECT* region);
    // The note on what the recognizer could not read, empty when it read every language.
    static std::wstring PictureNote(const worker::Reply& reply);
    // The note's height with its spacing unit, for a window that wide; 0 without a note.
    [[nodiscard]] int NoteHeight(int windowWidth) const;
    void OnSettingsChanged(SettingsChange code, LPARAM flags);
    // The client rectangle inside the frame and the padding.
    RECT InnerRect() const;
    // The title row of the inner rectangle, between the close button and the copy and listen buttons
    // (with a spacing unit to each of them that is shown).
    RECT TitleStrip() const;
    void SetFailure(bool failure);

    worker::RequestQueue& requests_;
    OpenInMainWindow openInMainWindow_;
    services::TranslateData record_;
    SettingsSubscription settingsChanged_{
        [this](SettingsChange code, LPARAM flags) { OnSettingsChanged(code, flags); }};
    controls::RichEditCtrl textField_;
    controls::CompareListCtrl rows_;
    bool comparing_ = false;
    // The row the popup's record and History's entry were taken from; -1 before the first.
    int followed_ = -1;
    // The user picked a row (a click, a service button); before that the first translated row acts.
    bool userPicked_ = false;
    std::optional<services::TranslateData> recorded_;
    // The row whose translation History holds for this run, -1 for none yet.
    int recordedRow_ = -1;
    controls::ButtonGroupCtrl serviceButtons_;
    controls::IconButtonCtrl closeButton_;
    controls::IconButtonCtrl copyButton_;
    controls::IconButtonCtrl listenButton_;
    std::wstring text_;
    std::wstring header_;
    std::wstring note_;
    HWND noteLabel_ = nullptr; // a child, destroyed with the popup
    utils::UniqueBrush noteBrush_;
    // The region an unpinned popup stands next to; empty when it stands elsewhere.
    RECT beside_{};
    bool failure_ = false;
    utils::UniqueIcon warningIcon_; // the system's, at the title row's icon size
    int barHeight_ = kBarHeight;    // unscaled: 20 with the service buttons, 0 without
    PopupMode mode_ = PopupNone;
    // The window that was in the foreground when the user clicked into the
    // popup, not owned: it gets the focus back when the popup hides.
    HWND returnFocus_ = nullptr;
};

} // namespace windows
