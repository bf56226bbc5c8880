/*
 * Checks where the program looks for its files and whether a copy counts as installed. The path
 * tests join strings and then resolve data and locale paths from the folder of the running test
 * binary, which must itself count as portable. The registry tests write an uninstall entry under
 * HKEY_LOCAL_MACHINE, so the process needs the right to create keys there. The fixture deletes
 * that key after each test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "utils/DataFolder.h"
#include "utils/TextConversion.h"

namespace {

TEST(DataFolder, JoinPath) {
    struct Case {
        const wchar_t* base;
        const wchar_t* part;
        const wchar_t* joined;
    };
    // One separator ends up between the parts, and whichever slash is already there is kept:
    // "C:\a/" with "b" gives "C:\a/b". An empty side adds no separator.
    const Case cases[] = {
        {L"C:\\a", L"b", L"C:\\a\\b"},   {L"C:\\a\\", L"b", L"C:\\a\\b"}, {L"C:\\a/", L"b", L"C:\\a/b"},
        {L"C:\\a", L"\\b", L"C:\\a\\b"}, {L"C:\\a", L"/b", L"C:\\a/b"},   {L"", L"b", L"b"},
        {L"C:\\a", L"", L"C:\\a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::JoinPath(c.base, c.part), c.joined) << testing::PrintToString(std::wstring(c.base));
    }
}

TEST(DataFolder, PortableCopyKeepsDataBesideTheProgram) {
    std::wstring program;
    ASSERT_TRUE(utils::ProgramFolderPath(program, L""));
    ASSERT_TRUE(utils::IsPortable());
    std::wstring data;
    ASSERT_TRUE(utils::DataFolderPath(data));
    EXPECT_EQ(data, utils::JoinPath(program, L"Data"));
    // The path names a folder, so FileExists has to answer true for directories too.
    EXPECT_TRUE(utils::FileExists(data));
    std::wstring options;
    ASSERT_TRUE(utils::DataFilePath(options, L"Options.json"));
    EXPECT_EQ(options, data + L"\\Options.json");
    std::wstring locale;
    ASSERT_TRUE(utils::LocalesPath(locale, L"English\\lang.json"));
    EXPECT_EQ(locale, program + L"\\Locales\\English\\lang.json");
}

// The uninstall entry decides whether a copy counts as installed.
class UninstallEntry : public testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Linguarist";

    void TearDown() override { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey); }

    // Creating a key that exists merely opens it, so repeated calls overwrite the one value. The
    // type is only a label: the bytes are UTF-16 text even for REG_BINARY.
    bool Register(const std::wstring& value, DWORD type = REG_SZ) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            return false;
        }
        const LSTATUS status =
            RegSetValueExW(key, L"UninstallString", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
};

TEST_F(UninstallEntry, ProgramFolderMustPrefixTheUninstallString) {
    const std::wstring folder = L"C:\\Program Files\\Linguarist";
    EXPECT_FALSE(utils::IsInstalledIn(folder)); // no entry at all

    struct Case {
        std::wstring value;
        DWORD type;
        bool installed;
    };
    // After at most one quote, the folder must be followed by a backslash and a file directly
    // inside it. "Linguarist2" fails because a "2" stands where the backslash belongs.
    const Case cases[] = {
        {L"C:\\Program Files\\Linguarist\\uninstall.exe", REG_SZ, true},
        {L"c:\\program files\\LINGUARIST\\uninstall.exe", REG_EXPAND_SZ, true}, // case does not matter
        {L"\"C:\\Program Files\\Linguarist\\uninstall.exe\"", REG_SZ, true},    // the usual quoted form
        {L"\"\"C:\\Program Files\\Linguarist\\uninstall.exe\"", REG_SZ, false}, // only one quote is skipped
        {L"D:\\Other\\uninstall.exe", REG_SZ, false},
        {L"C:\\Program", REG_SZ, false},
        {L"\"C:\\Program Files\\Linguarist\\uninstall.exe\" /S", REG_SZ, true}, // arguments after the quote
        {L"\"C:\\Program Files\\Linguarist2\\uninstall.exe\"", REG_SZ, false},  // a name that only begins so
        {L"C:\\Program Files\\Linguarist\\Old\\uninstall.exe", REG_SZ, false},  // installed in a folder below this copy
        {L"C:\\Program Files\\Linguarist", REG_SZ, false},                      // the folder alone
        {L"C:\\Program Files\\Linguarist\\" + std::wstring(300, L'x'), REG_SZ, false}, // over the length limit
        {L"C:\\Program Files\\Linguarist\\uninstall.exe", REG_BINARY, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Register(c.value, c.type));
        EXPECT_EQ(utils::IsInstalledIn(folder), c.installed) << testing::PrintToString(c.value);
    }
}

} // namespace
