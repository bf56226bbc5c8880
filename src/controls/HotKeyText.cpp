/*
 * Turns a virtual key or a packed hot-key value into the text shown for it. KeyName asks several
 * sources in a fixed order, from the locale's own words down to a bare number, and takes the first
 * that gives a name. HotKeyText splits a value into modifiers, key and double-press mark, names
 * the parts through KeyName and joins them. Nothing is stored between calls, but character keys
 * follow the calling thread's keyboard layout, so the same value can read differently after a
 * layout change.
 */
#include "controls/HotKeyText.h"

#include <cwchar>
#include <iterator>
#include <utility>

#include "resource.h"
#include "settings/HotKeyValue.h"
#include "utils/TextFormat.h"

namespace controls {
namespace {

struct NamedKey {
    uint8_t virtualKey;
    UINT text;
};

// Searched before the layout is asked, which matters for keys that type something unprintable:
// Space would pass LayoutCharacter and show as a blank. Left and right variants share one text, so
// the side is not shown.
constexpr NamedKey kNamedKeys[] = {
    {VK_CONTROL, IDS_KEY_CTRL},
    {VK_LCONTROL, IDS_KEY_CTRL},
    {VK_RCONTROL, IDS_KEY_CTRL},
    {VK_SHIFT, IDS_KEY_SHIFT},
    {VK_LSHIFT, IDS_KEY_SHIFT},
    {VK_RSHIFT, IDS_KEY_SHIFT},
    {VK_MENU, IDS_KEY_ALT},
    {VK_LMENU, IDS_KEY_ALT},
    {VK_RMENU, IDS_KEY_ALT},
    {VK_LWIN, IDS_KEY_WIN},
    {VK_RWIN, IDS_KEY_WIN},
    {VK_RETURN, IDS_KEY_ENTER},
    {VK_SPACE, IDS_KEY_SPACE},
    {VK_TAB, IDS_KEY_TAB},
    {VK_ESCAPE, IDS_KEY_ESC},
    {VK_BACK, IDS_KEY_BACKSPACE},
    {VK_DELETE, IDS_KEY_DELETE},
    {VK_INSERT, IDS_KEY_INSERT},
    {VK_HOME, IDS_KEY_HOME},
    {VK_END, IDS_KEY_END},
    {VK_PRIOR, IDS_KEY_PAGE_UP},
    {VK_NEXT, IDS_KEY_PAGE_DOWN},
    {VK_LEFT, IDS_KEY_LEFT},
    {VK_RIGHT, IDS_KEY_RIGHT},
    {VK_UP, IDS_KEY_UP},
    {VK_DOWN, IDS_KEY_DOWN},
    {VK_PAUSE, IDS_KEY_PAUSE},
    {VK_SNAPSHOT, IDS_KEY_PRINT_SCREEN},
    {VK_NUMLOCK, IDS_KEY_NUM_LOCK},
    {VK_SCROLL, IDS_KEY_SCROLL_LOCK},
    {VK_CAPITAL, IDS_KEY_CAPS_LOCK},
    {VK_APPS, IDS_KEY_MENU},
};

// The character a number-pad key stands for; 0 for any other key.
wchar_t NumberPadCharacter(uint8_t key) {
    // The digit keys have consecutive codes: VK_NUMPAD5 is 0x65, 0x65 - 0x60 = 5, which gives
    // L'5'.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        return static_cast<wchar_t>(L'0' + (key - VK_NUMPAD0));
    }
    switch (key) {
    case VK_MULTIPLY:
        return L'*';
    case VK_ADD:
        return L'+';
    case VK_SUBTRACT:
        return L'-';
    case VK_DIVIDE:
        return L'/';
    case VK_DECIMAL:
    case VK_SEPARATOR: {
        // The layout's own separator: a comma on German keyboards.
        const UINT typed = MapVirtualKeyExW(key, MAPVK_VK_TO_CHAR, GetKeyboardLayout(0)) & 0xFFFF;
        // A layout that maps the key to nothing falls back to a point for VK_DECIMAL and a comma
        // for VK_SEPARATOR.
        return typed != 0 ? static_cast<wchar_t>(typed) : (key == VK_DECIMAL ? L'.' : L',');
    }
    default:
        return 0;
    }
}

// The character the key types without modifiers in the current layout, upper-cased; empty when it types none.
std::wstring LayoutCharacter(uint8_t key) {
    // The high bit marks a dead key (an accent that waits for the next key); the accent is its name all the same.
    const UINT typed = MapVirtualKeyExW(key, MAPVK_VK_TO_CHAR, GetKeyboardLayout(0)) & 0x7FFFFFFF;
    // Control characters and values too large for one wchar_t count as no name, so KeyName goes on
    // to the system's name.
    if (typed == 0 || typed > 0xFFFF || typed < L' ') {
        return {};
    }
    std::wstring text(1, static_cast<wchar_t>(typed));
    CharUpperBuffW(text.data(), 1);
    return text;
}

std::wstring SystemKeyName(uint8_t key) {
    // GetKeyNameTextW reads the scan code from bits 16 to 23 of its argument, hence the shift. A
    // key without a scan code gives an empty name.
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    wchar_t name[64] = {};
    const int length = scan != 0 ? GetKeyNameTextW(static_cast<LONG>(scan << 16), name, 64) : 0;
    return length > 0 ? std::wstring(name, static_cast<size_t>(length)) : std::wstring();
}

} // namespace

