#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "controls/LayoutManager.h"
#include "controls/TopmostWindow.h"
#include "controls/WindowStyle.h"
#include "history/HistoryObserver.h"
#include "locale/LocaleObserver.h"
#include "settings/Settings.h"
#include "ui/MessageFilter.h"
#include "ui/WindowImpl.h"
#include "windows/options/SettingsChange.h"
#include "worker/Request.h"

namespace windows {

// The list of past translations: a resizable modeless dialog whose owner-drawn
// list mirrors the history store, newest at the bottom. The entries belong to
// the store; each list item carries the address of one. The application
// window owns the single object for the whole run.
class HistoryWindow final : public ui::WindowImpl,
                            public history::HistoryObserver,
                            public locale::LocaleObserver,
                            public ui::MessageFilter {
public:
    // Opens an entry in the main window.
    using OpenInMainWindow = std::function<void(const services::TranslateData&)>;

    HistoryWindow(worker::RequestQueue& requests, OpenInMainWindow openInMainWindow)
        : requests_(requests), openInMainWindow_(std::move(openInMainWindow)) {}
    ~HistoryWindow() override;

    // Creates the dialog when it is not open, restores a minimised one, shows
    // it and brings it to the foreground.
    void ShowHistoryWindow(HWND owner);

    // Keeps the placement in the settings while the window is open (at shutdown).
    void SavePlacement();

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    void OnHistoryAdded(const services::TranslateData& entry) override;
    void OnHistoryRemoved(const services::TranslateData& entry) override;
    void OnHistoryChanged() override;
    void OnHistoryCleared() override;
    void OnLocaleChanged() override;
    bool FilterMessage(MSG& message, HACCEL accelerators) override;

    // The header line of an entry: date, time, languages and service. A language
    // number outside the table reads as an unknown language.
    [[nodiscard]] static std::wstring HeaderText(const services::TranslateData& entry);
    // The flag image of a language number; image 0 (no flag) outside the table.
    [[nodiscard]] static int FlagImage(int language);

private:
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(WORD id, WORD code);
    void OnContextMenu(LPARAM lParam);
    void OnDoubleClick();
    void MeasureItem(MEASUREITEMSTRUCT& item);
    void DrawItem(const DRAWITEMSTRUCT& item);
    void Refill();
    void AppendItem(const services::TranslateData& entry);
    [[nodiscard]] const services::TranslateData* SelectedEntry() const;
    void OpenEntry(const services::TranslateData* entry);
    void CopyTranslation();
    void OnRequestDone(WPARAM token);
    [[nodiscard]] int Scaled(int pixels) const;

    worker::RequestQueue& requests_;
    OpenInMainWindow openInMainWindow_;
    controls::LayoutManager layout_{*this, {200, 200}};
    controls::TopmostWindow topmost_{*this};
    HWND list_ = nullptr; // a child of the dialog, not owned
    int dpi_ = USER_DEFAULT_SCREEN_DPI;
    // While it is open: the frame follows the window-style setting, and switching history off
    // closes the window (after the list of observers has been told).
    SettingsSubscription settingsChanged_{[this](SettingsChange code, LPARAM) {
        if (code == kChangeWindowStyle) {
            static_cast<void>(controls::ApplyWindowStyle(Handle()));
        } else if (code == kChangeHistory && !settings::GetSettings().enableHistory) {
            PostMessageW(Handle(), WM_CLOSE, 0, 0);
        }
    }};
};

} // namespace windows
