/*
 * Checks the list that decides which windows are left alone, matched by program name and window
 * class, along with two window queries: spotting popups with a device context of their own, and
 * finding the window under a point. The list is tested first in memory, then against real windows
 * of the test process, then through the process-wide functions, and last through its JSON file.
 * The file tests follow a list from LoadFrom to SaveTo, because what happened during the load
 * decides how the file on disk is treated by the save. Most tests run a table of cases, each
 * against a fresh list or window.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "capture/ExceptionsList.h"
#include "capture/WindowQueries.h"
#include "support/TempFolder.h"
#include "support/TestWindows.h"
#include "utils/WindowHelpers.h"

namespace {

using capture::ExceptionEntry;
using capture::ExceptionsList;
using testing_support::TempFolder;
using testing_support::TestWindow;

// What Reset must produce, in this order, since Entries() is compared with it as a whole vector.
// Each entry has an empty program, so it applies to its window class in whatever program owns the
// window.
const std::vector<ExceptionEntry> kDefaults = {
    {L"", L"SysListView32"},   {L"", L"SysTreeView32"},      {L"", L"ListBox"}, {L"", L"ScrollBar"}, {L"", L"ComboBox"},
    {L"", L"msctls_hotkey32"}, {L"", L"ConsoleWindowClass"},
};

// Add's result is ignored, so an exact duplicate in entries would be dropped without notice and
// the list would be shorter than its source.
ExceptionsList ListOf(const std::vector<ExceptionEntry>& entries) {
    ExceptionsList list;
    for (const ExceptionEntry& entry : entries) {
        list.Add(entry);
    }
    return list;
}

// Puts the UTF-8 byte order mark in front, which SaveTo writes and a byte-for-byte comparison with
// a saved file therefore needs.
std::string Utf8(const std::string& json) {
    return "\xEF\xBB\xBF" + json;
}

// An empty field of an entry stands for any value, and a field that is filled in must match in
// full: "Edit" does not match "Edit2". An entry with both fields empty matches nothing, rather
// than every window.
TEST(ExceptionsList, MatchesByProgramAndWindowClassIgnoringTheCaseOfLatinLetters) {
    // The class literals with \x00C4 and \x00E4 are split in two because a hex escape takes in
    // every hex digit that follows, and the "c" of "class" is one. In "\x00C4.exe" the dot ends
    // the escape, so no split is needed.
    const struct {
        ExceptionEntry entry;
        const wchar_t* windowClass;
        const wchar_t* program;
        bool matches;
    } cases[] = {
        {{L"", L"Edit"}, L"Edit", L"notepad.exe", true},
        {{L"", L"edit"}, L"EDIT", L"", true},
        {{L"", L"Edit"}, L"Edit2", L"notepad.exe", false},
        {{L"", L"Edit"}, L"Static", L"notepad.exe", false},
        {{L"Notepad.EXE", L""}, L"Edit", L"notepad.exe", true},
        {{L"Notepad.EXE", L""}, L"AnyClass", L"NOTEPAD.exe", true},
        {{L"Notepad.EXE", L""}, L"Edit", L"wordpad.exe", false},
        {{L"Notepad.EXE", L""}, L"Edit", L"", false},
        {{L"notepad.exe", L"Edit"}, L"EDIT", L"Notepad.exe", true},
        {{L"notepad.exe", L"Edit"}, L"Edit", L"wordpad.exe", false},
        {{L"notepad.exe", L"Edit"}, L"Static", L"notepad.exe", false},
        {{L"", L""}, L"", L"", false},
        {{L"", L""}, L"Edit", L"notepad.exe", false},
        // Only A to Z are folded.
        {{L"", L"\x00C4"
               L"class"},
         L"\x00E4"
         L"class",
         L"",
         false},
        {{L"\x00C4.exe", L""}, L"Edit", L"\x00C4.exe", true},
    };
    for (const auto& c : cases) {
        // One entry per list, so a match can come only from the entry under test.
        const ExceptionsList list = ListOf({c.entry});
        EXPECT_EQ(list.Matches(c.windowClass, c.program), c.matches)
            << "entry (" << testing::PrintToString(c.entry.program) << ", "
            << testing::PrintToString(c.entry.windowClass) << ") window (" << testing::PrintToString(c.windowClass)
            << ", " << testing::PrintToString(c.program) << ")";
    }

    ExceptionsList defaults;
    defaults.Reset();
    EXPECT_TRUE(defaults.Matches(L"SysListView32", L"explorer.exe"));
    EXPECT_TRUE(defaults.Matches(L"consolewindowclass", L""));
    EXPECT_FALSE(defaults.Matches(L"Edit", L"notepad.exe"));
}

// Uniqueness is stricter than matching: "ListBox" and "listbox" match the same windows, yet both
// may stand in the list.
TEST(ExceptionsList, KeepsEntriesUniqueByExactComparison) {
    ExceptionsList list;
    list.Reset();
    EXPECT_EQ(list.Entries(), kDefaults);
    EXPECT_FALSE(list.Add({L"", L"ListBox"}));
    EXPECT_TRUE(list.Add({L"", L"listbox"}));
    EXPECT_TRUE(list.Add({L"notepad.exe", L"ListBox"}));
    EXPECT_FALSE(list.Add({L"notepad.exe", L"ListBox"}));
    EXPECT_EQ(list.Count(), kDefaults.size() + 2);
    // New entries go to the end: with seven defaults, the first one added is at index 7.
    EXPECT_EQ(list.At(kDefaults.size()), (ExceptionEntry{L"", L"listbox"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

TEST(ExceptionsList, ExcludesWindowsOfThisProgramByClassAndProgramName) {
    TestWindow window;
    HWND edit = window.AddChild(L"Edit", 0, RECT{0, 0, 100, 20});
    HWND label = window.AddChild(L"Static", 0, RECT{0, 30, 100, 50});
    std::wstring program;
    ASSERT_TRUE(capture::ProgramNameOfWindow(edit, program));
    // Ties this test to the name of its executable: built under another name, this check and the
    // program cases below fail.
    EXPECT_EQ(CompareStringOrdinal(program.c_str(), -1, L"ExceptionsTest.exe", -1, TRUE), CSTR_EQUAL) << program;

    const struct {
        ExceptionEntry entry;
        bool edit;
        bool label;
    } cases[] = {
        {{L"exceptionstest.EXE", L""}, true, true},
        {{L"", L"EDIT"}, true, false},
        {{L"ExceptionsTest.exe", L"Edit"}, true, false},
        {{L"notepad.exe", L"Edit"}, false, false},
        {{L"", L""}, false, false},
    };
    for (const auto& c : cases) {
        const ExceptionsList list = ListOf({c.entry});
        SCOPED_TRACE(testing::PrintToString(c.entry.program) + " " + testing::PrintToString(c.entry.windowClass));
        EXPECT_EQ(list.Excludes(edit, false), c.edit);
        // The second argument turns smart detection on. A plain Static child does not trigger it,
        // so the answer still comes from the list alone.
        EXPECT_EQ(list.Excludes(label, true), c.label);
    }
    // This entry covers every window of the test program, so the refusals below are due to the
    // null or destroyed handle and not to a failed match.
    const ExceptionsList all = ListOf({{L"ExceptionsTest.exe", L""}});
    EXPECT_FALSE(all.Excludes(nullptr, true));
    HWND gone = window.AddChild(L"Edit", 0, RECT{0, 0, 10, 10});
    DestroyWindow(gone);
    EXPECT_FALSE(all.Excludes(gone, false));
    EXPECT_FALSE(capture::ProgramNameOfWindow(gone, program));
    // A failed query clears its output: program still held the name found for the edit field
    // above.
    EXPECT_EQ(program, L"");
}

TEST(ExceptionsList, TheProcessWideListIsWhatIsExcludedAsks) {
    TestWindow window;
    HWND list = window.AddChild(L"ListBox", 0, RECT{0, 0, 100, 100});
    HWND edit = window.AddChild(L"Edit", 0, RECT{0, 0, 100, 20});
    // The list is shared by the whole process, so the test sets it to the defaults before it
    // starts and again at its end, to leave no changes for tests that run after it.
    capture::ResetExceptions();
    EXPECT_TRUE(capture::IsExcluded(list, false));
    EXPECT_FALSE(capture::IsExcluded(edit, false));
    EXPECT_TRUE(capture::AddException({L"", L"Edit"}));
    EXPECT_FALSE(capture::AddException({L"", L"Edit"}));
    EXPECT_TRUE(capture::IsExcluded(edit, false));
    capture::ClearExceptions();
    EXPECT_FALSE(capture::IsExcluded(list, false));
    EXPECT_EQ(capture::GetExceptionsList().Count(), 0u);
    capture::ResetExceptions();
}

class ExceptionsFile : public testing::Test {
protected:
    std::wstring Path() const { return folder_.File(L"Exceptions.json"); }
    // Where a file that could not be taken in is put aside, next to the original.
    std::wstring KeptPath() const { return Path() + L".unreadable"; }
    // Gives a marker instead of an empty string when the file cannot be read, so a missing file is
    // told apart from an empty one, which is a case of its own below.
    std::string Read(const std::wstring& path) const {
        std::string bytes;
        return testing_support::ReadBytes(path, bytes) ? bytes : std::string("<missing>");
    }

    TempFolder folder_;
};

TEST_F(ExceptionsFile, RoundTripsTheListAsArraysOfTwoStrings) {
    ExceptionsList defaults;
    defaults.Reset();
    ASSERT_TRUE(defaults.SaveTo(Path()));
    EXPECT_EQ(Read(Path()), Utf8("[[\"\",\"SysListView32\"],[\"\",\"SysTreeView32\"],[\"\",\"ListBox\"],"
                                 "[\"\",\"ScrollBar\"],[\"\",\"ComboBox\"],[\"\",\"msctls_hotkey32\"],"
                                 "[\"\",\"ConsoleWindowClass\"]]"));

    const std::vector<ExceptionEntry> entries = {
        {L"notepad.exe", L""},
        {L"", L"Edit"},
        {L"\x0432\x0438\x043C.exe", L"Class \"quoted\" \\ back"},
        {L"Notepad.exe", L""},
    };
    ASSERT_TRUE(ListOf(entries).SaveTo(Path()));
    ExceptionsList loaded;
    // Filled with the defaults first, to show that loading replaces the entries and does not add
    // to them.
    loaded.Reset();
    ASSERT_TRUE(loaded.LoadFrom(Path()));
    EXPECT_EQ(loaded.Entries(), entries);

    // An empty list is a valid saved state and comes back empty; only a missing file brings the
    // defaults.
    ASSERT_TRUE(ExceptionsList().SaveTo(Path()));
    EXPECT_EQ(Read(Path()), Utf8("[]"));
    ASSERT_TRUE(loaded.LoadFrom(Path()));
    EXPECT_EQ(loaded.Count(), 0u);
}

// A missing file counts as a successful load: the earlier entry gives way to the defaults and
// nothing is put aside.
TEST_F(ExceptionsFile, AMissingFileGivesTheDefaults) {
    ExceptionsList list = ListOf({{L"a.exe", L""}});
    ASSERT_TRUE(list.LoadFrom(Path()));
    EXPECT_EQ(list.Entries(), kDefaults);
    EXPECT_EQ(Read(KeptPath()), "<missing>");
}

// In the second case nine elements give six entries. The number, the string and the object are
// skipped; a third string is ignored; a value that is not a string, or is absent, becomes an empty
// field, so [1,"k"] gives an empty program with class "k". Loading keeps duplicates, which Add
// would refuse.
TEST_F(ExceptionsFile, ReadsWhatItCanOfEachElement) {
    const struct {
        const char* text;
        std::vector<ExceptionEntry> entries;
    } cases[] = {
        {"[[\"notepad.exe\"]]", {{L"notepad.exe", L""}}},
        {"[[\"a\",\"b\",\"c\"],5,\"x\",{\"a\":1},[1,\"k\"],[],[\"\",\"\"],[\"a\",\"b\"],[\"a\",\"b\"]]",
         {{L"a", L"b"}, {L"", L"k"}, {L"", L""}, {L"", L""}, {L"a", L"b"}, {L"a", L"b"}}},
        {" \r\n[ [ \"p.exe\" , \"C\" ] ] ", {{L"p.exe", L"C"}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testing_support::WriteBytes(Path(), Utf8(c.text)));
        ExceptionsList list;
        EXPECT_TRUE(list.LoadFrom(Path())) << c.text;
        EXPECT_EQ(list.Entries(), c.entries) << c.text;
    }
}

TEST_F(ExceptionsFile, AnUnreadableFileIsKeptAsideAndTheListLeftAlone) {
    // Valid JSON for an empty list, two bytes over the limit, so only its size can be the reason
    // for refusing it.
    std::string tooLarge = "[" + std::string(capture::kMaxExceptionsFileBytes, ' ') + "]";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"an object", Utf8("{\"entries\":[[\"\",\"Edit\"]]}")},
        {"not JSON", "garbage"},
        {"empty", ""},
        {"a string", Utf8("\"[]\"")},
        {"larger than any list", tooLarge},
    };
    // Already there so that each case must replace an older kept file, not fail on it.
    ASSERT_TRUE(testing_support::WriteBytes(KeptPath(), "an earlier one"));
    for (const auto& c : cases) {
        ASSERT_TRUE(testing_support::WriteBytes(Path(), c.bytes));
        ExceptionsList list = ListOf({{L"kept.exe", L""}});
        EXPECT_FALSE(list.LoadFrom(Path())) << c.name;
        EXPECT_EQ(list.Entries(), (std::vector<ExceptionEntry>{{L"kept.exe", L""}})) << c.name;
        // The file is moved, not copied: nothing stays at the original path.
        EXPECT_EQ(Read(Path()), "<missing>") << c.name;
        EXPECT_TRUE(Read(KeptPath()) == c.bytes) << c.name;
    }
    // The next save writes a new file beside the kept one.
    ExceptionsList defaults;
    defaults.Reset();
    ASSERT_TRUE(defaults.SaveTo(Path()));
    // The kept file holds the bytes of the last case in the table, so this line depends on the
    // oversized case staying last.
    EXPECT_TRUE(Read(KeptPath()) == tooLarge);
}

TEST_F(ExceptionsFile, WhatTheReadCouldNotTakeInSurvivesTheSave) {
    // Bytes that are not UTF-8 are read as U+FFFD, and the file is kept as it was before the rewrite.
    const std::string notUtf8 = "[[\"caf\xE9.exe\",\"\"]]";
    ASSERT_TRUE(testing_support::WriteBytes(Path(), notUtf8));
    ExceptionsList list;
    ASSERT_TRUE(list.LoadFrom(Path()));
    EXPECT_EQ(list.Entries(), (std::vector<ExceptionEntry>{{L"caf\xFFFD.exe", L""}}));
    // Loading alone moves nothing here, since the list was read; it is the save below that puts
    // the original bytes aside.
    EXPECT_EQ(Read(KeptPath()), "<missing>");
    ASSERT_TRUE(list.SaveTo(Path()));
    EXPECT_TRUE(Read(KeptPath()) == notUtf8);
    EXPECT_EQ(Read(Path()), Utf8("[[\"caf\uFFFD.exe\",\"\"]]"));

    // Another program held it without sharing all through the read: it is never written over.
    const std::string held = Utf8("[[\"held.exe\",\"\"]]");
    ASSERT_TRUE(testing_support::WriteBytes(Path(), held));
    ExceptionsList blocked = ListOf({{L"kept.exe", L""}});
    {
        testing_support::HeldFile holder(Path(), 0);
        ASSERT_TRUE(holder.IsOpen());
        EXPECT_FALSE(blocked.LoadFrom(Path()));
    }
    EXPECT_EQ(blocked.Entries(), (std::vector<ExceptionEntry>{{L"kept.exe", L""}}));
    // The holder is closed by now and the file is valid JSON, which a list that never failed to
    // load would overwrite, as the round trip test does. The refusal follows from the failed load.
    EXPECT_FALSE(blocked.SaveTo(Path()));
    EXPECT_TRUE(Read(Path()) == held);
}

// The second argument of SmartDetectionTest also asks for a full-screen window. A sizing frame
// fails that stricter test even at the monitor's full size, but still passes the plain one.
TEST(SmartDetection, FindsPopupsWithADeviceContextOfTheirOwn) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    // The whole monitor, including the part a taskbar takes, and not the work area.
    const RECT full = monitor.rcMonitor;
    const RECT part{10, 10, 300, 200};
    const struct {
        const char* name;
        UINT classStyle;
        DWORD style;
        RECT rect;
        bool smart;
        bool fullScreen;
    } cases[] = {
        {"own DC, full screen", CS_OWNDC, WS_POPUP, full, true, true},
        {"class DC, part of the screen", CS_CLASSDC, WS_POPUP, part, true, false},
        {"parent DC, full screen", CS_PARENTDC, WS_POPUP, full, true, true},
        {"own DC with a sizing frame", CS_OWNDC, WS_POPUP | WS_THICKFRAME, full, true, false},
        {"no DC of its own", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, WS_POPUP, full, false, false},
        {"not a popup", CS_OWNDC, WS_OVERLAPPED, full, false, false},
    };
    for (const auto& c : cases) {
        TestWindow window(TestWindow::Options{c.classStyle, c.style, 0, c.rect});
        ASSERT_NE(window.Get(), nullptr) << c.name;
        EXPECT_EQ(capture::SmartDetectionTest(window.Get(), false), c.smart) << c.name;
        EXPECT_EQ(capture::SmartDetectionTest(window.Get(), true), c.fullScreen) << c.name;
        // With no entries, a window can be excluded only by smart detection, and Excludes uses the
        // plain test, without the full-screen condition.
        const ExceptionsList none;
        EXPECT_EQ(none.Excludes(window.Get(), true), c.smart) << c.name;
        EXPECT_FALSE(none.Excludes(window.Get(), false)) << c.name;
    }
}

// In screen coordinates, as WindowAtPoint expects.
POINT Centre(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST(WindowAtPoint, FindsTheSmallestVisibleWindowUnderThePoint) {
    // The popup has no border, so its client area starts at (200, 200) on the screen; that is the
    // 200 added to the points written out below.
    TestWindow window(TestWindow::Options{0, WS_POPUP | WS_VISIBLE, 0, RECT{200, 200, 500, 400}});
    const DWORD visible = WS_VISIBLE;
    // Lies under the button, the two fields' area and the hidden window as their sibling, so size
    // has to decide: at the button's centre 60x30 wins over 200x200.
    HWND label = window.AddChild(L"Static", visible, RECT{0, 0, 200, 200});
    HWND button = window.AddChild(L"Button", visible, RECT{20, 20, 80, 50});
    HWND disabled = window.AddChild(L"Edit", visible | WS_DISABLED, RECT{20, 100, 80, 130});
    // Smaller than the label around it, so it would win if hidden windows were counted; disabled
    // ones are.
    HWND hidden = window.AddChild(L"Static", 0, RECT{120, 20, 160, 60});
    HWND panel = window.AddChild(L"Static", visible, RECT{220, 20, 290, 120});
    // Placed relative to the panel, so it covers 430 to 460 across and 230 to 260 down on the
    // screen.
    HWND inner = window.AddChild(L"Button", visible, RECT{10, 10, 40, 40}, panel);
    HWND twin = window.AddChild(L"Static", visible, RECT{20, 150, 80, 180});
    // Exactly covers the twin before it: on equal size the one created later is expected.
    HWND laterTwin = window.AddChild(L"Static", visible, RECT{20, 150, 80, 180});
    testing_support::PumpMessages();

    // Edges follow the usual RECT rule. The button spans 220 to 280 across, so x = 220 is inside
    // and x = 280 already belongs to the label.
    const struct {
        const char* name;
        POINT point;
        HWND expected;
    } cases[] = {
        {"a button on a label", Centre(button), button},
        {"a disabled field on a label", Centre(disabled), disabled},
        {"a hidden window on a label", Centre(hidden), label},
        {"a button inside a panel", Centre(inner), inner},
        {"a panel beside its button", POINT{225 + 200, 100 + 200}, panel},
        {"no child", POINT{250 + 200, 170 + 200}, window.Get()},
        {"two of the same size", Centre(twin), laterTwin},
        {"the top left corner counts", POINT{20 + 200, 20 + 200}, button},
        {"the right edge does not", POINT{80 + 200, 30 + 200}, label},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture::WindowAtPoint(c.point.x, c.point.y), c.expected) << c.name;
    }
}

} // namespace