std::wstring KeyName(uint8_t virtualKey, const locale::Locale& texts) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.virtualKey == virtualKey) {
            return texts.GetString(named.text);
        }
    }
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24) {
        // F7 is 0x76, so 0x76 - 0x70 + 1 fills in 7.
        return utils::FillPlaceholders(texts.GetString(IDS_KEY_FUNCTION), {std::to_wstring(virtualKey - VK_F1 + 1)});
    }
    // Must come before LayoutCharacter, which would name the pad's 5 just like the 5 of the main
    // keyboard.
    if (const wchar_t pad = NumberPadCharacter(virtualKey); pad != 0) {
        return utils::FillPlaceholders(texts.GetString(IDS_KEY_NUMPAD), {std::wstring_view(&pad, 1)});
    }
    if (std::wstring character = LayoutCharacter(virtualKey); !character.empty()) {
        return character;
    }
    if (std::wstring name = SystemKeyName(virtualKey); !name.empty()) {
        return name;
    }
    wchar_t number[8] = {};
    swprintf(number, std::size(number), L"0x%02X", static_cast<unsigned>(virtualKey));
    return number;
}

std::wstring HotKeyText(uint16_t value, const locale::Locale& texts) {
    if (value == 0) {
        return texts.GetString(IDS_HOTKEY_NONE);
    }
    // The settings' modifier bits are RegisterHotKey's.
    const uint8_t modifiers = settings::HotKeyModifiers(value);
    const uint8_t key = settings::HotKeyKey(value);
    std::wstring text;
    const auto add = [&text](const std::wstring& part) {
        if (!text.empty()) {
            text += L'+';
        }
        text += part;
    };
    // In the order menus write them.
    for (const auto& [bit, name] : {std::pair{MOD_CONTROL, VK_CONTROL}, std::pair{MOD_SHIFT, VK_SHIFT},
                                    std::pair{MOD_ALT, VK_MENU}, std::pair{MOD_WIN, VK_LWIN}}) {
        // MOD_WIN does not tell the two Windows keys apart; VK_LWIN serves for both, as they share
        // a text.
        if ((modifiers & bit) != 0) {
            add(KeyName(static_cast<uint8_t>(name), texts));
        }
    }
    // Key 0 means modifiers alone, such as Ctrl; skipping it avoids a trailing plus sign.
    if (key != 0) {
        add(KeyName(key, texts));
    }
    return settings::IsDoublePress(value) ? utils::FillPlaceholders(texts.GetString(IDS_HOTKEY_TWICE), {text}) : text;
}

} // namespace controls
