#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

// The unit test programs are console programs built with -municode.
int wmain(int argc, wchar_t** argv) {
    // Wine and Windows would otherwise show a dialog box on a crash and hang CI.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // As in the program, COM is initialised once, multithreaded, on the main
    // thread; script engines and other COM objects of any test rely on it.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
