#pragma once
#include <windows.h>

#include <optional>

#include "controls/ButtonGroupCtrl.h"
#include "controls/CompareListCtrl.h"
#include "controls/HSplitterCtrl.h"
#include "controls/LayoutManager.h"
#include "controls/RichEditCtrl.h"
#include "controls/StaticCtrl.h"
#include "controls/TopmostWindow.h"
#include "services/TranslateData.h"
#include "settings/Settings.h"
#include "ui/WindowImpl.h"
#include "utils/UniqueHandle.h"
#include "windows/Subscriptions.h"
#include "windows/options/SettingsChange.h"
#include "worker/Request.h"

namespace windows {

// The geometry LayoutPanes works from and gives back, in client coordinates.
struct PaneLayoutInput {
    RECT source{};         // the source field
    RECT swap{};           // the swap button, whose bottom ends the language row
    RECT serviceButtons{}; // the service buttons along the bottom edge
    int lowerHeight = 0;   // the back-translation field's current height
    bool backTranslation = false;
    int gap = 3;           // between the fields, scaled
    int upperMinimum = 40; // the translation field's least height, scaled
};

struct PaneLayout {
    RECT translation{};
    RECT splitter{};
    RECT backTranslation{};
};

// Where the translation field, the splitter and the back-translation field go:
// the translation field takes what the back-translation field leaves, but never
// less than the minimum; then the back-translation field gives way.
PaneLayout ComputePaneLayout(const PaneLayoutInput& input);

// The translator dialog: source text, the language row, the translation, an
// optional back translation below a splitter, and the service buttons along
// the bottom. Created on first demand, owned by the application window,
// destroyed when closed; the object lives for the whole run.
class MainWindow final : public ui::WindowImpl {
public:
    explicit MainWindow(worker::RequestQueue& requests);
    ~MainWindow() override;

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Creates the dialog when it does not exist (the source field gets the
    // focus), shows or restores it and brings it to the foreground. The dialog
    // has no owner, so that it has a taskbar button; `application` gets its
    // commands, and destroys it before itself.
    void ShowMainWindow(HWND application);

    // Shows a record (none: clears everything). False when the record is not a
    // translation to keep: no dialog, no record, or a message.
    bool LoadRecord(const services::TranslateData* record, bool setSource);

    void EnableTranslateControls(bool enabled);
    void SaveMainWindowState();
    void ShowHelpText();
    // The services are there: a window opened while they loaded gets its service buttons.
    void OnServicesLoaded();

    // The compare view, shown in the translation field's place while CompareServices is on.
    controls::CompareListCtrl& CompareList() { return compare_; }

private:
    // What the dialog hears while it exists: made at WM_INITDIALOG, dropped at
    // WM_DESTROY.
    struct Subscriptions {
        explicit Subscriptions(MainWindow& window);

        ServiceSubscription serviceChanged;
        LocaleSubscription localeChanged;
        AudioSubscription audioChanged;
        MessageFilterSubscription keys;
        SettingsSubscription settingsChanged;
    };

    // The least size of the window at 96 dots per inch.
    static constexpr SIZE kMinimumSize{350, 300};

    // Messages.
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(WORD id, WORD notification);
    void OnTimer(UINT_PTR timer);
    // The text fields open their own links; false for a notification that is not theirs.
    bool ForwardNotify(WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnEditPaint(HWND field);
    void OnEditChanged(HWND field);
    void OnServiceButton(WPARAM index);
    void OnSplitterMoved(HWND splitter);
    void OnRequestDone(WPARAM token);
    void OnCompareRow(WPARAM token);
    void OnComparePick(int index, bool makeCurrent);

    // Notifications.
    bool FilterMessage(MSG& message, HACCEL accelerators);
    void OnServiceChanged();
    void OnLocaleChanged();
    void OnSettingsChanged(SettingsChange code);

    // Translation.
    void StartTranslation(int flags);
    void StartBackTranslation();
    // Asks every enabled service that takes the languages at once; flags as StartTranslation's.
    void StartCompare(const std::wstring& text, int from, int to, int flags);
    // Drops the run's waiting rows and discards the running ones' results.
    void CancelCompare();
    // The compare view or the translation field, as the setting says.
    void ApplyCompareView();
    // Whether the rows stand in the translation field's place: compare mode, and no record of its own shown.
    bool CompareViewShown() const { return settings::GetSettings().compareServices && !recordShown_; }
    // The service's row becomes the result (when it has a translation, or when it comes).
    void PickServiceRow(int serviceId);
    // Makes a row the window's result, as a translation the worker brought would be, without making its service
    // current; History keeps it in place of the run's earlier pick, or on its own for an explicit request.
    void ShowCompareResult(const services::TranslateData& record, bool keep);
    void ListenToField(controls::RichEditCtrl& field, int listId);
    // A translation task's result; flags 1 marks an explicit request.
    void OnTranslationResult(const services::TranslateData& record, LPARAM flags);
    void OnBackTranslationResult(const services::TranslateData& record);
    // The paste of a picture and the menu's item: the clipboard's picture is read, its text put in the
    // source field at the caret (in place of the selection) and translated.
    void ReadClipboardPictureText();
    void OnPictureRead(const worker::Reply& reply);
    // A message in the translation field, under the header of what was not translated.
    void ShowMessage(const std::wstring& message);
    // The header over the translation, or the note of what a picture's reading left out while it has one.
    void SetHeader(const std::wstring& header);
    bool WorkerIdle() const { return requests_.IsIdle(); }
    // Hands the request to the worker, the reply to come back here; dropped while it is busy.
    void Ask(const worker::Request& request);

    // Controls.
    void ApplyTextSizes();
    void FillLanguageLists();
    void LayoutServiceButtons();
    void UpdateCommandButtons();
    void ShowOptionsMenu();
    bool HideCompletionLists();
    void SwapLanguages();
    void CreateTooltips();
    void UpdateTooltipTexts();

    // Layout.
    void ApplyBackTranslationPane();
    void LayoutPanes();
    // The translation's listen and copy buttons; then both fields keep their text clear of their buttons.
    void PlaceFieldButtons();
    // Inside the field's bottom-right corner, clear of its scroll bar.
    void PlacePlayButton(int buttonId, HWND field);
    // The field's text ends left of the button, on every line.
    void ReserveButtonRoom(HWND field, HWND leftmostButton);
    void UpdateCopyButton();
    void CopyTranslation();
    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

    worker::RequestQueue& requests_;
    controls::LayoutManager layout_;
    controls::TopmostWindow topmost_;
    std::optional<Subscriptions> subscriptions_;
    controls::RichEditCtrl source_;
    controls::RichEditCtrl translation_;
    controls::RichEditCtrl backTranslation_;
    controls::ButtonGroupCtrl serviceButtons_;
    controls::StaticCtrl header_;
    controls::HSplitterCtrl splitter_;
    HWND tooltip_ = nullptr;
    HWND application_ = nullptr; // not owned: the window the commands go to
    utils::UniqueMenu menu_;     // loaded on first use
    services::TranslateData BackTranslationRecord;
    controls::CompareListCtrl compare_;
    // The present run's flags, and what it gave History.
    int compareFlags_ = 0;
    std::optional<services::TranslateData> compareRecorded_;
    // LoadRecord showed a record in the translation field; the next compare run brings the rows back.
    bool recordShown_ = false;
    // What the last picture's reading left out: waiting for its translation, then shown with it.
    std::wstring pictureNote_;
    std::wstring headerNote_;
    int dpi_ = 96;
};

} // namespace windows
