#pragma once
#include <windows.h>

#include <memory>

#include "audio/AudioObserver.h"
#include "controls/ButtonGroupCtrl.h"
#include "controls/HSplitterCtrl.h"
#include "controls/LayoutManager.h"
#include "controls/RichEditCtrl.h"
#include "controls/StaticCtrl.h"
#include "controls/TopmostWindow.h"
#include "locale/LocaleObserver.h"
#include "services/ServicesFactoryObserver.h"
#include "services/TranslateData.h"
#include "ui/MessageFilter.h"
#include "ui/WindowImpl.h"
#include "utils/UniqueHandle.h"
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
class MainWindow final : public ui::WindowImpl,
                         public controls::LayoutManager<MainWindow, 350, 300>,
                         public controls::TopmostWindow<MainWindow>,
                         public services::ServicesFactoryObserver,
                         public locale::LocaleObserver,
                         public audio::AudioObserver,
                         public ui::MessageFilter {
public:
    explicit MainWindow(worker::RequestQueue& requests) : requests_(requests) {}
    ~MainWindow() override;

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Creates the dialog when it does not exist (the source field gets the
    // focus), shows or restores it and brings it to the foreground.
    void ShowMainWindow(HWND owner);

    // Shows a record (none: clears everything). False when the record is not a
    // translation to keep: no dialog, no record, or a message.
    bool LoadRecord(const services::TranslateData* record, bool setSource);
    // A translation task's result; flags 1 marks an explicit request.
    void OnTranslationResult(const services::TranslateData& record, LPARAM flags);
    void OnBackTranslationResult(const services::TranslateData& record);

    void EnableTranslateControls(bool enabled);
    void ApplyTextSizes();
    void FillLanguageLists();
    void LayoutServiceButtons();
    void UpdateCommandButtons();
    void SaveMainWindowState();
    void ShowHelpText();

    bool FilterMessage(MSG& message, HACCEL accelerators) override;
    void OnServiceChanged() override;
    void OnLocaleChanged() override;
    void OnAudioStarted() override;
    void OnAudioStopped() override;

private:
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(WORD id, WORD notification);
    void OnLayoutChanged() override;
    void LayoutPanes();
    void ApplyBackTranslationPane();
    void ShowOptionsMenu();
    void StartTranslation(int flags);
    void StartBackTranslation();
    void ListenToField(controls::RichEditCtrl& field, int listId);
    bool HideCompletionLists();
    void SwapLanguages();
    void CreateTooltips();
    void UpdateTooltipTexts();
    void PlaceTranslationPlayButton();
    // Inside the field's bottom-right corner, clear of its scroll bar.
    void PlacePlayButton(int buttonId, HWND field);
    bool WorkerIdle() const { return requests_.IsIdle(); }
    // Hands the request to the worker, the reply to come back here; dropped while it is busy.
    void Ask(const worker::Request& request);
    void OnRequestDone(WPARAM token);
    void OnSettingsChanged(SettingsChange code);
    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

    worker::RequestQueue& requests_;
    SettingsSubscription settingsChanged_{[this](SettingsChange code, LPARAM) { OnSettingsChanged(code); }};
    controls::RichEditCtrl source_;
    controls::RichEditCtrl translation_;
    controls::RichEditCtrl backTranslation_;
    controls::ButtonGroupCtrl serviceButtons_;
    controls::StaticCtrl header_;
    controls::HSplitterCtrl splitter_;
    HWND tooltip_ = nullptr;
    utils::UniqueMenu menu_; // loaded on first use
    services::TranslateData BackTranslationRecord;
    int dpi_ = 96;
    bool registered_ = false;
};

} // namespace windows
