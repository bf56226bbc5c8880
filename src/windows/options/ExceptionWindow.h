#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "capture/ExceptionEntry.h"
#include "ui/WindowImpl.h"
#include "utils/UniqueHandle.h"
#include "windows/options/InfoCaptureButton.h"

namespace windows {

// The modal editor of one exception: the program (typed, picked from the running programs or chosen as a
// file) and the window class (typed), or both taken from a window with the cross-hair.
class ExceptionWindow final : public ui::WindowImpl {
public:
    static constexpr INT_PTR kOk = 1;
    static constexpr INT_PTR kCancel = 8;

    // Runs the dialog on `entry`; kOk with program() and windowClass() holding the edited texts, or kCancel.
    INT_PTR Run(HWND owner, const capture::ExceptionEntry& entry);

    [[nodiscard]] const std::wstring& Program() const { return program_; }
    [[nodiscard]] const std::wstring& WindowClass() const { return windowClass_; }

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

private:
    void OnInitDialog();
    void OnDestroy();
    void FillProgramList();
    void ChooseFile();
    HWND ProgramEdit() const;

    std::wstring program_;
    std::wstring windowClass_;
    InfoCaptureButton captureButton_;
    // The combo box's images, reset when the dialog goes (the control does not free them).
    utils::UniqueImageList images_;
};

} // namespace windows
