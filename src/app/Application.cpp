#include "app/Application.h"

#include <objbase.h>

#include "app/AppMessages.h"
#include "app/ApplicationWindow.h"
#include "app/SingleInstance.h"
#include "resource.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "ui/MessageFilter.h"
#include "utils/UniqueHandle.h"

namespace app {

namespace {

// Long enough for a copy started a moment before to make its window, or one that is ending to end.
constexpr DWORD kHandOverWait = 10000;

} // namespace

int RunMessageLoop(HACCEL accelerators) {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            return static_cast<int>(message.wParam);
        }
        if (got == -1) {
            continue;
        }
        if (ui::OfferToMessageFilters(message, accelerators)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int RunApplication(HINSTANCE module) {
    // "Linguarist.exe /exit": the copy that runs ends as its Exit command does (scripts stop it so).
    if (AsksToExit(GetCommandLineW())) {
        return AskRunningCopyToExit(kApplicationWindowClass) ? 0 : 1;
    }
    // One copy per desktop: a second start only asks the first to show its
    // main window. The first may still be starting, so its window is waited for.
    SingleInstance instance(L"Linguarist");
    if (!instance.TakeTurn(kApplicationWindowClass, kHandOverWait)) {
        return 0;
    }

    // COM for this thread in the multithreaded apartment, which the worker and
    // the other threads share.
    const utils::ComApartment com(COINIT_MULTITHREADED);
    // Rich edit controls are created by class name, so the library stays loaded.
    const utils::UniqueLibrary richEdit(LoadLibraryW(L"riched20.dll"));
    ui::DialogFont();

    // Accelerator tables loaded from resources are freed with the process.
    HACCEL accelerators = LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDR_ACCELERATORS));

    int exitCode = 1;
    {
        ApplicationWindow applicationWindow;
        if (applicationWindow.Create()) {
            exitCode = RunMessageLoop(accelerators);
        }
    }
    // The window objects are gone; the shared drawing objects go before the
    // rich edit library and COM.
    ui::DeleteSharedFonts();
    ui::DestroyFlagImageList();
    return exitCode;
}

} // namespace app
