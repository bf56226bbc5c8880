#pragma once
#include <windows.h>

#include <string>

#include "common/Thread.h"
#include "locale/LocaleObserver.h"
#include "net/ConnectionSettings.h"
#include "ui/MessageFilter.h"
#include "ui/WindowImpl.h"

namespace windows {

// The program's home page, opened from the about box (README names it too).
constexpr wchar_t kHomePage[] = L"https://linguarist.org/";

// The about box: name, version, home page, and the result of an update check
// that each opening starts on a thread of its own. A modeless dialog owned by
// the application window; the object lives for the whole run.
class AboutWindow final : public ui::WindowImpl,
                          public common::Thread,
                          public locale::LocaleObserver,
                          public common::MessageFilter {
public:
    AboutWindow() = default;
    ~AboutWindow() override;

    // The window's handle; the thread's is not needed outside.
    using ui::WindowImpl::Handle;

    // Creates the box when it is not open and brings it to the foreground.
    void ShowAboutWindow(HWND owner);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;
    void OnLocaleChanged() override;
    bool FilterMessage(MSG& message, HACCEL accelerators) override;

    // The status line's text for an answer of the update server.
    [[nodiscard]] static std::wstring StatusText(const std::wstring& answer);

protected:
    void ThreadMain() override;

private:
    void OnInitDialog();
    void OnDestroy();
    void OnAnswer(LONG generation);
    void CentreOnOwnersMonitor(HWND owner);

    HICON icon_ = nullptr;
    HFONT boldFont_ = nullptr;

    // What a check works with, copied when it starts; written only while no check runs.
    HWND target_ = nullptr; // not owned
    std::wstring host_;
    net::ConnectionSettings connection_;
    LONG checkGeneration_ = 0;

    // Each opening is a generation; an answer of an earlier opening is dropped.
    volatile LONG generation_ = 0;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::wstring answer_; // guarded by lock_
    LONG answerGeneration_ = 0;
};

} // namespace windows
