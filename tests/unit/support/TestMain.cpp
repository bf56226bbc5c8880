#include <gtest/gtest.h>
#include <windows.h>

// The unit test programs are console programs built with -municode.
int wmain(int argc, wchar_t** argv) {
    // Wine and Windows would otherwise show a dialog box on a crash and hang CI.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
