#pragma once
#include <cstddef>

namespace windows {

// How the on-screen keyboard's latched keys shape the characters it shows.
enum class KeyboardState { Normal = 0, Shifted = 1, CapsLock = 2 };

// The characters of one national layout, one per key position: 0 to 12 the
// number row, 13 the key at the right end of the letter row, 14 to 25 the
// letter row, 26 to 36 the home row, 37 the extra key of 102-key keyboards,
// 38 to 47 the bottom row.
struct KeyboardLayout {
    static constexpr std::size_t kPositions = 48;

    int language = 0;
    const wchar_t* normal = nullptr;
    const wchar_t* shifted = nullptr; // null: the layout has no shifted string
    const wchar_t* caps = nullptr;    // null: the layout has no caps-lock string
};

// The layout of a language number, or null when there is none.
[[nodiscard]] const KeyboardLayout* FindKeyboardLayout(int language);

// The layouts, and how many there are.
[[nodiscard]] const KeyboardLayout* KeyboardLayouts(std::size_t& count);

// The string a state shows: a missing shifted string falls back to the caps
// string and then the normal one, a missing caps string to the shifted one.
[[nodiscard]] const wchar_t* LayoutCharacters(const KeyboardLayout& layout, KeyboardState state);

} // namespace windows
