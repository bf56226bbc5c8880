#include "windows/options/ExceptionWindow.h"

#include <commdlg.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <vector>

#include "controls/LanguageList.h"
#include "controls/WindowStyle.h"
#include "locale/Locale.h"
#include "resource.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "utils/UniqueHandle.h"

namespace windows {

namespace {

// The editor's texts in a locale file (the locale's window ids stop at 16).
constexpr UINT kLocaleWindowId = 17;
constexpr int kProgramImageSize = 17;
constexpr int kCaptureIconSize = 16;

std::wstring TextOf(HWND window) {
    // One place more than the length, for the terminating zero; the resize then cuts the text to
    // what was really copied. For "calc.exe" the buffer holds 9 characters and the result 8.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Ignores case, so "C:\Tools\CALC.EXE" passes. The length test comes first because the subtraction
// would wrap around for a path of fewer than 4 characters.
bool HasExeExtension(const std::wstring& path) {
    return path.size() >= 4 && CompareStringOrdinal(path.c_str() + path.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL;
}

} // namespace

INT_PTR ExceptionWindow::Run(HWND owner, const capture::ExceptionEntry& entry) {
    // Must be set before the dialog runs, since OnInitDialog fills the fields from these members.
    program_ = entry.program;
    windowClass_ = entry.windowClass;
    const INT_PTR answer = RunModalDialog(IDD_EXCEPTION, owner);
    // Everything but kOk counts as a cancel, including the -1 a dialog function gives when it
    // cannot be created.
    return answer == kOk ? kOk : kCancel;
}

// An extended combo box keeps its text in an edit control inside it, so that control is asked for;
// the combo itself stands in when there is none.
HWND ExceptionWindow::ProgramEdit() const {
    HWND combo = GetDlgItem(Handle(), IDC_EXCEPTION_PROGRAM);
    HWND edit = reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETEDITCONTROL, 0, 0));
    return edit != nullptr ? edit : combo;
}

void ExceptionWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        result = TRUE;
        handled = true;
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            program_ = TextOf(ProgramEdit());
            windowClass_ = TextOf(GetDlgItem(Handle(), IDC_EXCEPTION_CLASS));
            EndDialog(Handle(), kOk);
            handled = true;
            break;
        case IDCANCEL:
            EndDialog(Handle(), kCancel);
            handled = true;
            break;
        case IDC_EXCEPTION_BROWSE:
            if (HIWORD(wParam) == BN_CLICKED) {
                ChooseFile();
                handled = true;
            }
            break;
        default:
            break;
        }
        break;
    case UWM_CAPTURE_REPORT:
        SetDlgItemTextW(Handle(), IDC_EXCEPTION_CLASS, captureButton_.CapturedClass().c_str());
        SetWindowTextW(ProgramEdit(), captureButton_.CapturedProgram().c_str());
        handled = true;
        break;
    default:
        break;
    }
}

void ExceptionWindow::OnInitDialog() {
    static_cast<void>(locale::GetLocale().ApplyTexts(Handle(), kLocaleWindowId));
    static_cast<void>(controls::ApplyWindowStyle(Handle()));
    SetWindowTextW(ProgramEdit(), program_.c_str());
    SetDlgItemTextW(Handle(), IDC_EXCEPTION_CLASS, windowClass_.c_str());
    HWND button = GetDlgItem(Handle(), IDC_EXCEPTION_CAPTURE);
    SendMessageW(button, BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_CROSSHAIR, ui::ScaledToScreen(kCaptureIconSize))));
    static_cast<void>(captureButton_.Attach(button));
    FillProgramList();
    // The text given stays what the field shows, whatever the list holds.
    SetWindowTextW(ProgramEdit(), program_.c_str());
}

void ExceptionWindow::OnDestroy() {
    captureButton_.Detach();
    HWND combo = GetDlgItem(Handle(), IDC_EXCEPTION_PROGRAM);
    SendMessageW(combo, CBEM_SETIMAGELIST, 0, 0);
    images_.Reset();
    static_cast<void>(controls::RemoveWindowStyle(Handle()));
}

void ExceptionWindow::FillProgramList() {
    std::vector<std::wstring> names;
    std::vector<utils::UniqueIcon> icons;
    const utils::UniqueFile processes(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (processes.Valid()) {
        PROCESSENTRY32W process{};
        process.dwSize = sizeof(process);
        for (BOOL more = Process32FirstW(processes.Get(), &process); more;
             more = Process32NextW(processes.Get(), &process)) {
            const utils::UniqueFile modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process.th32ProcessID));
            if (!modules.Valid()) {
                continue;
            }
            MODULEENTRY32W module{};
            module.dwSize = sizeof(module);
            for (BOOL next = Module32FirstW(modules.Get(), &module); next;
                 next = Module32NextW(modules.Get(), &module)) {
                const std::wstring path = module.szExePath;
                const std::wstring name = module.szModule;
                if (!HasExeExtension(path)) {
                    continue;
                }
                bool known = false;
                for (const std::wstring& collected : names) {
                    known = known || collected == name;
                }
                if (known) {
                    continue;
                }
                HICON icon = ExtractIconW(Instance(), path.c_str(), 0);
                if (icon == nullptr || icon == reinterpret_cast<HICON>(1)) {
                    continue;
                }
                names.push_back(name);
                icons.emplace_back(icon);
            }
        }
    }

    images_.Reset(
        ImageList_Create(kProgramImageSize, kProgramImageSize, ILC_COLOR32, static_cast<int>(icons.size()), 1));
    if (images_) {
        ImageList_SetBkColor(images_.Get(), GetSysColor(COLOR_WINDOW));
        // The list keeps copies: the icons themselves go with the vector.
        for (const utils::UniqueIcon& icon : icons) {
            ImageList_AddIcon(images_.Get(), icon.Get());
        }
    }
    HWND combo = GetDlgItem(Handle(), IDC_EXCEPTION_PROGRAM);
    SendMessageW(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_.Get()));
    for (size_t i = 0; i < names.size(); ++i) {
        controls::AddListItem(names[i], static_cast<int>(i), combo, static_cast<int>(i), 0);
    }
}

void ExceptionWindow::ChooseFile() {
    wchar_t file[260] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = Handle();
    // The name, then the pattern, each ended by a zero, and a zero after the last pair.
    std::wstring filter = locale::GetString(IDS_FILTER_PROGRAMS);
    filter.push_back(L'\0');
    filter += L"*.exe";
    // Ends the pattern; the zero that c_str() adds behind it is the one that closes the whole
    // list.
    filter.push_back(L'\0');
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file;
    dialog.nMaxFile = static_cast<DWORD>(std::size(file));
    // The current folder stays: a folder held as current cannot be removed.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // A cancelled or failed dialog leaves the program field as it was.
    if (!GetOpenFileNameW(&dialog)) {
        return;
    }
    std::wstring path = file;
    // Only the file name is kept: in "C:\Tools\calc.exe" the last separator is at 8, so the text
    // from 9 on, "calc.exe", goes into the field.
    const size_t slash = path.find_last_of(L"\\/");
    SetWindowTextW(ProgramEdit(), (slash == std::wstring::npos ? path : path.substr(slash + 1)).c_str());
}

} // namespace windows
